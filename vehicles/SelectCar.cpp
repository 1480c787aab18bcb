// The vehicle selection window and its first mode, the grid of vehicle makes.
// The second mode, the version list, is in SelectCarType.cpp.
#include "vehicles/SelectCar.h"

#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "info/Help.h"
#include "resources/Language.h"
#include "resources/PrivateProFile.h"
#include "shell/MultiProcess.h"
#include "shell/WindowHandles.h"
#include "widgets/SharedFonts.h"

// Handle of the open selection window, or 0 when none exists. AddCarSystemPath, the bar handlers
// and CreateSelectCarWnd test it before sending messages or building a new window.
HWND g_hWndSelectCar = 0;
// Current mode: 0 shows the grid of makes and 1 shows the version list. Painting, pen handling,
// Back and the help page all branch on it.
int eSelectCar = 0;
// Make directory paths, each a strdup copy that DelPathFreeMemory releases. AddCarSystemPath fills
// the slots from index 0 without gaps, so the first null slot ends the list.
char *pszCarSystemPath[SELECTCAR_MAX_PATHS] = {};
// Table index of the make shown in the top-left cell. It moves by whole pages in OnPageCommand.
int iCurrentShowFirstPageIconPosition = 0;
// Cell index on the current page (the k of CellHoldsMake), not a table index; -1 means no cell is
// highlighted.
int iSelectedItem = -1;
ListCtrl *plistSelectCarSystem = nullptr;
ListCtrl *plistPageUpPageDown = nullptr;
ListCtrl *plistMainToolbar = nullptr;

// Grid list area (right and bottom inclusive, as the list control takes it).
static const RECT s_rcGrid = {0, 0, 239, 224};
// The make cells start below the grid list's title strip. SelectCarCellHitRect uses the same
// 24-pixel offset.
static const int s_iGridTitleHeight = 24;

// Looks up a row of ShowText in the column for the current language.
static const char *Text(int iRow)
{
    return ShowText[iRow][GetLanguage()];
}

static bool IsDirectory(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool IsReadable(const std::string &path)
{
    return access(path.c_str(), R_OK) == 0;
}

// Is there a make in the table at the first icon position + k?
static bool CellHoldsMake(int k)
{
    // Checks both bounds: k must lie on the page and the absolute index must lie inside the table
    // before the slot is read.
    int i = iCurrentShowFirstPageIconPosition + k;
    return k >= 0 && k < SELECTCAR_PAGE_ICONS && i >= 0 && i < SELECTCAR_MAX_PATHS && pszCarSystemPath[i] != nullptr;
}

// ---------------------------------------------------------------- ordering and filling
int SortDir(const struct dirent **a, const struct dirent **b)
{
    // The sort file keeps one pick count per make name, and a missing key counts as 0. ChooseMake
    // raises the count.
    int iCountA = GetPrivateProFileInt(SELECTCAR_SORT_SECTION, (*a)->d_name, 0, SELECTCAR_SORT_FILE);
    int iCountB = GetPrivateProFileInt(SELECTCAR_SORT_SECTION, (*b)->d_name, 0, SELECTCAR_SORT_FILE);
    // Makes with higher counts sort first; ties fall back to name order. For example, if A has 3
    // picks and B has 5, the comparator returns 1 for (A, B), so B is listed before A.
    if (iCountA != iCountB)
        return iCountA > iCountB ? -1 : 1;
    return strcmp((*a)->d_name, (*b)->d_name);
}

// Does the make directory hold a version with the current language's marker file?
static bool HasVersionForLanguage(const std::string &makePath)
{
    DIR *pDir = opendir(makePath.c_str());
    if (pDir == nullptr)
        return false;
    bool bFound = false;
    struct dirent *pEntry;
    // Stops at the first version that qualifies, so the rest of a large make directory is not
    // scanned.
    while (!bFound && (pEntry = readdir(pDir)) != nullptr) {
        // Skips "." and "..", which would otherwise pass the directory test, along with hidden
        // entries.
        if (pEntry->d_name[0] == '.')
            continue;
        std::string version = makePath + "/" + pEntry->d_name;
        if (!IsDirectory(version))
            continue;
        if (IsReadable(version + "/" + FileName[FN_INI]))
            bFound = true;
    }
    closedir(pDir);
    return bFound;
}

int AddCarSystemPath(char *pszTable[SELECTCAR_MAX_PATHS])
{
    struct dirent **ppList = nullptr;
    // scandir sorts with SortDir, so the table ends up in most-chosen-first order. It returns -1
    // when the directory cannot be opened.
    int n = scandir(SELECTCAR_VEHICLES_DIR, &ppList, nullptr, SortDir);
    if (n < 0) {
        printf("SelectCar: cannot read %s\n", SELECTCAR_VEHICLES_DIR);
        return -1;
    }
    int iCount = 0;
    for (int i = 0; i < n; ++i) {
        const char *pName = ppList[i]->d_name;
        // The table is full: the remaining (least chosen) makes are dropped.
        if (pName[0] != '.' && iCount < SELECTCAR_MAX_PATHS) {
            std::string make = std::string(SELECTCAR_VEHICLES_DIR "/") + pName;
            // A make is listed only if it is a directory, has a readable icon for the grid, and
            // has at least one version that passes HasVersionForLanguage.
            if (IsDirectory(make) && IsReadable(make + "/" SELECTCAR_ICON_FILE) && HasVersionForLanguage(make)) {
                char *pCopy = strdup(make.c_str());
                // If the copy fails, the make is skipped and the table stays packed.
                if (pCopy != nullptr)
                    pszTable[iCount++] = pCopy;
            }
        }
        // Every scandir entry is freed, whether or not it was kept.
        free(ppList[i]);
    }
    free(ppList);
    if (n > 0 && iCount >= SELECTCAR_MAX_PATHS)
        printf("SelectCar: more than %d makes, the rest are not shown\n", SELECTCAR_MAX_PATHS);
    // Code 6 makes OnPageCommand clamp the first position and recompute the Up/Down enable states
    // for the new table. OnCreate sets g_hWndSelectCar before this call, so the message reaches
    // the new window.
    if (g_hWndSelectCar != 0)
        PostMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_PAGE, 6);
    return iCount;
}

void DelPathFreeMemory(char *pszTable[SELECTCAR_MAX_PATHS])
{
    // Clears every slot. free ignores null, so calling this on an already empty table does
    // nothing, which lets OnCreate and OnClose both call it.
    for (int i = 0; i < SELECTCAR_MAX_PATHS; ++i) {
        free(pszTable[i]);
        pszTable[i] = nullptr;
    }
}

// ---------------------------------------------------------------- geometry
RECT SelectCarCellRect(int k)
{
    // W is 239 and H is 224 - 0 - 24 = 200, so each cell is about 79.7 by 66.7 pixels. The column
    // is k % 3 and the row is k / 3.
    double W = s_rcGrid.right - s_rcGrid.left;
    double H = s_rcGrid.bottom - s_rcGrid.top - s_iGridTitleHeight;
    RECT rc;
    // Tracing k = 4 (middle cell): left = (int)(79.67 + 1) = 80, right = (int)(80 + 79.67) = 159,
    // top = (int)(24 + 66.67 + 1) = 91, bottom = (int)(91 + 66.67) = 157.
    rc.left = (int)(s_rcGrid.left + (k % 3) * W / 3 + 1);
    rc.right = (int)(rc.left + W / 3);
    rc.top = (int)(s_rcGrid.top + s_iGridTitleHeight + (k / 3) * H / 3 + 1);
    rc.bottom = (int)(rc.top + H / 3);
    return rc;
}

// Uses fixed 80 by 66 steps. For k = 4 this gives 81..158 across and 90..156 down, slightly
// different from the drawn cell. OnPenDown tests this rect, while OnPenUp tests SelectCarCellRect.
RECT SelectCarCellHitRect(int k)
{
    RECT rc;
    rc.left = (k % 3) * 80 + 1;
    rc.right = (k % 3) * 80 + 78;
    rc.top = (k / 3) * 66 + 24;
    rc.bottom = (k / 3) * 66 + 90;
    return rc;
}

// ---------------------------------------------------------------- bars
void OnPageUpPageDown(int iItem)
{
    if (iItem < 0 || iItem > 1 || g_hWndSelectCar == 0)
        return;
    // Item 0 maps to code 6 (page up) and item 1 to code 7 (page down). SendMessage runs
    // OnPageCommand before returning.
    SendMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_PAGE, 6 + iItem);
}

void OnPreDrawPageUpPageDown(ListCtrl *pList)
{
    (void)pList;
}

void OnMainToolbar(int iItem)
{
    // Maps toolbar items to the codes OnToolbarCommand switches on. Item 2 becomes code 3, which
    // that switch ignores; items 0 and 2 are also disabled in OnCreate.
    static const int s_iCode[4] = {0, 1, 3, 4};
    if (iItem < 0 || iItem > 3 || g_hWndSelectCar == 0)
        return;
    PostMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_TOOLBAR, s_iCode[iItem]);
}

// ---------------------------------------------------------------- window
static void OnCreate(HWND hWnd)
{
    // Set here, before CreateMainWindow returns, so that AddCarSystemPath below can post its page
    // message to this window.
    g_hWndSelectCar = hWnd;

    // The grid list is drawn only for its title and frame. Its one empty item exists so the
    // control has something to draw, and the icons are painted over it.
    plistSelectCarSystem = ListCtrlCreate(hWnd, &s_rcGrid, LCS_TITLED, 1, nullptr, nullptr);
    ListCtrlSetFont(plistSelectCarSystem, pFontMenuTitle, pFontMenuTitle);
    ListCtrlSetTitle(plistSelectCarSystem, Text(ST_SELECT_VEHICLE_MAKE));
    ListCtrlAddItem(plistSelectCarSystem, "");

    RECT rcToolbar = {0, 262, 239, 299};
    plistMainToolbar = ListCtrlCreate(hWnd, &rcToolbar, 0, 4, OnMainToolbar, nullptr);
    ListCtrlAddItem(plistMainToolbar, Text(ST_BLANK_LABEL));
    ListCtrlAddItem(plistMainToolbar, Text(ST_BACK));
    ListCtrlAddItem(plistMainToolbar, Text(ST_BLANK_LABEL));
    ListCtrlAddItem(plistMainToolbar, Text(ST_HELP));
    ListCtrlDisableItem(plistMainToolbar, 0);
    ListCtrlDisableItem(plistMainToolbar, 2);

    RECT rcPage = {0, 224, 239, 262};
    plistPageUpPageDown = ListCtrlCreate(hWnd, &rcPage, 0, 2, OnPageUpPageDown, OnPreDrawPageUpPageDown);
    ListCtrlAddItem(plistPageUpPageDown, Text(ST_PAGE_UP));
    ListCtrlAddItem(plistPageUpPageDown, Text(ST_PAGE_DOWN));

    // The tables are module globals and may still hold paths, so both are emptied before the make
    // table is rescanned.
    DelPathFreeMemory(pszCarSystemPath);
    DelPathFreeMemory(pszCarTypePath);
    // Must be reset before AddCarSystemPath, because the code-6 message it posts clamps from this
    // value.
    iCurrentShowFirstPageIconPosition = 0;
    AddCarSystemPath(pszCarSystemPath);
    eSelectCar = 0;
    iSelectedItem = -1;

    // The version list and its bar are built now, although only mode 1 shows them. The bar shares
    // the page bar's rect, and each mode draws and feeds input to only its own set.
    RECT rcTypes = {0, 0, 239, 148};
    plistCarType = ListCtrlCreate(hWnd, &rcTypes, LCS_TITLED | LCS_SINGLESELECT, 4, OnSelectCarType, nullptr);
    ListCtrlSetFont(plistCarType, pFontMenuTitle, pFontMenuTitle);
    ListCtrlSetTitle(plistCarType, Text(ST_SELECT_SOFTWARE_VER));
    RECT rcUpDownOK = {0, 224, 239, 262};
    plistUpDownOK = ListCtrlCreate(hWnd, &rcUpDownOK, 0, 3, OnUpDownOK, OnPreDrawUpDownOK);
    ListCtrlAddItem(plistUpDownOK, Text(ST_PAGE_UP));
    ListCtrlAddItem(plistUpDownOK, Text(ST_PAGE_DOWN));
    ListCtrlAddItem(plistUpDownOK, Text(ST_OK));
    FreeCarTypeDescription();
}

static void OnClose(HWND hWnd)
{
    // All five lists are destroyed and their pointers nulled. After that, query 2 reports that no
    // version list exists.
    ListCtrlDestroy(plistPageUpPageDown);
    ListCtrlDestroy(plistMainToolbar);
    ListCtrlDestroy(plistSelectCarSystem);
    ListCtrlDestroy(plistCarType);
    ListCtrlDestroy(plistUpDownOK);
    plistPageUpPageDown = plistMainToolbar = plistSelectCarSystem = plistCarType = plistUpDownOK = nullptr;
    FreeCarTypeDescription();
    ClearDiagnosicVersion();
    DelPathFreeMemory(pszCarSystemPath);
    DelPathFreeMemory(pszCarTypePath);
    iCurrentShowFirstPageIconPosition = 0;
    iSelectedItem = -1;
    eSelectCar = 0;
    // Clearing the handle lets CreateSelectCarWnd build a fresh window and stops AddCarSystemPath
    // from posting to a closed one.
    g_hWndSelectCar = 0;
    DestroyMainWindow(hWnd);
    // Repaints the main window so the area this window covered is redrawn.
    if (g_hWndMain != 0)
        InvalidateRect(g_hWndMain, nullptr, TRUE);
}

static void PaintMakeGrid(HDC hdc)
{
    ListCtrlDraw(hdc, plistSelectCarSystem);

    for (int k = 0; k < SELECTCAR_PAGE_ICONS; ++k) {
        // The table is packed from index 0, so the first empty cell means every later cell on the
        // page is empty as well.
        if (!CellHoldsMake(k))
            break;
        RECT rc = SelectCarCellRect(k);
        std::string icon = std::string(pszCarSystemPath[iCurrentShowFirstPageIconPosition + k]) + "/" SELECTCAR_ICON_FILE;
        BITMAP bmp{};
        // A make whose icon fails to load still gets its cell and can still be selected; only the
        // picture is missing.
        if (LoadBitmap(hdc, &bmp, icon.c_str()) == ERR_BMP_OK) {
            int x = rc.left + (RECTW(rc) - bmp.bmWidth) / 2;
            int y = rc.top + (RECTH(rc) - bmp.bmHeight) / 2;
            FillBoxWithBitmap(hdc, x, y, 0, 0, &bmp);
            UnloadBitmap(&bmp);
        }
        if (k == iSelectedItem) {
            // Marks the selected cell by flipping the low 16 bits of each pixel value inside its
            // rect.
            for (int y = rc.top; y < rc.bottom; ++y)
                for (int x = rc.left; x < rc.right; ++x)
                    SetPixel(hdc, x, y, GetPixel(hdc, x, y) ^ 0xFFFF);
        }
    }

    double W = s_rcGrid.right - s_rcGrid.left;
    double H = s_rcGrid.bottom - s_rcGrid.top - s_iGridTitleHeight;
    gal_pixel oldPen = SetPenColor(hdc, PIXEL_black);
    // Two horizontal and two vertical lines at one and two thirds of the cell area split it into
    // the 3 by 3 grid of SelectCarCellRect.
    for (int k = 1; k <= 2; ++k) {
        int y = (int)(s_rcGrid.top + s_iGridTitleHeight + k * H / 3);
        MoveTo(hdc, s_rcGrid.left, y);
        LineTo(hdc, s_rcGrid.right, y);
        int x = (int)(s_rcGrid.left + k * W / 3);
        MoveTo(hdc, x, s_rcGrid.top + s_iGridTitleHeight);
        LineTo(hdc, x, s_rcGrid.bottom);
    }
    SetPenColor(hdc, oldPen);

    ListCtrlDraw(hdc, plistPageUpPageDown);
    ListCtrlDraw(hdc, plistMainToolbar);
}

static void OnPaint(HWND hWnd)
{
    HDC hdc = BeginPaint(hWnd);
    RECT rc;
    GetClientRect(hWnd, &rc);
    // Drawing goes to an off-screen DC the size of the client area and is copied over afterward.
    // If that DC cannot be made, drawing goes straight to the screen DC.
    HDC hMem = CreateCompatibleDCEx(hdc, RECTW(rc), RECTH(rc));
    HDC hDraw = hMem != HDC_INVALID ? hMem : hdc;
    SetBrushColor(hDraw, PIXEL_lightwhite);
    FillBox(hDraw, 0, 0, RECTW(rc), RECTH(rc));
    if (eSelectCar == 0)
        PaintMakeGrid(hDraw);
    else
        PaintCarTypeMode(hDraw);
    if (hMem != HDC_INVALID) {
        BitBlt(hMem, 0, 0, 0, 0, hdc, 0, 0, 0);
        DeleteCompatibleDC(hMem);
    }
    EndPaint(hWnd, hdc);
}

// A make is chosen: count it in SORT.INI and show its versions.
static void ChooseMake(HWND hWnd, int k)
{
    const char *pPath = pszCarSystemPath[iCurrentShowFirstPageIconPosition + k];
    // The count key is the text after the first '/' in the stored path, which is the key SortDir
    // looks up only when the vehicles directory is a single path part.
    const char *pSlash = strchr(pPath, '/');
    const char *pName = pSlash != nullptr ? pSlash + 1 : pPath;
    int iCount = GetPrivateProFileInt(SELECTCAR_SORT_SECTION, pName, 0, SELECTCAR_SORT_FILE);
    // A failed write only logs a message; the version list still opens.
    if (SetPrivateProFileInt(SELECTCAR_SORT_SECTION, pName, iCount + 1, SELECTCAR_SORT_FILE) < 0)
        printf("SelectCar: cannot write %s\n", SELECTCAR_SORT_FILE);
    // Fills plistCarType and pszCarTypePath with the versions of this make.
    UpdataCarTypeList(plistCarType, pPath, pszCarTypePath);
    FreeCarTypeDescription();
    eSelectCar = 1;
    // Refreshes the Up/Down/OK states for the new list before the first paint in mode 1.
    OnPreDrawUpDownOK(plistUpDownOK);
    InvalidateRect(hWnd, nullptr, FALSE);
}

static void OnPenDown(HWND hWnd, LPARAM lParam)
{
    if (eSelectCar == 0) {
        int x = LOSWORD(lParam), y = HISWORD(lParam);
        ScreenToClient(hWnd, &x, &y);
        int iHit = -1;
        // Only a filled cell can be hit. A press outside every filled cell leaves iSelectedItem at
        // -1 and clears any previous highlight.
        for (int k = 0; k < SELECTCAR_PAGE_ICONS; ++k) {
            RECT rc = SelectCarCellHitRect(k);
            if (PtInRect(&rc, x, y) && CellHoldsMake(k)) {
                iHit = k;
                break;
            }
        }
        iSelectedItem = iHit;
        InvalidateRect(hWnd, nullptr, FALSE);
        if (iHit >= 0)
            ListCtrlBodyDownVoice();
        // The bars get the press too, so a press on a bar also clears the grid highlight.
        OnLButtonDown(lParam, plistPageUpPageDown);
        OnLButtonDown(lParam, plistMainToolbar);
    } else {
        OnLButtonDown(lParam, plistCarType);
        OnLButtonDown(lParam, plistUpDownOK);
        OnLButtonDown(lParam, plistMainToolbar);
    }
}

static void OnPenUp(HWND hWnd, LPARAM lParam)
{
    if (eSelectCar == 0) {
        int x = LOSWORD(lParam), y = HISWORD(lParam);
        ScreenToClient(hWnd, &x, &y);
        // A make is chosen only when the pen lifts inside the same filled cell it went down in.
        // Lifting over another filled cell clears the highlight; lifting outside every cell leaves
        // it.
        for (int k = 0; k < SELECTCAR_PAGE_ICONS; ++k) {
            if (!CellHoldsMake(k))
                continue;
            RECT rc = SelectCarCellRect(k);
            if (!PtInRect(&rc, x, y))
                continue;
            if (k == iSelectedItem) {
                ChooseMake(hWnd, k);
                break;
            }
            iSelectedItem = -1;
        }
        InvalidateRect(hWnd, nullptr, FALSE);
        OnLButtonUp(lParam, plistPageUpPageDown);
        OnLButtonUp(lParam, plistMainToolbar);
    } else {
        OnLButtonUp(lParam, plistCarType);
        OnLButtonUp(lParam, plistUpDownOK);
        OnLButtonUp(lParam, plistMainToolbar);
    }
}

static void OnPageCommand(HWND hWnd, int iCode)
{
    if (iCode == 6) {
        // Page up moves back one page and clamps at 0. Page down moves only if the next page
        // starts at a filled slot, so the view never lands on an empty page.
        iCurrentShowFirstPageIconPosition -= SELECTCAR_PAGE_ICONS;
        if (iCurrentShowFirstPageIconPosition < 0)
            iCurrentShowFirstPageIconPosition = 0;
    } else if (iCode == 7) {
        int iNext = iCurrentShowFirstPageIconPosition + SELECTCAR_PAGE_ICONS;
        if (iNext < SELECTCAR_MAX_PATHS && pszCarSystemPath[iNext] != nullptr)
            iCurrentShowFirstPageIconPosition = iNext;
    } else {
        return;
    }
    // Enable states are recomputed after every move: Up is off on the first page, and Down is off
    // when no make follows this page.
    ListCtrlEnableAllItem(plistPageUpPageDown);
    if (iCurrentShowFirstPageIconPosition == 0)
        ListCtrlDisableItem(plistPageUpPageDown, 0);
    int iNext = iCurrentShowFirstPageIconPosition + SELECTCAR_PAGE_ICONS;
    if (iNext >= SELECTCAR_MAX_PATHS || pszCarSystemPath[iNext] == nullptr)
        ListCtrlDisableItem(plistPageUpPageDown, 1);
    InvalidateRect(hWnd, nullptr, FALSE);
}

static void OnToolbarCommand(HWND hWnd, int iCode)
{
    switch (iCode) {
    case 0:
        // Never signal with pid 0 or below: that would reach a whole process group.
        if (iDiagnosticProcessID > 0)
            kill(iDiagnosticProcessID, SIGUSR1);
        break;
    case 1:
        // In the grid, Back closes the window. In the version list, it returns to the grid and
        // keeps the loaded versions.
        if (eSelectCar == 0) {
            PostMessage(hWnd, MSG_CLOSE, 0, 0);
        } else {
            eSelectCar = 0;
            InvalidateRect(hWnd, nullptr, FALSE);
        }
        break;
    case 4:
        CreateHelpWnd(hWnd, eSelectCar == 0 ? 97 : 96, nullptr);
        break;
    default:
        break;
    }
}

int SelectCarWndProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MSG_CREATE:
        OnCreate(hWnd);
        return 0;
    case MSG_PAINT:
        OnPaint(hWnd);
        return 0;
    case MSG_LBUTTONDOWN:
        OnPenDown(hWnd, lParam);
        return 0;
    case MSG_LBUTTONUP:
        OnPenUp(hWnd, lParam);
        return 0;
    case MSG_COMMAND:
        switch ((int)wParam) {
        case SELECTCAR_CMD_VERSION_BAR:
            // Codes 6 and 7 become directions 0 and 1 for the version list. Paging happens only
            // when the list allows it, and the bar states are refreshed afterward.
            if (lParam == 6 || lParam == 7) {
                int iDirection = (int)lParam - 6;
                if (ListCtrlIsEnablePageUpDown(plistCarType, iDirection)) {
                    ListCtrlPageUpDown(plistCarType, iDirection);
                    OnPreDrawUpDownOK(plistUpDownOK);
                    InvalidateRect(hWnd, nullptr, FALSE);
                }
            } else if (lParam == 8) {
                StartSelectedCarType(hWnd);
            }
            break;
        case SELECTCAR_CMD_TOOLBAR:
            OnToolbarCommand(hWnd, (int)lParam);
            break;
        case SELECTCAR_CMD_VERSION_TAP:
            OnSelectCarTypeItem(hWnd, (int)lParam);
            break;
        case SELECTCAR_CMD_PAGE:
            OnPageCommand(hWnd, (int)lParam);
            break;
        default:
            break;
        }
        return 0;
    case MSG_SELECTCAR_QUERY:
        switch ((int)wParam) {
        case 1:
            // Code 1 asks whether the version list is showing; code 3 returns the highlighted grid
            // cell, or -1.
            return eSelectCar == 1 ? 1 : 0;
        case 2:
            // A list pointer does not fit the int result: the answer only
            // says whether the version list exists (SelectCarTypeList gives it).
            return plistCarType != nullptr ? 1 : 0;
        case 3:
            return iSelectedItem;
        default:
            return 0;
        }
    case MSG_CLOSE:
        OnClose(hWnd);
        return 0;
    default:
        break;
    }
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

void InitSelectCarWndCreateInfo(PMAINWINCREATE pCreateInfo, HWND hHosting)
{
    // The window is 240 by 300, which is enough to hold the toolbar rect that ends at row 299.
    pCreateInfo->dwStyle = WS_NONE;
    pCreateInfo->dwExStyle = WS_EX_NONE;
    pCreateInfo->spCaption = "asdfas";
    pCreateInfo->hHosting = hHosting;
    pCreateInfo->MainWindowProc = SelectCarWndProc;
    pCreateInfo->lx = 0;
    pCreateInfo->ty = 0;
    pCreateInfo->rx = 240;
    pCreateInfo->by = 300;
    pCreateInfo->iBkColor = PIXEL_lightwhite;
    pCreateInfo->dwAddData = 0;
}

void CreateSelectCarWnd(HWND hHosting)
{
    // One selection window at a time: a second start shows the open one
    // instead of building a second set of lists over the module state.
    if (g_hWndSelectCar != 0 && IsWindow(g_hWndSelectCar)) {
        ShowWindow(g_hWndSelectCar, SW_SHOWNORMAL);
        return;
    }
    MAINWINCREATE ci{};
    InitSelectCarWndCreateInfo(&ci, hHosting);
    HWND hWnd = CreateMainWindow(&ci);
    if (hWnd == HWND_INVALID) {
        printf("SelectCar: cannot create the window\n");
        return;
    }
    // OnCreate has already set this during CreateMainWindow; setting it again keeps the handle
    // correct once creation has succeeded.
    g_hWndSelectCar = hWnd;
    ShowWindow(hWnd, SW_SHOWNORMAL);
}
