// The second mode of the vehicle selection window: the list of a make's
// diagnostic software versions, the description box and the start of the
// chosen version.
#include <ctype.h>
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "box/Download.h"
#include "resources/Language.h"
#include "screens/Show.h"
#include "shell/MultiProcess.h"
#include "vehicles/SelectCar.h"

// Owned elsewhere; PaintCarTypeMode draws both, and OnPreDrawUpDownOK sets the bar's enable states
// from the version list.
ListCtrl *plistCarType = nullptr;
ListCtrl *plistUpDownOK = nullptr;
// Entry i is the heap path of list item i, handed over by AddVersionsToList; any older entry is
// freed before it is replaced.
char *pszCarTypePath[SELECTCAR_MAX_PATHS] = {};
// Heap copies of up to five lines read by OnSelectCarTypeItem; painting stops at the first null
// entry.
char *pCarTypeE[SELECTCAR_DESC_LINES] = {};

#define DESCRIPTION_LINE_SIZE 4096

// Description box between the version list and the page/OK bar.
static const RECT s_rcDescription = {0, 148, 239, 224};

// Versions found while a list is filled, in list order.
struct VersionRecord {
    // Cut to 99 bytes by snprintf.
    char szTitle[SELECTCAR_TITLE_SIZE];
    // Heap copy owned by the record until AddVersionsToList moves it into a path table and nulls
    // it here.
    char *pPath;
};
// Kept in descending order of upper-cased path; only the first s_iVersionNum records are valid.
static VersionRecord s_Versions[SELECTCAR_MAX_PATHS];
static int s_iVersionNum = 0;

ListCtrl *SelectCarTypeList(void)
{
    return plistCarType;
}

static std::string Upper(const char *p)
{
    std::string s(p);
    for (char &c : s)
        c = (char)toupper((unsigned char)c);
    return s;
}

// Only the paths are heap memory; the titles live inside the records.
void ClearDiagnosicVersion(void)
{
    for (int i = 0; i < s_iVersionNum; ++i) {
        free(s_Versions[i].pPath);
        s_Versions[i].pPath = nullptr;
    }
    s_iVersionNum = 0;
}

int SaveDiagnosicVersion(const char *pTitle, const char *pPath)
{
    if (pTitle == nullptr || pPath == nullptr)
        return 1;
    // Checked before strdup, so a full table costs no allocation.
    if (s_iVersionNum >= SELECTCAR_MAX_PATHS)
        return -1;
    char *pCopy = strdup(pPath);
    if (pCopy == nullptr)
        return -1;
    // Insertion goes before the first record whose key is smaller, which keeps the order
    // descending and puts an equal key after the existing ones. Example: with "A/V2" and "A/V1"
    // stored, "A/V15" is not smaller than "A/V2" but "A/V1" is a prefix of it, so it lands at
    // index 1.
    std::string key = Upper(pPath);
    int iAt = s_iVersionNum;
    for (int i = 0; i < s_iVersionNum; ++i) {
        if (strcmp(Upper(s_Versions[i].pPath).c_str(), key.c_str()) < 0) {
            iAt = i;
            break;
        }
    }
    // Shifting into index s_iVersionNum is in range because the count is below SELECTCAR_MAX_PATHS
    // here.
    for (int i = s_iVersionNum; i > iAt; --i)
        s_Versions[i] = s_Versions[i - 1];
    snprintf(s_Versions[iAt].szTitle, sizeof s_Versions[iAt].szTitle, "%s", pTitle);
    s_Versions[iAt].pPath = pCopy;
    ++s_iVersionNum;
    return 0;
}

// Adds the records to the list and hands their paths over to the table.
static void AddVersionsToList(ListCtrl *pList, char *pszTable[SELECTCAR_MAX_PATHS])
{
    // Table entries at or past s_iVersionNum are left as they were.
    for (int i = 0; i < s_iVersionNum; ++i) {
        ListCtrlAddItem(pList, s_Versions[i].szTitle);
        free(pszTable[i]);
        pszTable[i] = s_Versions[i].pPath;
        s_Versions[i].pPath = nullptr;
    }
    s_iVersionNum = 0;
}

void AddDiagnosicVersionToListCtrl(ListCtrl *pList)
{
    AddVersionsToList(pList, pszCarTypePath);
}

// The title of a version: the first line of its marker file, line ends
// turned into spaces and the final line feed dropped; an empty line gives
// one space.  False when the file holds no line.
static bool ReadVersionTitle(FILE *pFile, char szTitle[SELECTCAR_TITLE_SIZE])
{
    // A first line longer than 99 bytes is cut, and no line feed is stripped from it. A "\r\n"
    // line becomes "\r" and then " ".
    if (fgets(szTitle, SELECTCAR_TITLE_SIZE, pFile) == nullptr)
        return false;
    size_t len = strlen(szTitle);
    if (len > 0 && szTitle[len - 1] == '\n')
        szTitle[--len] = '\0';
    for (size_t i = 0; i < len; ++i)
        if (szTitle[i] == '\r' || szTitle[i] == '\n')
            szTitle[i] = ' ';
    if (len == 0)
        strcpy(szTitle, " ");
    return true;
}

int UpdataCarTypeList(ListCtrl *pList, const char *pCarPath, char *pszTable[SELECTCAR_MAX_PATHS])
{
    if (pCarPath == nullptr)
        return -1;
    // The make name is the text after the last slash, so "VEHICLES/X" gives "X".
    const char *pSlash = strrchr(pCarPath, '/');
    snprintf(g_szVehiclesSystem, sizeof g_szVehiclesSystem, "%s", pSlash != nullptr ? pSlash + 1 : pCarPath);

    // The table, list and records are emptied first, so table index i matches the new list item i.
    DelPathFreeMemory(pszTable);
    ListCtrlDeleteAllItem(pList);
    ClearDiagnosicVersion();

    DIR *pDir = opendir(pCarPath);
    if (pDir == nullptr) {
        printf("SelectCar: cannot open %s\n", pCarPath);
        ListCtrlAddItem(pList, " ");
        return -1;
    }
    int iCount = 0;
    struct dirent *pEntry;
    // Names starting with '.' are skipped, and so are entries that are not directories or have no
    // FileName[FN_INI] file. The loop ends after SELECTCAR_MAX_PATHS saved versions.
    while (iCount < SELECTCAR_MAX_PATHS && (pEntry = readdir(pDir)) != nullptr) {
        if (pEntry->d_name[0] == '.')
            continue;
        std::string version = std::string(pCarPath) + "/" + pEntry->d_name;
        struct stat st;
        if (stat(version.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        FILE *pFile = fopen((version + "/" + FileName[FN_INI]).c_str(), "r");
        if (pFile == nullptr)
            continue;
        char szTitle[SELECTCAR_TITLE_SIZE];
        // An empty marker file or a failed save adds nothing to the count.
        if (ReadVersionTitle(pFile, szTitle) && SaveDiagnosicVersion(szTitle, version.c_str()) == 0)
            ++iCount;
        fclose(pFile);
    }
    closedir(pDir);
    AddVersionsToList(pList, pszTable);
    return iCount;
}

void FreeCarTypeDescription(void)
{
    for (int i = 0; i < SELECTCAR_DESC_LINES; ++i) {
        free(pCarTypeE[i]);
        pCarTypeE[i] = nullptr;
    }
}

// A description line without its line end and trailing spaces; a line of
// spaces keeps one.
static void TrimDescriptionLine(char *p)
{
    // Line ends go first, then trailing spaces down to one character. "   \r\n" becomes " ", while
    // "\n" becomes "".
    size_t len = strlen(p);
    while (len > 0 && (p[len - 1] == '\n' || p[len - 1] == '\r'))
        p[--len] = '\0';
    while (len > 1 && p[len - 1] == ' ')
        p[--len] = '\0';
}

void OnSelectCarTypeItem(HWND hWnd, int iItem)
{
    if (iItem < 0 || iItem >= SELECTCAR_MAX_PATHS || pszCarTypePath[iItem] == nullptr)
        return;
    const char *pPath = pszCarTypePath[iItem];
    const char *pSlash = strrchr(pPath, '/');
    const char *pName = pSlash != nullptr ? pSlash + 1 : pPath;
    // The name is a letter and the version number ("V12.10").
    g_fVehiclesVersion = strlen(pName) >= 2 ? (float)strtod(pName + 1, nullptr) : 0.0f;

    FILE *pFile = fopen((std::string(pPath) + "/" + FileName[FN_INI]).c_str(), "r");
    if (pFile == nullptr)
        return;
    // Freed only once the file is open, so a missing file keeps the previous description.
    FreeCarTypeDescription();
    char *pLine = (char *)malloc(DESCRIPTION_LINE_SIZE);
    // The first read skips the title line. A line longer than 4095 bytes is split over several
    // reads, each taking a description slot.
    if (pLine != nullptr && fgets(pLine, DESCRIPTION_LINE_SIZE, pFile) != nullptr) {
        for (int i = 0; i < SELECTCAR_DESC_LINES; ++i) {
            if (fgets(pLine, DESCRIPTION_LINE_SIZE, pFile) == nullptr)
                break;
            TrimDescriptionLine(pLine);
            pCarTypeE[i] = strdup(pLine);
            if (pCarTypeE[i] == nullptr)
                break;
        }
    }
    free(pLine);
    fclose(pFile);
    // The tap may have changed the selection, which decides whether OK is enabled.
    OnPreDrawUpDownOK(plistUpDownOK);
    if (hWnd != 0)
        InvalidateRect(hWnd, nullptr, FALSE);
}

void StartSelectedCarType(HWND hWnd)
{
    // Uses the list's selected item, which need not be the item last tapped.
    int iItem = ListCtrlGetSelectedItem(plistCarType);
    if (iItem < 0 || iItem >= SELECTCAR_MAX_PATHS || pszCarTypePath[iItem] == nullptr)
        return;
    char szCwd[SELECTCAR_PATH_SIZE];
    // getcwd fails when the working directory does not fit 100 bytes.
    if (getcwd(szCwd, sizeof szCwd) == nullptr) {
        printf("SelectCar: working directory longer than %d bytes\n", SELECTCAR_PATH_SIZE - 1);
        return;
    }
    char szPath[SELECTCAR_PATH_SIZE];
    int n = snprintf(szPath, sizeof szPath, "%s/%s", szCwd, pszCarTypePath[iItem]);
    if (n < 0 || n >= (int)sizeof szPath) {
        printf("SelectCar: version path longer than %d bytes\n", SELECTCAR_PATH_SIZE - 1);
        return;
    }
    // Each step must succeed in order: file names for the path, then the download dialog returning
    // 1, then the program start. A nonzero start result opens the show window.
    InitFileName(szPath);
    if (CreateDownloadDialog(hWnd, szPath) != 1)
        return;
    if (RunDiagnoseProgram(szPath) != 0)
        CreateShowWnd(hWnd);
}

void PaintCarTypeMode(HDC hdc)
{
    // The brush stays light white, so the description box below is filled with it too.
    SetBrushColor(hdc, PIXEL_lightwhite);
    FillBox(hdc, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);

    const RECT &rc = s_rcDescription;
    FillBox(hdc, rc.left, rc.top, rc.right - rc.left + 1, rc.bottom - rc.top + 1);
    gal_pixel oldPen = SetPenColor(hdc, PIXEL_black);
    Rectangle(hdc, rc.left, rc.top, rc.right, rc.bottom);
    // Dashes 3 px long every 6 px, 2 px inside the top and bottom edges.
    for (int y : {rc.top + 2, rc.bottom - 2}) {
        for (int x = rc.left; x <= rc.right; x += 6) {
            MoveTo(hdc, x, y);
            LineTo(hdc, x + 2 < rc.right ? x + 2 : rc.right, y);
        }
    }
    SetPenColor(hdc, oldPen);

    RECT rcText = {rc.left + 3, rc.top + 2, rc.right - 3, rc.bottom - 2};
    int h = rcText.bottom - rcText.top;
    gal_pixel oldText = SetTextColor(hdc, PIXEL_black);
    int oldMode = SetBkMode(hdc, BM_TRANSPARENT);
    for (int i = 0; i < SELECTCAR_DESC_LINES && pCarTypeE[i] != nullptr; ++i) {
        RECT rcRow = rcText;
        // With h = 72, the five rows start at 150, 164, 178, 193 and 207, each 14 px high.
        rcRow.top = (int)(rcText.top + i * (double)h / 5);
        rcRow.bottom = rcRow.top + h / 5;
        DrawTextEx(hdc, pCarTypeE[i], -1, &rcRow, 0, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    }
    SetBkMode(hdc, oldMode);
    SetTextColor(hdc, oldText);

    ListCtrlDraw(hdc, plistCarType);
    ListCtrlDraw(hdc, plistUpDownOK);
    ListCtrlDraw(hdc, plistMainToolbar);
}

void OnUpDownOK(int iItem)
{
    // Items 0, 1 and 2 become codes 6, 7 and 8 of the version bar group, so the window procedure
    // handles them with the other commands.
    if (iItem < 0 || iItem > 2 || g_hWndSelectCar == 0)
        return;
    PostMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_VERSION_BAR, 6 + iItem);
}

void OnPreDrawUpDownOK(ListCtrl *pList)
{
    if (pList == nullptr)
        return;
    ListCtrl *pTypes = SelectCarTypeList();
    // Each item is enabled first, so a state set on an earlier draw never sticks.
    ListCtrlEnableAllItem(pList);
    if (!ListCtrlIsEnablePageUpDown(pTypes, 0))
        ListCtrlDisableItem(pList, 0);
    if (!ListCtrlIsEnablePageUpDown(pTypes, 1))
        ListCtrlDisableItem(pList, 1);
    if (ListCtrlGetSelectedItem(pTypes) == -1)
        ListCtrlDisableItem(pList, 2);
}

void OnSelectCarType(int iItem)
{
    // The item index is posted unchecked as lParam; OnSelectCarTypeItem bounds-checks it.
    if (g_hWndSelectCar != 0)
        PostMessage(g_hWndSelectCar, MSG_COMMAND, SELECTCAR_CMD_VERSION_TAP, iItem);
}
