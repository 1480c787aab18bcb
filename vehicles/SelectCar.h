// Vehicle selection: the grid of vehicle makes and the list of a make's
// diagnostic software versions, two modes of one window.
#pragma once

#include <dirent.h>

#include "platform/gui.h"
#include "widgets/ListCtrl.h"

#define SELECTCAR_MAX_PATHS 200     // makes of the grid, versions of the list
#define SELECTCAR_PAGE_ICONS 9      // 3 x 3 icons a page
#define SELECTCAR_DESC_LINES 5      // description lines of a version
#define SELECTCAR_TITLE_SIZE 100    // bytes of a version title
#define SELECTCAR_PATH_SIZE 100     // bytes of an absolute version path

#define SELECTCAR_VEHICLES_DIR "VEHICLES"
#define SELECTCAR_SORT_FILE "VEHICLES/SORT.INI"
#define SELECTCAR_SORT_SECTION "Sort"
#define SELECTCAR_ICON_FILE "ICON.BMP"

// Query message: wParam 1 -> 1 in the version-list mode, else 0; 2 -> 1 when
// the version list control exists (see SelectCarTypeList); 3 -> the selected grid cell; other values -> 0.
#define MSG_SELECTCAR_QUERY (MSG_USER + 2)

// Command groups (wParam of MSG_COMMAND; lParam is the code).
#define SELECTCAR_CMD_VERSION_BAR 1   // 6 page up, 7 page down, 8 OK
#define SELECTCAR_CMD_TOOLBAR 2       // 0, 1 BACK, 3, 4 HELP
#define SELECTCAR_CMD_VERSION_TAP 3   // code = item index
#define SELECTCAR_CMD_PAGE 4          // 6 page up, 7 page down

extern HWND g_hWndSelectCar;   // 0 while the window does not exist
extern int eSelectCar;         // 0 = make grid, 1 = version list
extern char *pszCarSystemPath[SELECTCAR_MAX_PATHS];  // "VEHICLES/<make>", display order
extern int iCurrentShowFirstPageIconPosition;         // 0, 9, 18 ...
extern int iSelectedItem;                             // grid cell 0..8 or -1
extern ListCtrl *plistSelectCarSystem;
extern ListCtrl *plistPageUpPageDown;
extern ListCtrl *plistMainToolbar;

extern ListCtrl *plistCarType;
extern ListCtrl *plistUpDownOK;
extern char *pszCarTypePath[SELECTCAR_MAX_PATHS];    // "VEHICLES/<make>/<version>" per list item
extern char *pCarTypeE[SELECTCAR_DESC_LINES];        // description of the version last tapped

// ---------------------------------------------------------------- the window
// Creates and shows the vehicle selection window, hosted by the given window.
void CreateSelectCarWnd(HWND hHosting);
void InitSelectCarWndCreateInfo(PMAINWINCREATE pCreateInfo, HWND hHosting);
int SelectCarWndProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------- make grid
// Fills the table with the makes to show, most chosen first; at most
// SELECTCAR_MAX_PATHS are kept, further ones are dropped.  Returns the number
// of makes, or -1 when "VEHICLES" cannot be read.
int AddCarSystemPath(char *pszTable[SELECTCAR_MAX_PATHS]);
// scandir ordering: larger "Sort" count of SORT.INI first, then strcmp.
int SortDir(const struct dirent **a, const struct dirent **b);
// Frees every entry of the table and sets it to null.
void DelPathFreeMemory(char *pszTable[SELECTCAR_MAX_PATHS]);
// Cell k (0..8) of the page in the grid list's area, as drawn (floating
// point, truncated) and as hit by pen-down (integer cells).
RECT SelectCarCellRect(int k);
RECT SelectCarCellHitRect(int k);

void OnPageUpPageDown(int iItem);
void OnPreDrawPageUpPageDown(ListCtrl *pList);
void OnMainToolbar(int iItem);

// ---------------------------------------------------------------- version list
// Fills the version list with the make's versions that have a marker file of
// the current language, in descending order of upper-cased path.  Returns the
// number of versions, or -1 when the make directory cannot be opened (the
// list then holds one blank item).
int UpdataCarTypeList(ListCtrl *pList, const char *pCarPath, char *pszTable[SELECTCAR_MAX_PATHS]);
// Inserts a version record (copies of both texts) in order.  1 when an
// argument is missing, -1 when the records are full or memory is short, else 0.
int SaveDiagnosicVersion(const char *pTitle, const char *pPath);
// Adds the records' titles to the list and hands their paths over to
// pszCarTypePath at the same index; the records are empty afterwards.
void AddDiagnosicVersionToListCtrl(ListCtrl *pList);
// Frees the records kept by SaveDiagnosicVersion.
void ClearDiagnosicVersion(void);
// Frees the description lines.
void FreeCarTypeDescription(void);
// Version tap: notes the version number and loads the description of item i.
void OnSelectCarTypeItem(HWND hWnd, int iItem);
// OK: download and start the selected version.
void StartSelectedCarType(HWND hWnd);
void PaintCarTypeMode(HDC hdc);

// The version list control of the open window, or null.
ListCtrl *SelectCarTypeList(void);

void OnUpDownOK(int iItem);
void OnPreDrawUpDownOK(ListCtrl *pList);
void OnSelectCarType(int iItem);
