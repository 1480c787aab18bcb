// The picture viewer: pages of the make's picture library drawn over the
// show window, with blinking flash points that link to further pages.
#include "info/ShowPicture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "info/Help.h"
#include "resources/Language.h"
#include "resources/SearchID.h"
#include "shell/MultiProcess.h"
#include "widgets/SharedFonts.h"

const RECT PICTURE_RC_BODY = {0, 0, 239, 258};
const RECT PICTURE_RC_BUTTON = {0, 261, 239, 299};
// The picture area begins at row 24, the same as TITLE_BAR_HEIGHT, so a flash point's bitmap y
// plus 24 is its row in the window; x needs no offset because the area's left edge is 0.
const RECT PICTURE_RC_PICTURE = {0, 24, 239, 189};
const RECT PICTURE_RC_INFO = {0, 189, 239, 258};

int g_iShowPicture = 0;

// The page shared by LoadPicture, the drawing code and the tap handlers; OnCreateShowPicture
// resets it to all zeros before each new first page.
static ShowPictureRecord s_ShowPicture = {};
// Stack of the IDs of the pages followed: index 0 is the page the packet opened, and
// s_iCurrentPictureLevel indexes the one shown; BACK steps down and reloads, and a flash point
// writes the next slot.
static unsigned int s_uiPictureID[PICTURE_MAX_LEVELS] = {};
static short s_iCurrentPictureLevel = 0;
static ListCtrl *s_pPictureBodyData = nullptr;
static ListCtrl *s_pPictureButtonData = nullptr;
// Blink phase, flipped at the start of every DrawPicture, so each timer repaint swaps the outer
// and middle colours of the marks; it is set to 1 on opening, so the first paint draws with phase
// 0.
static int bFlashBlack = 1;
// The window the page is drawn in (the show window); 0 while none.
static HWND s_hPictureWnd = 0;
// Counts the pages opened and closed: a tap whose handling opened or closed
// a page does not go on testing the flash points of the page it started on.
static unsigned s_uPageSerial = 0;

// Taps being handled (HELP runs the help window's message loop inside one),
// and lists destroyed meanwhile, freed once the taps are done.
static int s_iTapDepth = 0;
// DestroyList parks lists here while s_iTapDepth is above 0, so a list's OnLButtonDown or
// OnLButtonUp call, which may run the help loop, returns before that list is freed.
static std::vector<ListCtrl *> s_DeadLists;

static const char DEFAULT_TITLE[] = "title";
static const char NOT_FOUND_FILE[] = "Not found file:%s";
static const int TITLE_BAR_HEIGHT = 24;
// A tap hits a mark when both x and y are within 6 pixels of its centre, bounds included.
static const int TAP_HALF_SIZE = 6;
// Clamp for flash-point coordinates so a large library number still fits the signed 16-bit range.
static const int MAX_COORDINATE = 32767;
// Four concentric square outlines; half-sizes 3 and 6 take the outer colour and 4 and 5 the middle
// one.
static const int MARK_HALF_SIZES[4] = {3, 4, 5, 6};  // innermost first
static const int INFO_MARGIN = 3;

// ---------------------------------------------------------------- numbers
static bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Value of a hexadecimal digit, -1 for any other byte.
static int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Example: "ab0x1F,7" skips "ab", sees "0x", reads 1F as 31 and stops at ','. Only decimal digits
// end the skip, so "ID A5" reads 5. "0xG" gives 0 but still moves *ppText past "0x".
unsigned int GetIntegerFromString(const char **ppText)
{
    if (ppText == nullptr || *ppText == nullptr)
        return 0;
    const char *p = *ppText;
    while (*p != '\0' && !IsDecimalDigit(*p))
        ++p;
    if (*p == '\0')
        return 0;
    unsigned int uiBase = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        uiBase = 16;
        p += 2;
    }
    unsigned int uiValue = 0;
    for (int d = HexDigitValue(*p); d >= 0; d = HexDigitValue(*++p))
        uiValue = uiValue * uiBase + static_cast<unsigned int>(d);
    *ppText = p;
    return uiValue;
}

// A number at *ppText, if there is one.
static bool ReadNumber(const char **ppText, unsigned int *pValue)
{
    // Success is judged by whether the pointer moved, because 0 is a valid value: "0" moves it and
    // counts as a number.
    const char *pBefore = *ppText;
    *pValue = GetIntegerFromString(ppText);
    return *ppText != pBefore;
}

// ---------------------------------------------------------------- records
static bool IsNameStart(char c)
{
    // Digits may start a name, but '.' may only follow, so the skip before the name passes over
    // spaces, quotes and dots.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDecimalDigit(c) || c == '_';
}

static bool IsNameChar(char c)
{
    return IsNameStart(c) || c == '.';
}

// Example: "a,b, pic.bmp 12 0x20", a zero byte, then "2 5 6" gives the name "pic.bmp", info ID 12,
// title ID 32, and flash-point IDs 5 and 6.
int ParsePictureRecord(const char *pText, int iLength, PictureRecord *pRecord)
{
    if (pRecord == nullptr)
        return -1;
    *pRecord = PictureRecord();
    // The record is reset before the text is checked, so a caller sees defaults even when -1 is
    // returned.
    if (pText == nullptr || iLength < 0)
        return -1;
    // The two texts, each terminated here whatever the record holds.
    const char *pEnd = pText + iLength;
    // The search is bounded by iLength, so the record needs no terminator; without a zero byte,
    // the whole range is the first text and the second is empty.
    const char *pZero = static_cast<const char *>(memchr(pText, '\0', static_cast<size_t>(iLength)));
    const std::string first(pText, pZero != nullptr ? pZero : pEnd);
    std::string second;
    if (pZero != nullptr) {
        const char *pSecond = pZero + 1;
        const char *pSecondEnd = static_cast<const char *>(memchr(pSecond, '\0', static_cast<size_t>(pEnd - pSecond)));
        second.assign(pSecond, pSecondEnd != nullptr ? pSecondEnd : pEnd);
    }

    // Two leading fields, each ended by ",", then the bitmap name.
    size_t iAt = first.find(',');
    // With fewer than two commas, the bitmap name and both text IDs stay at their defaults.
    if (iAt != std::string::npos)
        iAt = first.find(',', iAt + 1);
    if (iAt != std::string::npos) {
        ++iAt;
        while (iAt < first.size() && !IsNameStart(first[iAt]))
            ++iAt;
        const size_t iName = iAt;
        while (iAt < first.size() && IsNameChar(first[iAt]))
            ++iAt;
        pRecord->strBitmapName = first.substr(iName, iAt - iName);
        // Anything after the name, even a single space, sets bTextFollows; LoadPicture then shows
        // the no-information text when no info ID is read.
        if (iAt < first.size()) {
            pRecord->bTextFollows = 1;
            const char *p = first.c_str() + iAt;
            // The first number after the name is the info ID and the second the title ID, so with
            // one number there is no title ID.
            pRecord->bHasInfoID = ReadNumber(&p, &pRecord->uiInfoID) ? 1 : 0;
            pRecord->bHasTitleID = ReadNumber(&p, &pRecord->uiTitleID) ? 1 : 0;
        }
    }

    // The flash points: a count and that many IDs; the page keeps at most
    // PICTURE_MAX_FLASH_POINTS, and a count beyond the IDs given is cut.
    const char *p = second.c_str();
    unsigned int uiCount = 0;
    // iFlashPointNum counts only the IDs actually read: "3 7" keeps one, and "12 ..." keeps at
    // most 10.
    if (ReadNumber(&p, &uiCount)) {
        const unsigned int uiKeep = std::min<unsigned int>(uiCount, PICTURE_MAX_FLASH_POINTS);
        for (unsigned int i = 0; i < uiKeep; ++i) {
            if (!ReadNumber(&p, &pRecord->uiFlashPointID[i]))
                break;
            pRecord->iFlashPointNum = static_cast<int>(i) + 1;
        }
    }
    return 0;
}

int ParseFlashPointRecord(const char *pText, int iLength, int *pX, int *pY)
{
    if (pText == nullptr || iLength < 0 || pX == nullptr || pY == nullptr)
        return -1;
    // strnlen stops at the first zero byte, so only the record's first text is read; "x=300
    // y=40000" gives 300 and 32767.
    const std::string text(pText, strnlen(pText, static_cast<size_t>(iLength)));
    const char *p = text.c_str();
    unsigned int uiX = 0, uiY = 0;
    if (!ReadNumber(&p, &uiX) || !ReadNumber(&p, &uiY))
        return -1;
    *pX = static_cast<int>(std::min<unsigned int>(uiX, MAX_COORDINATE));
    *pY = static_cast<int>(std::min<unsigned int>(uiY, MAX_COORDINATE));
    return 0;
}

// ---------------------------------------------------------------- loading
// The text of an ID in the make's general text library; empty when missing.
static std::string TextOfID(unsigned int uiID, int iSize)
{
    // One extra zeroed byte keeps the text terminated even when the library fills all iSize bytes.
    std::vector<char> buffer(static_cast<size_t>(iSize) + 1, '\0');
    const int n = GetTextFromTextLib(uiID, buffer.data(), iSize);
    if (n <= 0)
        return std::string();
    // The length is clamped to iSize and cut at the first zero byte, so a returned count larger
    // than the buffer is not trusted.
    return std::string(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(std::min(n, iSize))));
}

static void CopyBounded(char *pDest, size_t iSize, const std::string &text)
{
    // snprintf cuts text that does not fit and always terminates it, given a nonzero size.
    snprintf(pDest, iSize, "%s", text.c_str());
}

// The record of an ID in an open library; empty when it is not there.
static std::string RecordOf(unsigned int uiID, FileIssue *pLib)
{
    unsigned char id[4];
    SearchIdMakeId(uiID, id);
    std::vector<char> buffer(PICTURE_RECORD_SIZE + 1, '\0');
    const int n = IdSearch(id, buffer.data(), PICTURE_RECORD_SIZE, pLib);
    if (n <= 0)
        return std::string();
    // The zero bytes inside the record are kept, because ParsePictureRecord needs both of its
    // texts.
    return std::string(buffer.data(), static_cast<size_t>(std::min(n, PICTURE_RECORD_SIZE)));
}

// On either failure, s_ShowPicture and the title are left as they were; after
// OnCreateShowPicture's reset, this means an empty page.
int LoadPicture(unsigned int uiPictureID)
{
    FileIssue *pLib = SearchIdOpenFile(FileName[FN_PICTURE]);
    if (pLib == nullptr) {
        printf("picture: library %s cannot be opened\n", FileName[FN_PICTURE]);
        return -1;
    }
    const std::string record = RecordOf(uiPictureID, pLib);
    if (record.empty()) {
        printf("picture: ID %08X not found\n", uiPictureID);
        SearchIdCloseFile(pLib);
        return -1;
    }
    PictureRecord fields;
    // The result is not checked: with non-null arguments, the parser always returns 0.
    ParsePictureRecord(record.data(), static_cast<int>(record.size()), &fields);

    // The bitmap: a path that does not fit is kept cut but never opened.
    const std::string path = std::string(FileName[FN_BMP]) + fields.strBitmapName;
    CopyBounded(s_ShowPicture.szBmpPath, sizeof s_ShowPicture.szBmpPath, path);
    // A path of 128 or more characters was cut by snprintf to 127; the flag stops drawing from
    // loading the cut name.
    s_ShowPicture.bPathTooLong = path.size() >= sizeof s_ShowPicture.szBmpPath ? 1 : 0;

    const int iLanguage = GetLanguage();
    // Without bTextFollows, szInformation keeps whatever text it already holds.
    if (fields.bTextFollows) {
        std::string info;
        if (fields.bHasInfoID)
            info = TextOfID(fields.uiInfoID, PICTURE_INFO_SIZE - 1);
        if (info.empty())
            info = ShowText[ST_NO_INFORMATION][iLanguage];
        CopyBounded(s_ShowPicture.szInformation, sizeof s_ShowPicture.szInformation, info);
    }
    std::string title;
    if (fields.bHasTitleID)
        title = TextOfID(fields.uiTitleID, PICTURE_TITLE_SIZE - 1);
    if (title.empty())
        title = ShowText[ST_DIAG_SOCKET_LOCATION][iLanguage];
    ListCtrlSetTitle(s_pPictureBodyData, title.c_str());

    s_ShowPicture.iFlashPointNum = fields.iFlashPointNum;
    for (int i = 0; i < fields.iFlashPointNum; ++i) {
        s_ShowPicture.uiFlashPointID[i] = fields.uiFlashPointID[i];
        // A missing point record leaves it at (-10, -10); its mark, centred at x -10, lies left of
        // the picture, so it is neither drawn nor tappable.
        POINT pt = {PICTURE_NO_POINT, PICTURE_NO_POINT};
        const std::string point = RecordOf(fields.uiFlashPointID[i], pLib);
        int x = 0, y = 0;
        if (!point.empty() && ParseFlashPointRecord(point.data(), static_cast<int>(point.size()), &x, &y) == 0) {
            // In Arabic, x is mirrored against the screen width.
            pt.x = iLanguage == LANG_AR ? SCREEN_WIDTH - x : x;
            pt.y = y;
        }
        s_ShowPicture.FlashPoint[i] = pt;
    }
    SearchIdCloseFile(pLib);
    return 0;
}

// ---------------------------------------------------------------- lists
static void DestroyList(ListCtrl **ppList)
{
    // Null lists are skipped, so it is safe to call twice; the pointer is cleared whether the list
    // is freed or only parked.
    if (*ppList == nullptr)
        return;
    if (s_iTapDepth > 0)
        s_DeadLists.push_back(*ppList);
    else
        ListCtrlDestroy(*ppList);
    *ppList = nullptr;
}

static void DestroyPictureLists(void)
{
    DestroyList(&s_pPictureBodyData);
    DestroyList(&s_pPictureButtonData);
}

static void FreeDeadLists(void)
{
    for (ListCtrl *p : s_DeadLists)
        ListCtrlDestroy(p);
    s_DeadLists.clear();
}

int OnCreateShowPicture(HWND hWnd, unsigned int uiPictureID)
{
    // Any earlier page's lists go first, so a repeated packet reopens the page; the serial bump
    // makes a tap in progress skip flash points.
    DestroyPictureLists();
    ++s_uPageSerial;
    s_hPictureWnd = hWnd;
    s_pPictureBodyData = ListCtrlCreate(hWnd, &PICTURE_RC_BODY, LCS_TITLED | LCS_DISPLAYONLY, 1, nullptr, nullptr);
    s_pPictureButtonData = ListCtrlCreate(hWnd, &PICTURE_RC_BUTTON, 0, 3, OnClickShowPictureToolbar, nullptr);
    // Either list may have been made, so both are released before failing.
    if (s_pPictureBodyData == nullptr || s_pPictureButtonData == nullptr) {
        DestroyPictureLists();
        g_iShowPicture = 0;
        return -1;
    }
    const int iLanguage = GetLanguage();
    ListCtrlSetFont(s_pPictureBodyData, pFontMenuTitle, nullptr);
    ListCtrlSetTitle(s_pPictureBodyData, DEFAULT_TITLE);
    // The body holds one empty item: it shows only the title, and DrawPicture draws the page over
    // it.
    ListCtrlAddItem(s_pPictureBodyData, "");
    ListCtrlSetFont(s_pPictureButtonData, nullptr, pFontButtonText);
    ListCtrlAddItem(s_pPictureButtonData, ShowText[ST_BACK][iLanguage]);
    ListCtrlAddItem(s_pPictureButtonData, ShowText[ST_OK][iLanguage]);
    // The order here fixes the bar indices 0, 1 and 2 that OnClickShowPictureToolbar adds to
    // PICTURE_CMD_BACK.
    ListCtrlAddItem(s_pPictureButtonData, ShowText[ST_HELP][iLanguage]);

    // A page of an ID that is not in the library is empty.
    s_ShowPicture = ShowPictureRecord{};
    bFlashBlack = 1;
    g_iShowPicture = 1;
    s_iCurrentPictureLevel = 0;
    std::fill(std::begin(s_uiPictureID), std::end(s_uiPictureID), 0u);
    s_uiPictureID[0] = uiPictureID;
    // A failed load leaves the page just reset: an empty path, no marks and no text.
    LoadPicture(uiPictureID);
    InvalidateRect(hWnd, nullptr, FALSE);
    SetTimer(hWnd, PICTURE_TIMER_ID, PICTURE_TIMER_PERIOD);
    return 0;
}

void OnShowPictureDestroy(void)
{
    // The timer is stopped before the window handle is cleared, because KillTimer needs it.
    if (s_hPictureWnd != 0)
        KillTimer(s_hPictureWnd, PICTURE_TIMER_ID);
    DestroyPictureLists();
    ++s_uPageSerial;
    g_iShowPicture = 0;
    s_hPictureWnd = 0;
}

// ---------------------------------------------------------------- drawing
static bool InArea(const RECT &rc, int x, int y)
{
    // Bounds are inclusive, matching the RECTs' inclusive right and bottom.
    return x >= rc.left && x <= rc.right && y >= rc.top && y <= rc.bottom;
}

// The outline of the square of half-size h around cx, cy; only its pixels
// inside the picture area are drawn.
static void DrawMarkSquare(HDC hdc, int cx, int cy, int h, gal_pixel colour)
{
    const RECT &rc = PICTURE_RC_PICTURE;
    for (int d = -h; d <= h; ++d) {
        // The top, bottom, left and right edges at offset d; corner pixels are set twice.
        const int points[4][2] = {{cx + d, cy - h}, {cx + d, cy + h}, {cx - h, cy + d}, {cx + h, cy + d}};
        for (const auto &pt : points)
            if (InArea(rc, pt[0], pt[1]))
                SetPixel(hdc, pt[0], pt[1], colour);
    }
}

static void DrawFlashPoints(HDC hdc)
{
    const gal_pixel outer = bFlashBlack ? PIXEL_lightwhite : PIXEL_black;
    const gal_pixel middle = bFlashBlack ? PIXEL_black : PIXEL_lightwhite;
    for (int i = 0; i < s_ShowPicture.iFlashPointNum; ++i) {
        const POINT pt = s_ShowPicture.FlashPoint[i];
        // Marks wholly outside the picture are not drawn at all.
        const int h = MARK_HALF_SIZES[3];
        const RECT &rc = PICTURE_RC_PICTURE;
        const int cy = pt.y + TITLE_BAR_HEIGHT;
        // The test uses the largest half-size, 6, so a mark partly inside is still drawn and
        // clipped pixel by pixel.
        if (pt.x + h < rc.left || pt.x - h > rc.right || cy + h < rc.top || cy - h > rc.bottom)
            continue;
        for (int k = 0; k < 4; ++k)
            DrawMarkSquare(hdc, pt.x, cy, MARK_HALF_SIZES[k], (k == 0 || k == 3) ? outer : middle);
    }
}

static void DrawBitmapAndPoints(HDC hdc)
{
    // An empty path draws neither a bitmap nor flash points.
    if (s_ShowPicture.szBmpPath[0] == '\0')
        return;
    BITMAP bmp = {};
    if (s_ShowPicture.bPathTooLong || LoadBitmap(hdc, &bmp, s_ShowPicture.szBmpPath) != ERR_BMP_OK) {
        // The buffer holds a 127-character path plus the format text, so the message is never cut.
        char szText[PICTURE_PATH_SIZE + sizeof NOT_FOUND_FILE];
        snprintf(szText, sizeof szText, NOT_FOUND_FILE, s_ShowPicture.szBmpPath);
        // Centred 10 pixels below the top of the picture area; a path wider
        // than the picture goes on in further lines, so that all of it shows.
        RECT rc = {PICTURE_RC_PICTURE.left + 10, PICTURE_RC_PICTURE.top + 10, PICTURE_RC_PICTURE.right - 10,
                   PICTURE_RC_PICTURE.bottom};
        SetTextColor(hdc, PIXEL_black);
        DrawText(hdc, szText, -1, &rc, DT_CENTER | DT_WORDBREAK | DT_NOCLIP);
        return;
    }
    // The bitmap is loaded and freed on every paint; the marks are drawn after it, so they sit on
    // top.
    FillBoxWithBitmap(hdc, PICTURE_RC_PICTURE.left, PICTURE_RC_PICTURE.top, 0, 0, &bmp);
    UnloadBitmap(&bmp);
    DrawFlashPoints(hdc);
}

void DrawPicture(HDC hdc)
{
    bFlashBlack = !bFlashBlack;
    const gal_pixel oldPen = GetPenColor(hdc);
    const gal_pixel oldBrush = GetBrushColor(hdc);
    const gal_pixel oldText = GetTextColor(hdc);
    // The pen, brush, text colour and background mode are restored at the end, so the show
    // window's own drawing settings are unchanged.
    const int iOldMode = SetBkMode(hdc, BM_TRANSPARENT);

    ListCtrlDraw(hdc, s_pPictureBodyData);
    DrawBitmapAndPoints(hdc);

    const RECT &pic = PICTURE_RC_PICTURE;
    SetPenColor(hdc, PIXEL_black);
    Rectangle(hdc, pic.left, pic.top, pic.right, pic.bottom);
    SetPenColor(hdc, PIXEL_lightwhite);
    Rectangle(hdc, pic.left + 1, pic.top + 1, pic.right - 1, pic.bottom - 1);

    const RECT &info = PICTURE_RC_INFO;
    SetBrushColor(hdc, PIXEL_lightwhite);
    // The plus 1 counts the inclusive right and bottom: 240 x 70 pixels for the information box.
    FillBox(hdc, info.left, info.top, RECTW(info) + 1, RECTH(info) + 1);
    SetPenColor(hdc, PIXEL_black);
    Rectangle(hdc, info.left, info.top, info.right, info.bottom);
    RECT rcText = {info.left + INFO_MARGIN, info.top + INFO_MARGIN, info.right - INFO_MARGIN,
                   info.bottom - INFO_MARGIN};
    SetTextColor(hdc, PIXEL_black);
    DrawText(hdc, s_ShowPicture.szInformation, -1, &rcText, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOCLIP);

    SetBrushColor(hdc, PIXEL_lightwhite);
    // Whitens from row 259 down, including the two rows between the information box and the bar.
    FillBox(hdc, 0, info.bottom + 1, SCREEN_WIDTH, SCREEN_HEIGHT - info.bottom);
    ListCtrlDraw(hdc, s_pPictureButtonData);

    SetPenColor(hdc, oldPen);
    SetBrushColor(hdc, oldBrush);
    SetTextColor(hdc, oldText);
    SetBkMode(hdc, iOldMode);
}

void OnTimerShowPicture(int iTimerID)
{
    // Ticks that arrive after the page has closed are ignored.
    if (iTimerID == PICTURE_TIMER_ID && g_iShowPicture == 1 && s_hPictureWnd != 0)
        InvalidateRect(s_hPictureWnd, nullptr, FALSE);
}

// ---------------------------------------------------------------- taps
// Ends the page: answers the diagnostic program, stops the blinking and
// lets the show window draw its own screen again.
static void FinishPicture(void)
{
    // The guard makes sure the diagnostic program is answered only once per page.
    if (g_iShowPicture != 1)
        return;
    const unsigned char ucAnswer = 0;
    SendDataToProcess(TARGET_DIAGNOSTIC_PROCESS, PICTURE_ANSWER_CODE, &ucAnswer, 1);
    g_iShowPicture = 0;
    ++s_uPageSerial;
    if (s_hPictureWnd != 0) {
        KillTimer(s_hPictureWnd, PICTURE_TIMER_ID);
        // Erasing (TRUE) lets the show window repaint its own screen in full.
        InvalidateRect(s_hPictureWnd, nullptr, TRUE);
    }
}

void OnClickShowPictureToolbar(int iIndex)
{
    // Index 0 is BACK, 1 is OK and 2 is HELP; any other index does nothing.
    switch (PICTURE_CMD_BACK + iIndex) {
    case PICTURE_CMD_OK:
        FinishPicture();
        break;
    case PICTURE_CMD_BACK:
        if (s_iCurrentPictureLevel <= 0) {
            FinishPicture();
            break;
        }
        --s_iCurrentPictureLevel;
        // IDs above the new level stay in the stack until the next flash point overwrites them.
        LoadPicture(s_uiPictureID[s_iCurrentPictureLevel]);
        if (s_hPictureWnd != 0)
            InvalidateRect(s_hPictureWnd, nullptr, FALSE);
        break;
    case PICTURE_CMD_HELP:
        // Runs the help window's own loop and returns when it closes; the page can be destroyed
        // meanwhile, which is why taps count their depth.
        CreateHelpWnd(s_hPictureWnd, HELP_TOPIC_PICTURE, nullptr);
        break;
    default:
        break;
    }
}

// Opens the page of the first flash point whose tap box (12 x 12 around
// the mark) holds the point; the deepest level takes no further page.
static void FollowFlashPoint(int x, int y)
{
    // Taps outside the picture area, such as on the bar, never follow a point.
    if (!InArea(PICTURE_RC_PICTURE, x, y))
        return;
    for (int i = 0; i < s_ShowPicture.iFlashPointNum; ++i) {
        const POINT pt = s_ShowPicture.FlashPoint[i];
        const int cy = pt.y + TITLE_BAR_HEIGHT;
        if (x < pt.x - TAP_HALF_SIZE || x > pt.x + TAP_HALF_SIZE || y < cy - TAP_HALF_SIZE ||
            y > cy + TAP_HALF_SIZE)
            continue;
        // At level 19, the last slot, a tap on a mark does nothing; the loop also ends there
        // without trying other marks.
        if (s_iCurrentPictureLevel + 1 >= PICTURE_MAX_LEVELS)
            return;
        ++s_iCurrentPictureLevel;
        s_uiPictureID[s_iCurrentPictureLevel] = s_ShowPicture.uiFlashPointID[i];
        LoadPicture(s_ShowPicture.uiFlashPointID[i]);
        if (s_hPictureWnd != 0)
            InvalidateRect(s_hPictureWnd, nullptr, FALSE);
        return;
    }
}

void OnShowPictureLButtonDown(LPARAM lParam)
{
    // Raising the depth makes any list destruction during this tap wait until the tap is done.
    ++s_iTapDepth;
    OnLButtonDown(lParam, s_pPictureBodyData);
    OnLButtonDown(lParam, s_pPictureButtonData);
    if (--s_iTapDepth == 0)
        FreeDeadLists();
}

void OnShowPictureLButtonUp(LPARAM lParam)
{
    // The serial is taken before the lists handle the tap; if handling opened or closed a page, it
    // no longer matches and flash points are not tested.
    const unsigned uSerial = s_uPageSerial;
    ++s_iTapDepth;
    OnLButtonUp(lParam, s_pPictureBodyData);
    OnLButtonUp(lParam, s_pPictureButtonData);
    if (g_iShowPicture == 1 && uSerial == s_uPageSerial && s_hPictureWnd != 0) {
        int x = LOSWORD(lParam);
        int y = HISWORD(lParam);
        // lParam carries screen coordinates; the marks are in the window's client coordinates.
        ScreenToClient(s_hPictureWnd, &x, &y);
        FollowFlashPoint(x, y);
    }
    if (--s_iTapDepth == 0)
        FreeDeadLists();
}

// ---------------------------------------------------------------- inspection
const ShowPictureRecord *ShowPicturePage(void)
{
    return &s_ShowPicture;
}

int ShowPictureLevel(void)
{
    return s_iCurrentPictureLevel;
}

unsigned int ShowPictureIDAt(int iLevel)
{
    // Levels outside 0 to 19 read as 0 instead of indexing past the stack.
    return iLevel >= 0 && iLevel < PICTURE_MAX_LEVELS ? s_uiPictureID[iLevel] : 0;
}

int ShowPictureFlashBlack(void)
{
    return bFlashBlack;
}

ListCtrl *ShowPictureBody(void)
{
    return s_pPictureBodyData;
}

ListCtrl *ShowPictureBar(void)
{
    return s_pPictureButtonData;
}
