// List control: the titled lists of text rows and the button bars every
// screen is built from.  A control is not a window: it is a record owned by a
// window, drawn by that window's paint handler into its device context and
// fed with its pen-down and pen-up messages.
//
// Item texts are stored already laid out (see FormatText.h): row r of a text
// is the bytes from r * (characters per row) on.  The control never wraps.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gui.h"

// Style flags.
#define LCS_DISPLAYONLY 0x01  // pen-down and pen-up are ignored
#define LCS_MULTISELECT 0x02  // each press toggles the pressed item's mark
#define LCS_TITLED 0x04       // title bar and rows; without it a bar of columns
#define LCS_SINGLESELECT 0x20 // one marked item at most, the mark stays

#define LISTCTRL_VARIABLE_ROWS (-1)   // rows per page: as many as the texts allow
#define LISTCTRL_TITLE_HEIGHT 24
#define LISTCTRL_MIN_ROW_HEIGHT 24
#define LISTCTRL_MESSAGE_PAGE_ROWS 17
#define LISTCTRL_GROW 8               // item slots are added 8 at a time

// Text formats of DrawTextEx used by the control.
#define LISTCTRL_TITLE_FORMAT 0x125        // centred, single line, vertically centred, not clipped
#define LISTCTRL_TITLED_ITEM_FORMAT 0x124  // left, single line, vertically centred, not clipped
#define LISTCTRL_BAR_ITEM_FORMAT 0x115     // centred, word-wrapped, vertically centred, not clipped

struct ListCtrl;
typedef void (*ListCtrlButtonUpProc)(int iItem);
typedef void (*ListCtrlPreDrawProc)(ListCtrl *pList);

// Bit arrays hold one bit per item slot: item i is bit 7 - (i mod 8) of byte
// i / 8.  They always hold capacity / 8 bytes.
typedef std::vector<unsigned char> ListCtrlBits;

struct ListCtrl {
    unsigned char ucCtrlID = 0;        // owner's tag of the control
    unsigned char ucWndID = 0;         // owner's tag of the screen kind
    HWND hOwner = HWND_INVALID;        // window drawn into and invalidated
    RECT rcArea{};                     // client coordinates; right and bottom INCLUSIVE
    uint32_t dwStyle = 0;              // LCS_* flags
    ListCtrlBits Disabled;             // 1 = cannot be pressed (bar: drawn dark grey)
    ListCtrlBits Visible;              // 1 = shown
    ListCtrlButtonUpProc pButtonUpProc = nullptr;
    ListCtrlPreDrawProc pPreDrawProc = nullptr;
    int iShowRowOrColNum = 0;          // rows (titled) or columns (bar) per page; -1 variable
    int iLastItemPartial = 0;          // the page's last item is cut off at the bottom
    int iSparePixels = 0;              // pixels left over after whole rows
    ListCtrlBits Selected;             // 1 = drawn inverted
    int iPressedItem = -1;             // item under the pen since pen-down
    int iFirstLineItem = -1;           // first item of the current page
    ListCtrlBits StreamBound;          // 1 = value out of bounds, text dark grey
    int iMessagePage = 0;              // page of a single-item message list
    int iLastMessagePage = 0;          // (row count of the last added text) / 17
    int iCapacity = 0;                 // item slots, a multiple of 8
    int iItemNum = 0;                  // items
    std::unique_ptr<char[]> pTitle;    // title or none
    UINT uTitleFormat = LISTCTRL_TITLE_FORMAT;
    PLOGFONT pTitleFont = nullptr;     // none: the device context's font
    int iTitleHeight = LISTCTRL_TITLE_HEIGHT;
    UINT uItemFormat = LISTCTRL_TITLED_ITEM_FORMAT;
    PLOGFONT pItemFont = nullptr;      // none: the device context's font
    int iTopSpace = 3;
    int iLeftMargin = 3;
    int iRightMargin = 3;
    std::vector<std::unique_ptr<char[]>> ItemText;  // one per slot; null = no text
    int iCharHeight = 0;
    int iColNum = 0;                   // characters (bytes) per row
    int iItemInterval = 0;             // gap above each row's frame; 0 also frames the whole control
    std::vector<int> RowNum;           // text rows of each slot's item
};

// Bit arrays: a missing array reads as 0 and is not changed; bits beyond the
// array read as 0 and are not written.
int ListCtrlIsSet(const ListCtrlBits *pBits, int i);
void ListCtrlChangeState(ListCtrlBits *pBits, int i);

// ---------------------------------------------------------------- creation and contents
// prcArea: left, top, right, bottom with right and bottom inclusive.  Returns
// null when the owner handle is negative, the area is missing or memory is
// short.
ListCtrl *ListCtrlCreate(HWND hOwner, const RECT *prcArea, uint32_t dwStyle, int iShowRowOrColNum,
                         ListCtrlButtonUpProc pButtonUp, ListCtrlPreDrawProc pPreDraw);
void ListCtrlDestroy(ListCtrl *pList);
// Appends a copy of the text.  0, or -1 when the control or text is missing
// or memory is short (the control is then unchanged).
int ListCtrlAddItem(ListCtrl *pList, const char *pText);
// Removes all items; the next add starts with fresh marks.  0, or -1 when the
// control is missing or has no items array.
int ListCtrlDeleteAllItem(ListCtrl *pList);
// Replaces the text of an existing item; nothing for a slot without text.
void ListCtrlUpdateItem(ListCtrl *pList, int iIndex, const char *pText);
// Deletes all items and adds the n texts (const char *) in order; returns n.
int ListCtrlUpdateAllItem(ListCtrl *pList, int n, ...);
// Titled style only: 0, or -1 otherwise or when memory is short.
int ListCtrlSetTitle(ListCtrl *pList, const char *pTitle);

// ---------------------------------------------------------------- setters
int ListCtrlSetCtrlID(ListCtrl *pList, int iID);
int ListCtrlSetWndID(ListCtrl *pList, int iID);
int ListCtrlSetButtonUpAndPreDrawProc(ListCtrl *pList, ListCtrlButtonUpProc pButtonUp, ListCtrlPreDrawProc pPreDraw);
int ListCtrlSetShowRowOrColNumber(ListCtrl *pList, int n);
// With an item font also the character cell and the characters per row.
int ListCtrlSetFont(ListCtrl *pList, PLOGFONT pTitleFont, PLOGFONT pItemFont);
int ListCtrlSetContainStyle(ListCtrl *pList, UINT uFormat);
int ListCtrlSetContainTopSpace(ListCtrl *pList, int iPixels);
int ListCtrlSetPageNumber(ListCtrl *pList, int iPage);
// Characters per row = the smaller of n and the current value.
int ListCtrlSetColNum(ListCtrl *pList, int n);
int ListCtrlSetItemInterval(ListCtrl *pList, int iPixels);
int ListCtrlSetFirstLineItem(ListCtrl *pList, int iIndex);
// Copies the selected marks from the caller's bytes: capacity / 8 bytes, or
// fewer when iBytes (>= 0) says the caller has fewer.
int ListCtrlSetSelectedItem(ListCtrl *pList, const unsigned char *pMarks, int iBytes = -1);

// ---------------------------------------------------------------- item states
// Indexes outside the allocated slots are ignored.
void ListCtrlDisableItem(ListCtrl *pList, int iIndex);
void ListCtrlDisableAllItem(ListCtrl *pList);
void ListCtrlEnableAllItem(ListCtrl *pList);
void ListCtrlHideItem(ListCtrl *pList, int iIndex);
void ListCtrlShowItem(ListCtrl *pList, int iIndex);
void ListCtrlSelectItem(ListCtrl *pList, int iIndex);
void ListCtrlStreamBound(ListCtrl *pList, int iIndex);
void ListCtrlUnStreamBound(ListCtrl *pList, int iIndex);
void ListCtrlpStreamBoundAllItem(ListCtrl *pList);
// Lowest slot whose selected mark is set, or -1.
int ListCtrlGetSelectedItem(ListCtrl *pList);

// ---------------------------------------------------------------- paging
// Item slots on the page starting at iFirst (-1: the first line item), empty
// slots included.  Sets the last-item-partial flag and the spare pixels.
int ShowItemNumber(ListCtrl *pList, int iFirst);
// Height in pixels of the row of item iIndex on the current page.
int ShowRowHeight(ListCtrl *pList, int iIndex);
int NextPageFirstLineItem(ListCtrl *pList, int iFirst);
int PrevPageFirstLineItem(ListCtrl *pList);
// 0: preceding page, 1: following page.
void ListCtrlPageUpDown(ListCtrl *pList, int iDirection);
int ListCtrlIsEnablePageUpDown(ListCtrl *pList, int iDirection);
// Aligns the first line item to a page start; returns the next page's first item.
int ListCtrlFitFirstLineItem(ListCtrl *pList);
// Message pages (17 rows each) of a single-item message list.
void ListCtrlMassgeBoxPageUpDown(ListCtrl *pList, int iDirection);
int ListCtrlIsMassgeBoxEnablePageUpDown(ListCtrl *pList, int iDirection);

// ---------------------------------------------------------------- pen and drawing
// Item slot under a point in client coordinates, or -1.  May lie beyond the
// item count (an empty slot).
int ListCtrlPtIn(ListCtrl *pList, int x, int y);
// lParam of the mouse message: x low 16 bits, y high 16 bits, screen coordinates.
void OnLButtonDown(LPARAM lParam, ListCtrl *pList);
void OnLButtonUp(LPARAM lParam, ListCtrl *pList);
void ListCtrlDraw(HDC hdc, ListCtrl *pList);
// Text cursor of an input line after the first item's text.
void ListCtrlDrawCursor(HDC hdc, ListCtrl *pList);

// ---------------------------------------------------------------- key clicks
// Tone (1000, 100) unless "revuvi.ini" [UserSetup] ButtonDownVoice /
// BodyDownVoice is 0 (read once per process, default 1).
void ListCtrlButtonDownVoice(void);
void ListCtrlBodyDownVoice(void);
