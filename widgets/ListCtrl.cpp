// List control: records, paging, hit testing, pen input and drawing.
#include "widgets/ListCtrl.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/device.h"
#include "resources/Language.h"
#include "resources/PrivateProFile.h"
#include "resources/ShellProfile.h"
#include "widgets/FormatText.h"

namespace {

// Layout of one page: its slots, whether its last item is cut off, and the
// pixels left over after whole rows.
struct PageLayout {
    // Slot count of the page, counted as item indices from its first item. In the fixed layout
    // hidden items take slots but no rows, and missing rows at the end of the items are added as
    // empty slots. In the variable layout the slots are the items that fit plus empty
    // minimum-height slots.
    int iSlots = 0;
    // 1 when the last slot's item gets only the pixels left and is shown cut off; set only by the
    // variable layout.
    int iPartial = 0;
    // Pixels below the whole rows; in the variable layout RowHeight spreads them over the page's
    // slots.
    int iSpare = 0;
};

bool IsTitled(const ListCtrl *p)
{
    return (p->dwStyle & LCS_TITLED) != 0;
}

// The variable-row layout applies only to titled lists; a bar list always splits its width evenly.
bool IsVariable(const ListCtrl *p)
{
    return IsTitled(p) && p->iShowRowOrColNum == LISTCTRL_VARIABLE_ROWS;
}

// Rows (or bar slots) per page, at least 1, so the fixed-layout walk in ComputePage ends after R
// visible items instead of running through every item.
int FixedCount(const ListCtrl *p)
{
    return std::max(p->iShowRowOrColNum, 1);
}

// A first line item of -1 (none set yet) or any other negative value counts as item 0.
int FirstLine(const ListCtrl *p)
{
    return p->iFirstLineItem < 0 ? 0 : p->iFirstLineItem;
}

// Slots beyond the allocated ones are empty and count as visible.
bool IsVisible(const ListCtrl *p, int i)
{
    if (i < 0 || i >= p->iCapacity)
        return true;
    return ListCtrlIsSet(&p->Visible, i) != 0;
}

// Pixels an item needs in the variable-row layout.
int ItemNeed(const ListCtrl *p, int i)
{
    // A slot beyond the items counts as zero text rows, so it needs only the minimum height.
    // Example: iTopSpace 2, iCharHeight 12, 3 text rows give max(LISTCTRL_MIN_ROW_HEIGHT, 40).
    int iRows = (i >= 0 && i < p->iItemNum) ? p->RowNum[i] : 0;
    return std::max(LISTCTRL_MIN_ROW_HEIGHT, 2 * p->iTopSpace + p->iCharHeight * iRows);
}

// Works out the page that starts at iFirst without changing the list; ShowItemNumber stores its
// partial and spare values for drawing and hit testing.
PageLayout ComputePage(const ListCtrl *p, int iFirst)
{
    PageLayout lay;
    if (iFirst < 0)
        iFirst = 0;
    // Fixed layout: walk until R visible items are counted. Example: R 4, six items with item 1
    // hidden, iFirst 0 walks items 0 to 4 and gives 5 slots; iFirst 4 walks items 4 and 5 only, 2
    // visible, so two empty slots are added for 4 slots.
    if (!IsVariable(p)) {
        const int R = FixedCount(p);
        int iVisible = 0;
        int iWalked = 0;
        int i = iFirst;
        while (i < p->iItemNum) {
            ++iWalked;
            if (IsVisible(p, i))
                ++iVisible;
            ++i;
            if (iVisible == R) {
                // Hidden items right after the last row belong to the page.
                while (i < p->iItemNum && !IsVisible(p, i)) {
                    ++iWalked;
                    ++i;
                }
                break;
            }
        }
        lay.iSlots = iVisible == R ? iWalked : iWalked + (R - iVisible);
        return lay;
    }

    // Height of the item field below the title; +1 because rcArea's bottom is inclusive.
    const int F = p->rcArea.bottom - p->rcArea.top - p->iTitleHeight + 1;
    int iUsed = 0;
    for (int i = iFirst; i < p->iItemNum; ++i) {
        const int iNeed = ItemNeed(p, i);
        if (iUsed + iNeed <= F) {
            iUsed += iNeed;
            ++lay.iSlots;
            continue;
        }
        const int iLeft = F - iUsed;
        // A remainder below the minimum row height is left as spare pixels and the item starts the
        // next page; a larger one shows the item cut off with no spare pixels.
        if (iLeft < LISTCTRL_MIN_ROW_HEIGHT) {
            lay.iSpare = std::max(iLeft, 0);
        } else {
            ++lay.iSlots;
            lay.iPartial = 1;
            lay.iSpare = 0;
        }
        return lay;
    }
    // Every item fitted: the rest of the field is filled with empty minimum-height slots. Example:
    // F 100, 70 used, minimum 20 gives one more slot and 10 spare pixels.
    const int iRemain = std::max(F - iUsed, 0);
    lay.iSlots += iRemain / LISTCTRL_MIN_ROW_HEIGHT;
    lay.iSpare = iRemain % LISTCTRL_MIN_ROW_HEIGHT;
    return lay;
}

// trunc(k * num / den) for the exact quotient.
long long Part(long long k, long long num, long long den)
{
    // Row and slot sizes are differences of Part, so they always add up to the whole span.
    // Example: 100 pixels over 3 rows give Part 33, 66, 100 and heights 33, 33, 34. A zero
    // denominator gives 0.
    return den == 0 ? 0 : (k * num) / den;
}

int RowHeight(const ListCtrl *p, const PageLayout &lay, int iIndex)
{
    // k is the slot's offset from the first line item, hidden items included.
    const long long k = iIndex - FirstLine(p);
    if (!IsVariable(p)) {
        const long long H = p->rcArea.bottom - p->rcArea.top + 1 - p->iTitleHeight;
        const long long R = FixedCount(p);
        return static_cast<int>(Part(k + 1, H, R) - Part(k, H, R));
    }
    // Variable layout: the item's own need plus its share of the spare pixels, split over the
    // page's slots by the same Part scheme.
    const int iNeed = iIndex < p->iItemNum ? ItemNeed(p, iIndex) : LISTCTRL_MIN_ROW_HEIGHT;
    const long long N = std::max(lay.iSlots, 1);
    return iNeed + static_cast<int>(Part(k + 1, lay.iSpare, N) - Part(k, lay.iSpare, N));
}

// First item of the page after the one at iFirst. A cut-off last item starts the next page, unless
// it is the page's only slot, where that would not advance. At the end of the items iFirst itself
// comes back, which the callers read as no further page.
int NextPage(const ListCtrl *p, int iFirst)
{
    if (iFirst < 0)
        iFirst = 0;
    const PageLayout lay = ComputePage(p, iFirst);
    const int iNext = iFirst + lay.iSlots;
    if (lay.iPartial && lay.iSlots > 1)
        return iNext - 1;
    if (iNext < p->iItemNum)
        return iNext;
    return iFirst;
}

void SetBit(ListCtrlBits &bits, int i, bool bOn)
{
    // Bit i is in byte i / 8, most significant bit first, as ListCtrlIsSet reads it; indices
    // outside the array are ignored.
    if (i < 0 || static_cast<size_t>(i / 8) >= bits.size())
        return;
    const unsigned char mask = static_cast<unsigned char>(0x80 >> (i % 8));
    if (bOn)
        bits[i / 8] |= mask;
    else
        bits[i / 8] &= static_cast<unsigned char>(~mask);
}

void ClearBits(ListCtrlBits &bits)
{
    std::fill(bits.begin(), bits.end(), 0);
}

// Area of the control as a window-system rectangle (right and bottom
// exclusive), enlarged by one pixel to the right and downwards.
RECT InvalidArea(const ListCtrl *p)
{
    RECT rc;
    SetRect(&rc, p->rcArea.left, p->rcArea.top, p->rcArea.right + 1, p->rcArea.bottom + 1);
    return rc;
}

// Character cell of a font, measured as the window system draws it.
void FontCell(PLOGFONT pFont, int *piWidth, int *piHeight)
{
    *piWidth = GetSysCharWidth();
    *piHeight = GetSysCharHeight();
    // The system cell is kept unless measuring in an 8 by 8 scratch context gives a positive width
    // or height for the character "0".
    HDC hdc = CreateCompatibleDCEx(HDC_SCREEN, 8, 8);
    if (hdc == HDC_INVALID)
        return;
    SelectFont(hdc, pFont);
    RECT rc;
    SetRect(&rc, 0, 0, 8, 8);
    const int w = GetTextExtentLen(hdc, "0", 1);
    const int h = DrawTextEx(hdc, "0", 1, &rc, 0, DT_SINGLELINE);
    DeleteCompatibleDC(hdc);
    if (w > 0)
        *piWidth = w;
    if (h > 0)
        *piHeight = h;
}

int ColNumFor(const ListCtrl *p, int iCharWidth)
{
    if (iCharWidth < 1)
        iCharWidth = 1;
    // Example: area 0 to 240, left margin 5, right margin 4, char width 6: span 240 - 4 - 4 = 232,
    // so 38 columns.
    const int iSpan = p->rcArea.right - p->rcArea.left - (p->iLeftMargin - 1) - p->iRightMargin;
    return iSpan / iCharWidth;
}

std::unique_ptr<char[]> CopyText(const char *pText)
{
    const size_t n = strlen(pText);
    // Null on short memory; every caller checks it before storing the copy.
    std::unique_ptr<char[]> copy(new (std::nothrow) char[n + 1]);
    if (copy)
        memcpy(copy.get(), pText, n + 1);
    return copy;
}

// Key click settings, read once per process.
int s_iButtonDownVoice = -1;
int s_iBodyDownVoice = -1;

void ReadVoiceSettings()
{
    if (s_iButtonDownVoice >= 0 && s_iBodyDownVoice >= 0)
        return;
    // After the first call both settings hold 0 or 1, so the check above returns at once; 1 is the
    // default passed to the profile reader.
    s_iBodyDownVoice = GetPrivateProFileInt(SHELL_SECTION_USER, SHELL_KEY_BODY_DOWN_VOICE, 1, SHELL_PROFILE) != 0 ? 1 : 0;
    s_iButtonDownVoice = GetPrivateProFileInt(SHELL_SECTION_USER, SHELL_KEY_BUTTON_DOWN_VOICE, 1, SHELL_PROFILE) != 0 ? 1 : 0;
}

// Colours and font of a device context, restored at the end of drawing (the
// transparent background mode stays).
struct DCState {
    // Held for the length of a drawing call; the destructor puts back brush, text and pen colour
    // and font on every return path.
    HDC hdc;
    gal_pixel brush, text, pen;
    PLOGFONT font;
    explicit DCState(HDC h)
        : hdc(h), brush(GetBrushColor(h)), text(GetTextColor(h)), pen(GetPenColor(h)), font(GetCurFont(h))
    {
    }
    ~DCState()
    {
        SetBrushColor(hdc, brush);
        SetTextColor(hdc, text);
        SetPenColor(hdc, pen);
        SelectFont(hdc, font);
    }
};

void FillInclusive(HDC hdc, int x0, int y0, int x1, int y1, gal_pixel c)
{
    // The corners are inclusive, so the box is one pixel wider and taller than their difference;
    // reversed corners fill nothing.
    if (x1 < x0 || y1 < y0)
        return;
    SetBrushColor(hdc, c);
    FillBox(hdc, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

void Frame(HDC hdc, int x0, int y0, int x1, int y1)
{
    SetPenColor(hdc, PIXEL_black);
    Rectangle(hdc, x0, y0, x1, y1);
}

void DrawTitled(HDC hdc, ListCtrl *p, const DCState &saved)
{
    const RECT &a = p->rcArea;

    // Title bar.
    FillInclusive(hdc, a.left, a.top, a.right, a.top + p->iTitleHeight, PIXEL_lightwhite);
    // The title bar spans iTitleHeight + 1 rows including its bottom edge, which the first item
    // row shares.
    Frame(hdc, a.left, a.top, a.right, a.top + p->iTitleHeight);
    if (p->pTitle) {
        SelectFont(hdc, p->pTitleFont ? p->pTitleFont : saved.font);
        SetTextColor(hdc, saved.text);
        RECT rc;
        // The title's text rectangle is right-exclusive and reaches 5 pixels below the title bar.
        SetRect(&rc, a.left, a.top, a.right + 1, a.top + p->iTitleHeight + 5);
        DrawTextEx(hdc, p->pTitle.get(), -1, &rc, 0, p->uTitleFormat);
    }

    SelectFont(hdc, p->pItemFont ? p->pItemFont : saved.font);

    const int iFirst = FirstLine(p);
    // Recomputes the page and stores its partial and spare values on the list; the layout built
    // next reads them, so this call must come first.
    const int iSlots = ShowItemNumber(p, -1);
    const PageLayout lay{iSlots, p->iLastItemPartial, p->iSparePixels};
    int y = a.top + p->iTitleHeight;
    for (int k = 0; k < iSlots; ++k) {
        const int i = iFirst + k;
        // A hidden item gets no row and y stays put, so the next visible item takes its place.
        if (i < p->iItemNum && !IsVisible(p, i))
            continue;
        int iRowTop = y;
        // Each row ends at most at the area's bottom, and the next row starts on this row's bottom
        // line, so neighbouring frames share a line.
        const int iRowBottom = std::min(y + RowHeight(p, lay, i), static_cast<int>(a.bottom));
        y = iRowBottom;
        // The item interval moves only the fill and frame down; y was advanced first, so the gaps
        // do not add up down the page.
        iRowTop += p->iItemInterval;

        const bool bExists = i < p->iItemNum;
        const bool bSelected = bExists && ListCtrlIsSet(&p->Selected, i);
        if (bExists)
            FillInclusive(hdc, a.left, iRowTop, a.right, iRowBottom, bSelected ? PIXEL_black : PIXEL_lightwhite);
        Frame(hdc, a.left, iRowTop, a.right, iRowBottom);
        // An empty slot beyond the items gets only its frame.
        if (!bExists)
            continue;
        const char *pText = p->ItemText[i].get();
        // A slot without text ends the drawing of the rest of the page.
        if (pText == nullptr)
            break;

        gal_pixel textColour = bSelected ? PIXEL_lightwhite : saved.text;
        // A stream-bound item is drawn dark gray even when selected.
        if (ListCtrlIsSet(&p->StreamBound, i))
            textColour = PIXEL_darkgray;
        SetTextColor(hdc, textColour);

        const int ch = std::max(p->iCharHeight, 1);
        const int iRowHeight = iRowBottom - iRowTop;
        int iTextTop;
        // Example for a cut-off item: row 50, char height 12 gives (50 + 1) % 12 = 3 and the text
        // 2 pixels down. Otherwise the offset is what the text rows leave: row 40 with 2 rows of
        // 12 gives 40 - 23 = 17 and the text 9 pixels down.
        if (p->uItemFormat & DT_VCENTER) {
            int iOffset;
            if (p->iLastItemPartial) {
                iOffset = (iRowHeight + 1) % ch;
                if (iOffset == 0)
                    iOffset = ch;
            } else {
                iOffset = iRowHeight - (p->RowNum[i] * ch - 1);
            }
            if (iOffset < 0)
                iOffset = 0;
            iTextTop = iRowTop + iOffset / 2 + 1;
        } else {
            iTextTop = iRowTop + p->iTopSpace;
        }

        const int iLen = static_cast<int>(strlen(pText));
        const int iCols = p->iColNum;
        const int iPage = p->iMessagePage;
        int iRowLimit = p->RowNum[i];
        // On the last message page the rows stop at that page's start plus item 0's row count
        // modulo the page size. Example: page size 5, 12 rows, page 2: min(12, 10 + 2) = 12.
        if (iPage >= 1 && iPage == p->iLastMessagePage)
            iRowLimit = std::min(iRowLimit, LISTCTRL_MESSAGE_PAGE_ROWS * iPage +
                                                p->RowNum[0] % LISTCTRL_MESSAGE_PAGE_ROWS);
        // Row r of the laid-out text is iCols bytes from r * iCols; with message paging the rows
        // shown start at iPage pages into the text. Drawing stops at the first row that would
        // cross the row's bottom.
        for (int r = 0;; ++r) {
            const int ty = iTextTop + r * ch;
            if (ty + ch > iRowBottom)
                break;
            const int iTextRow = iPage >= 1 ? LISTCTRL_MESSAGE_PAGE_ROWS * iPage + r : r;
            if (iTextRow >= iRowLimit || iCols < 1)
                break;  // rows beyond the text are left empty
            // The start is computed in 64 bits so a large row index times the column count cannot
            // overflow.
            const long long llStart = static_cast<long long>(iTextRow) * iCols;
            if (llStart >= iLen)
                break;
            const int iCount = std::min(iCols, iLen - static_cast<int>(llStart));
            RECT rc;
            SetRect(&rc, a.left + p->iLeftMargin, ty, a.right - p->iRightMargin + 1, ty + ch);
            DrawTextEx(hdc, pText + llStart, iCount, &rc, 0, p->uItemFormat);
        }
    }
}

void DrawBar(HDC hdc, ListCtrl *p, const DCState &saved)
{
    const RECT &a = p->rcArea;
    const int iFirst = FirstLine(p);
    const int n = ShowItemNumber(p, -1);
    // The area's inclusive width is split over the n slots with Part. Example: width 241 over 4
    // slots gives 60, 60, 60, 61.
    const long long W = static_cast<long long>(a.right) - a.left + 1;
    SelectFont(hdc, p->pItemFont ? p->pItemFont : saved.font);
    int iEdge = a.left;
    for (int k = 0; k < n; ++k) {
        const int i = iFirst + k;
        const int x0 = iEdge;
        const int x1 = std::min(static_cast<int>(x0 + Part(k + 1, W, n) - Part(k, W, n)), static_cast<int>(a.right));
        // The next slot starts on this slot's right edge, so neighbouring frames share a column.
        iEdge = x1;

        const bool bExists = i < p->iItemNum;
        const bool bSelected = bExists && ListCtrlIsSet(&p->Selected, i);
        // Every bar slot is filled and framed, empty or not.
        FillInclusive(hdc, x0, a.top, x1, a.bottom, bSelected ? PIXEL_black : PIXEL_lightwhite);
        Frame(hdc, x0, a.top, x1, a.bottom);
        if (!bExists || p->ItemText[i] == nullptr)
            continue;

        // Selected comes before disabled; both come before the plain black text.
        if (bSelected)
            SetTextColor(hdc, PIXEL_lightwhite);
        else if (ListCtrlIsSet(&p->Disabled, i))
            SetTextColor(hdc, PIXEL_darkgray);
        else
            SetTextColor(hdc, PIXEL_black);

        RECT rc;
        // The text rectangle reaches 5 pixels below the area, as the title's does.
        SetRect(&rc, x0 + p->iLeftMargin, a.top, x1 - p->iRightMargin + 1, a.bottom + 1 + 5);
        const char *pText = p->ItemText[i].get();

        // Centre vertically: measure the text's height in a scratch context.
        int iHeight = 0;
        const int iW = std::max(static_cast<int>(rc.right - rc.left), 1);
        const int iH = std::max(static_cast<int>(rc.bottom - rc.top), 1);
        // When the scratch context cannot be made the height stays 0 and the whole rectangle's
        // height counts as spare.
        HDC hMem = CreateCompatibleDCEx(hdc, iW, iH);
        if (hMem != HDC_INVALID) {
            SelectFont(hMem, p->pItemFont ? p->pItemFont : saved.font);
            RECT rcMeasure;
            SetRect(&rcMeasure, 0, 0, iW, iH);
            iHeight = DrawTextEx(hMem, pText, -1, &rcMeasure, 0, p->uItemFormat);
            DeleteCompatibleDC(hMem);
        }
        // Half the spare height comes off each edge. Example: rectangle 30 high, text 12 high: 18
        // spare, top + 9, bottom - 9.
        const int iDiff = (rc.bottom - rc.top) - iHeight;
        rc.top += iDiff / 2;
        rc.bottom -= iDiff / 2;
        DrawTextEx(hdc, pText, -1, &rc, 0, p->uItemFormat);
    }
}

}  // namespace

// ---------------------------------------------------------------- bit arrays

int ListCtrlIsSet(const ListCtrlBits *pBits, int i)
{
    // Null, a negative index or one beyond the array reads as 0; IsVisible treats indices beyond
    // the capacity separately.
    if (pBits == nullptr || i < 0 || static_cast<size_t>(i / 8) >= pBits->size())
        return 0;
    return ((*pBits)[i / 8] >> (7 - i % 8)) & 1;
}

void ListCtrlChangeState(ListCtrlBits *pBits, int i)
{
    // Flips bit i, with the same bounds as ListCtrlIsSet.
    if (pBits == nullptr || i < 0 || static_cast<size_t>(i / 8) >= pBits->size())
        return;
    (*pBits)[i / 8] ^= static_cast<unsigned char>(0x80 >> (i % 8));
}

// ---------------------------------------------------------------- creation and contents

ListCtrl *ListCtrlCreate(HWND hOwner, const RECT *prcArea, uint32_t dwStyle, int iShowRowOrColNum,
                         ListCtrlButtonUpProc pButtonUp, ListCtrlPreDrawProc pPreDraw)
{
    // The list starts with no item slots; an owner handle that is negative as a signed value is
    // refused.
    if (static_cast<intptr_t>(hOwner) < 0 || prcArea == nullptr)
        return nullptr;
    ListCtrl *p = new (std::nothrow) ListCtrl;
    if (p == nullptr)
        return nullptr;
    p->hOwner = hOwner;
    p->rcArea = *prcArea;
    p->dwStyle = dwStyle;
    p->pButtonUpProc = pButtonUp;
    p->pPreDrawProc = pPreDraw;
    p->iShowRowOrColNum = iShowRowOrColNum;
    p->uItemFormat = (dwStyle & LCS_TITLED) ? LISTCTRL_TITLED_ITEM_FORMAT : LISTCTRL_BAR_ITEM_FORMAT;
    p->iCharHeight = GetSysCharHeight();
    // Columns come from the system character width; in Arabic two fewer columns are used.
    p->iColNum = ColNumFor(p, GetSysCharWidth());
    if (GetLanguage() == LANG_AR)
        p->iColNum -= 2;
    return p;
}

void ListCtrlDestroy(ListCtrl *pList)
{
    delete pList;
}

int ListCtrlAddItem(ListCtrl *pList, const char *pText)
{
    if (pList == nullptr || pText == nullptr)
        return -1;
    ListCtrl *p = pList;
    try {
        std::unique_ptr<char[]> copy = CopyText(pText);
        if (!copy)
            return -1;
        // Every new array is built before any swap, so a bad_alloc leaves the list as it was.
        if (p->iItemNum >= p->iCapacity) {
            // Grow by 8 slots: new slots have no text, no selection, and
            // their disabled, visible and out-of-bounds marks set.
            const int iNew = p->iCapacity + LISTCTRL_GROW;
            const size_t nBytes = static_cast<size_t>(iNew) / 8;
            ListCtrlBits disabled(nBytes, 0xFF), visible(nBytes, 0xFF), bound(nBytes, 0xFF), selected(nBytes, 0);
            std::copy(p->Disabled.begin(), p->Disabled.end(), disabled.begin());
            std::copy(p->Visible.begin(), p->Visible.end(), visible.begin());
            std::copy(p->StreamBound.begin(), p->StreamBound.end(), bound.begin());
            std::copy(p->Selected.begin(), p->Selected.end(), selected.begin());
            std::vector<std::unique_ptr<char[]>> texts(iNew);
            std::vector<int> rows(iNew, 0);
            for (int i = 0; i < p->iCapacity; ++i) {
                texts[i] = std::move(p->ItemText[i]);
                rows[i] = p->RowNum[i];
            }
            p->Disabled.swap(disabled);
            p->Visible.swap(visible);
            p->StreamBound.swap(bound);
            p->Selected.swap(selected);
            p->ItemText.swap(texts);
            p->RowNum.swap(rows);
            p->iCapacity = iNew;
        }
        // Each add clears every item's stream-bound mark, the marks set in new slots included.
        ClearBits(p->StreamBound);
        const int i = p->iItemNum;
        p->ItemText[i] = std::move(copy);
        // Only the added item is enabled; the other new slots stay disabled, and all new slots
        // stay visible.
        SetBit(p->Disabled, i, false);
        p->RowNum[i] = ListCtrlGetTextRowNum(p->ItemText[i].get(), p->iColNum);
        p->iMessagePage = 0;
        // Message paging restarts on the added item's text. Example: 12 rows with 5 rows per page
        // give last page 2.
        p->iLastMessagePage = p->RowNum[i] / LISTCTRL_MESSAGE_PAGE_ROWS;
        ++p->iItemNum;
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

int ListCtrlDeleteAllItem(ListCtrl *pList)
{
    // Refused when no slot was ever allocated; the first line item and message pages are left as
    // they are.
    if (pList == nullptr || pList->iCapacity == 0)
        return -1;
    pList->ItemText.clear();
    pList->RowNum.clear();
    pList->Disabled.clear();
    pList->Visible.clear();
    pList->Selected.clear();
    pList->StreamBound.clear();
    pList->iItemNum = 0;
    pList->iCapacity = 0;
    return 0;
}

void ListCtrlUpdateItem(ListCtrl *pList, int iIndex, const char *pText)
{
    // Only a slot that already holds a text is replaced; on short memory the old text stays.
    if (pList == nullptr || pText == nullptr || iIndex < 0 || iIndex >= pList->iCapacity ||
        pList->ItemText[iIndex] == nullptr)
        return;
    std::unique_ptr<char[]> copy = CopyText(pText);
    if (!copy)
        return;
    pList->ItemText[iIndex] = std::move(copy);
    pList->RowNum[iIndex] = ListCtrlGetTextRowNum(pList->ItemText[iIndex].get(), pList->iColNum);
}

int ListCtrlUpdateAllItem(ListCtrl *pList, int n, ...)
{
    if (pList == nullptr)
        return -1;
    // Reads n const char * arguments; n is returned even when some adds fail.
    ListCtrlDeleteAllItem(pList);
    va_list ap;
    va_start(ap, n);
    for (int k = 0; k < n; ++k)
        ListCtrlAddItem(pList, va_arg(ap, const char *));
    va_end(ap);
    return n;
}

int ListCtrlSetTitle(ListCtrl *pList, const char *pTitle)
{
    // Refused for a bar list; a null title removes the current one.
    if (pList == nullptr || !IsTitled(pList))
        return -1;
    if (pTitle == nullptr) {
        pList->pTitle.reset();
        return 0;
    }
    std::unique_ptr<char[]> copy = CopyText(pTitle);
    if (!copy)
        return -1;
    pList->pTitle = std::move(copy);
    return 0;
}

// ---------------------------------------------------------------- setters

int ListCtrlSetCtrlID(ListCtrl *pList, int iID)
{
    if (pList == nullptr)
        return -1;
    // The ID is kept as one byte, so only its low 8 bits count.
    pList->ucCtrlID = static_cast<unsigned char>(iID);
    return 0;
}

int ListCtrlSetWndID(ListCtrl *pList, int iID)
{
    if (pList == nullptr)
        return -1;
    pList->ucWndID = static_cast<unsigned char>(iID);
    return 0;
}

int ListCtrlSetButtonUpAndPreDrawProc(ListCtrl *pList, ListCtrlButtonUpProc pButtonUp, ListCtrlPreDrawProc pPreDraw)
{
    if (pList == nullptr)
        return -1;
    pList->pButtonUpProc = pButtonUp;
    pList->pPreDrawProc = pPreDraw;
    return 0;
}

int ListCtrlSetShowRowOrColNumber(ListCtrl *pList, int n)
{
    if (pList == nullptr)
        return -1;
    // Read at the next paging, drawing or hit test; the first line item is not moved.
    pList->iShowRowOrColNum = n;
    return 0;
}

int ListCtrlSetFont(ListCtrl *pList, PLOGFONT pTitleFont, PLOGFONT pItemFont)
{
    if (pList == nullptr)
        return -1;
    pList->pTitleFont = pTitleFont;
    pList->pItemFont = pItemFont;
    if (pItemFont != nullptr) {
        int w = 0;
        int h = 0;
        // With an item font the character height and column count are taken from its measured
        // cell; existing items keep their row counts.
        FontCell(pItemFont, &w, &h);
        pList->iCharHeight = h;
        pList->iColNum = ColNumFor(pList, w);
    }
    return 0;
}

int ListCtrlSetContainStyle(ListCtrl *pList, UINT uFormat)
{
    if (pList == nullptr)
        return -1;
    pList->uItemFormat = uFormat;
    return 0;
}

int ListCtrlSetContainTopSpace(ListCtrl *pList, int iPixels)
{
    if (pList == nullptr)
        return -1;
    pList->iTopSpace = iPixels;
    return 0;
}

int ListCtrlSetPageNumber(ListCtrl *pList, int iPage)
{
    if (pList == nullptr)
        return -1;
    pList->iMessagePage = iPage;
    return 0;
}

int ListCtrlSetColNum(ListCtrl *pList, int n)
{
    if (pList == nullptr)
        return -1;
    // The column count can only shrink. Example: 38 columns with n 40 stay 38.
    pList->iColNum = std::min(n, pList->iColNum);
    return 0;
}

int ListCtrlSetItemInterval(ListCtrl *pList, int iPixels)
{
    if (pList == nullptr)
        return -1;
    pList->iItemInterval = iPixels;
    return 0;
}

int ListCtrlSetFirstLineItem(ListCtrl *pList, int iIndex)
{
    if (pList == nullptr)
        return -1;
    pList->iFirstLineItem = iIndex;
    return 0;
}

int ListCtrlSetSelectedItem(ListCtrl *pList, const unsigned char *pMarks, int iBytes)
{
    if (pList == nullptr)
        return -1;
    if (pMarks == nullptr)
        return 0;
    size_t n = pList->Selected.size();
    // A negative byte count copies the whole selection array; a larger count is cut to its size.
    if (iBytes >= 0)
        n = std::min(n, static_cast<size_t>(iBytes));
    std::copy(pMarks, pMarks + n, pList->Selected.begin());
    return 0;
}

// ---------------------------------------------------------------- item states

void ListCtrlDisableItem(ListCtrl *pList, int iIndex)
{
    if (pList)
        SetBit(pList->Disabled, iIndex, true);
}

void ListCtrlDisableAllItem(ListCtrl *pList)
{
    // Every bit is set, slots beyond the items included.
    if (pList)
        std::fill(pList->Disabled.begin(), pList->Disabled.end(), 0xFF);
}

void ListCtrlEnableAllItem(ListCtrl *pList)
{
    if (pList)
        ClearBits(pList->Disabled);
}

void ListCtrlHideItem(ListCtrl *pList, int iIndex)
{
    if (pList)
        SetBit(pList->Visible, iIndex, false);
}

void ListCtrlShowItem(ListCtrl *pList, int iIndex)
{
    if (pList)
        SetBit(pList->Visible, iIndex, true);
}

void ListCtrlSelectItem(ListCtrl *pList, int iIndex)
{
    if (pList)
        SetBit(pList->Selected, iIndex, true);
}

void ListCtrlStreamBound(ListCtrl *pList, int iIndex)
{
    if (pList)
        SetBit(pList->StreamBound, iIndex, true);
}

void ListCtrlUnStreamBound(ListCtrl *pList, int iIndex)
{
    if (pList)
        SetBit(pList->StreamBound, iIndex, false);
}

void ListCtrlpStreamBoundAllItem(ListCtrl *pList)
{
    if (pList)
        ClearBits(pList->StreamBound);
}

// Index of the lowest selected slot, or -1 when none is.
int ListCtrlGetSelectedItem(ListCtrl *pList)
{
    if (pList == nullptr)
        return -1;
    for (int i = 0; i < pList->iCapacity; ++i) {
        if (ListCtrlIsSet(&pList->Selected, i))
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------- paging

int ShowItemNumber(ListCtrl *pList, int iFirst)
{
    if (pList == nullptr)
        return 0;
    // -1 means the list's own first line item, which ComputePage treats as 0 when negative.
    if (iFirst == -1)
        iFirst = pList->iFirstLineItem;
    const PageLayout lay = ComputePage(pList, iFirst);
    pList->iLastItemPartial = lay.iPartial;
    pList->iSparePixels = lay.iSpare;
    return lay.iSlots;
}

int ShowRowHeight(ListCtrl *pList, int iIndex)
{
    if (pList == nullptr)
        return 0;
    // The layout is recomputed but not stored on the list.
    return RowHeight(pList, ComputePage(pList, FirstLine(pList)), iIndex);
}

int NextPageFirstLineItem(ListCtrl *pList, int iFirst)
{
    if (pList == nullptr)
        return iFirst;
    if (iFirst == -1)
        iFirst = FirstLine(pList);
    return NextPage(pList, iFirst);
}

// Walks page starts from item 0 forward and returns the one whose next page starts at the current
// first line item; a first line item of 0 or 1 gives 0.
int PrevPageFirstLineItem(ListCtrl *pList)
{
    if (pList == nullptr)
        return 0;
    const int iCurrent = pList->iFirstLineItem;
    if (iCurrent <= 1)
        return 0;
    int iStart = 0;
    for (;;) {
        const int iNext = NextPage(pList, iStart);
        // A page that does not advance ends the walk at its own start.
        if (iNext == iCurrent || iNext == iStart)
            return iStart;
        // A page walk that jumps over the current first line item stops at
        // the page that holds it, never past it.
        if (iNext > iCurrent)
            return iStart;
        // A next page starting one item before the current first line item is taken as the
        // previous page itself.
        if (iNext >= iCurrent - 1)
            return iNext;
        iStart = iNext;
    }
}

// Direction 0 pages up, 1 down; any other value changes nothing and repaints nothing.
void ListCtrlPageUpDown(ListCtrl *pList, int iDirection)
{
    if (pList == nullptr)
        return;
    if (iDirection == 0)
        pList->iFirstLineItem = PrevPageFirstLineItem(pList);
    else if (iDirection == 1)
        pList->iFirstLineItem = NextPage(pList, FirstLine(pList));
    else
        return;
    RECT rc = InvalidArea(pList);
    InvalidateRect(pList->hOwner, &rc, TRUE);
}

int ListCtrlIsEnablePageUpDown(ListCtrl *pList, int iDirection)
{
    if (pList == nullptr)
        return 0;
    if (iDirection == 0)
        return pList->iFirstLineItem > 0 ? 1 : 0;
    if (iDirection == 1) {
        const int iFirst = FirstLine(pList);
        // Down is possible when NextPage moves, i.e. a later page exists.
        return NextPage(pList, iFirst) != iFirst ? 1 : 0;
    }
    return 0;
}

int ListCtrlFitFirstLineItem(ListCtrl *pList)
{
    if (pList == nullptr)
        return -1;
    // Skips hidden items to the first visible one, then walks pages from item 0 to the page that
    // holds it; returns the first item of the page after it.
    int iTarget = FirstLine(pList);
    while (iTarget < pList->iItemNum && !IsVisible(pList, iTarget))
        ++iTarget;
    int iStart = 0;
    for (;;) {
        const int iNext = NextPage(pList, iStart);
        if (iNext > iTarget || iNext == iStart)
            break;
        iStart = iNext;
    }
    pList->iFirstLineItem = iStart;
    return NextPage(pList, iStart);
}

void ListCtrlMassgeBoxPageUpDown(ListCtrl *pList, int iDirection)
{
    if (pList == nullptr)
        return;
    // The message page stays within 0 and iLastMessagePage.
    if (iDirection == 1) {
        if (pList->iMessagePage < pList->iLastMessagePage)
            ++pList->iMessagePage;
    } else if (iDirection == 0) {
        if (pList->iMessagePage > 0)
            --pList->iMessagePage;
    } else {
        return;
    }
    RECT rc = InvalidArea(pList);
    InvalidateRect(pList->hOwner, &rc, TRUE);
}

int ListCtrlIsMassgeBoxEnablePageUpDown(ListCtrl *pList, int iDirection)
{
    if (pList == nullptr)
        return 0;
    if (iDirection == 0)
        return pList->iMessagePage != 0 ? 1 : 0;
    if (iDirection == 1)
        return pList->iMessagePage != pList->iLastMessagePage ? 1 : 0;
    return 0;
}

// ---------------------------------------------------------------- pen input

int ListCtrlPtIn(ListCtrl *pList, int x, int y)
{
    if (pList == nullptr)
        return -1;
    const RECT &a = pList->rcArea;
    // The area's edges are inclusive.
    if (x < a.left || x > a.right || y < a.top || y > a.bottom)
        return -1;
    const int iFirst = FirstLine(pList);
    const int n = ShowItemNumber(pList, iFirst);
    if (IsTitled(pList)) {
        // The titled walk matches DrawTitled's rows, item interval gaps included in each row; a y
        // on a shared line belongs to the upper row. Empty slots beyond the items return their
        // index too.
        const PageLayout lay{n, pList->iLastItemPartial, pList->iSparePixels};
        int iTop = a.top + pList->iTitleHeight;
        for (int k = 0; k < n; ++k) {
            const int i = iFirst + k;
            if (i < pList->iItemNum && !IsVisible(pList, i))
                continue;
            const int iBottom = std::min(iTop + RowHeight(pList, lay, i), static_cast<int>(a.bottom));
            if (y >= iTop && y <= iBottom)
                return i;
            iTop = iBottom;
        }
        return -1;
    }
    // Slot widths split right - left; an x on a shared edge belongs to the left slot.
    const long long W = static_cast<long long>(a.right) - a.left;
    long long llEdge = a.left;
    for (int k = 0; k < n; ++k) {
        const long long llWidth = Part(k + 1, W, n) - Part(k, W, n);
        if (x >= llEdge && x <= llEdge + llWidth)
            return iFirst + k;
        llEdge += llWidth;
    }
    return -1;
}

void OnLButtonDown(LPARAM lParam, ListCtrl *pList)
{
    if (pList == nullptr)
        return;
    // A display-only list takes no press.
    if (pList->dwStyle & LCS_DISPLAYONLY) {
        pList->iPressedItem = -1;
        return;
    }
    int x = LOSWORD(lParam);
    int y = HISWORD(lParam);
    // The pen position arrives in screen coordinates.
    ScreenToClient(pList->hOwner, &x, &y);
    const int i = ListCtrlPtIn(pList, x, y);
    if (i < 0 || i >= pList->iItemNum || ListCtrlIsSet(&pList->Disabled, i)) {
        pList->iPressedItem = -1;
        return;
    }
    ListCtrlButtonDownVoice();
    const bool bMulti = (pList->dwStyle & LCS_MULTISELECT) != 0;
    const bool bSingle = (pList->dwStyle & LCS_SINGLESELECT) != 0;
    // Without a select style, or when a single-select list's unselected item is pressed, every
    // selection is cleared first, so the pressed item ends up the only one selected; pressing a
    // selected item of a single-select list clears it.
    if ((!bMulti && !bSingle) || (bSingle && !ListCtrlIsSet(&pList->Selected, i)))
        ClearBits(pList->Selected);
    ListCtrlChangeState(&pList->Selected, i);
    pList->iPressedItem = i;
    // The whole owner window is repainted without erasing.
    InvalidateRect(pList->hOwner, nullptr, FALSE);
}

void OnLButtonUp(LPARAM lParam, ListCtrl *pList)
{
    if (pList == nullptr || pList->iPressedItem < 0 || (pList->dwStyle & LCS_DISPLAYONLY))
        return;
    int x = LOSWORD(lParam);
    int y = HISWORD(lParam);
    ScreenToClient(pList->hOwner, &x, &y);
    const int i = ListCtrlPtIn(pList, x, y);
    const int iPressed = pList->iPressedItem;
    // A release on the pressed item runs the callback; without a select style its selection is
    // only shown while pressed.
    if (i == iPressed) {
        if (!(pList->dwStyle & (LCS_MULTISELECT | LCS_SINGLESELECT)))
            SetBit(pList->Selected, iPressed, false);
        if (pList->pButtonUpProc)
            pList->pButtonUpProc(iPressed);
    } else {
        // A release elsewhere deselects the pressed item in every select mode.
        SetBit(pList->Selected, iPressed, false);
    }
    InvalidateRect(pList->hOwner, nullptr, FALSE);
}

// ---------------------------------------------------------------- drawing

void ListCtrlDraw(HDC hdc, ListCtrl *pList)
{
    if (pList == nullptr)
        return;
    DCState saved(hdc);
    SetBkMode(hdc, BM_TRANSPARENT);
    // A first line item of -1 becomes 0 once there are items, before the pre-draw callback runs.
    if (pList->iFirstLineItem == -1 && pList->iItemNum > 0)
        pList->iFirstLineItem = 0;
    if (pList->pPreDrawProc)
        pList->pPreDrawProc(pList);
    // The outer frame is drawn only when rows have no interval between them.
    if (pList->iItemInterval == 0)
        Frame(hdc, pList->rcArea.left, pList->rcArea.top, pList->rcArea.right, pList->rcArea.bottom);
    if (IsTitled(pList))
        DrawTitled(hdc, pList, saved);
    else
        DrawBar(hdc, pList, saved);
}

void ListCtrlDrawCursor(HDC hdc, ListCtrl *pList)
{
    if (pList == nullptr)
        return;
    int iLen = 0;
    if (pList->iItemNum > 0 && pList->ItemText[0])
        iLen = static_cast<int>(strlen(pList->ItemText[0].get()));
    // The cursor's x grows by 6 pixels per byte of item 0's text; it is drawn with the context's
    // current pen.
    const int x = pList->rcArea.left + pList->iLeftMargin + 6 * iLen + 2;
    const int top = pList->rcArea.top;
    // A vertical stroke from top + 6 to top + 18 with short horizontal bars at both ends.
    MoveTo(hdc, x - 2, top + 6);
    LineTo(hdc, x + 3, top + 6);
    MoveTo(hdc, x - 2, top + 18);
    LineTo(hdc, x + 3, top + 18);
    MoveTo(hdc, x, top + 18);
    LineTo(hdc, x, top + 6);
}

// ---------------------------------------------------------------- key clicks

void ListCtrlButtonDownVoice(void)
{
    ReadVoiceSettings();
    // The tone sounds only when the button-down setting is on.
    if (s_iButtonDownVoice)
        Tone(1000, 100);
}

void ListCtrlBodyDownVoice(void)
{
    ReadVoiceSettings();
    // The same tone, governed by the body-down setting.
    if (s_iBodyDownVoice)
        Tone(1000, 100);
}
