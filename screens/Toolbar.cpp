// The home / back / print / help bar of the diagnostic screens.
#include "screens/Toolbar.h"

#include <unistd.h>

#include <vector>

#include "shell/DisplayLayout.h"
#include "info/Help.h"
#include "resources/Language.h"
#include "screens/ScreenCallouts.h"
#include "screens/ScreenReport.h"
#include "screens/Show.h"
#include "shell/CommunicationPacketFormat.h"
#include "shell/MultiProcess.h"
#include "widgets/SharedFonts.h"

// The screen kind: the code of the packet that built the body.
static int ScreenKind(void)
{
    // With no body the kind is 0, which matches none of the kinds below: printing and help stay
    // off, and BACK sends no answer.
    return pBodyData != nullptr ? pBodyData->ucWndID : 0;
}

static bool IsDataStreamKind(int iKind)
{
    return iKind == CPT_DATA_STREAM || iKind == CPT_AUDI_DATA_STREAM || iKind == CPT_DATA_STREAM_EX ||
           iKind == CPT_VW_DATA_STREAM;
}

static bool IsTroubleCodeKind(int iKind)
{
    return iKind == CPT_TROUBLE_CODE || iKind == CPT_TROUBLE_CODE_EX;
}

// Stream selection is not printable; only menu, trouble code and data stream screens are.
static bool IsPrintableKind(int iKind)
{
    return iKind == CPT_MENU || IsTroubleCodeKind(iKind) || IsDataStreamKind(iKind);
}

// Items are added in the order of the TOOLBAR_ indices, so a click's column number is also its
// button.
ListCtrl *CreateHomeBackPrintHelpBar(void)
{
    ListCtrl *pBar = ShowReplaceList(&pButtonData2, SHOW_RC_BUTTON2, 0, 4, OnLButtonUp_HOMEBACKPRINTHELP,
                                     OnPreDraw_HOMEBACKPRINTHELP);
    if (pBar == nullptr)
        return nullptr;
    const int iLanguage = GetLanguage();
    ListCtrlSetFont(pBar, nullptr, pFontButtonText);
    ListCtrlAddItem(pBar, ShowText[ST_HOME][iLanguage]);
    ListCtrlAddItem(pBar, ShowText[ST_BACK][iLanguage]);
    ListCtrlAddItem(pBar, ShowText[ST_PRINT][iLanguage]);
    ListCtrlAddItem(pBar, ShowText[ST_HELP][iLanguage]);
    return pBar;
}

void CreateListScreenBars(bool bWithOk)
{
    const int iLanguage = GetLanguage();
    if (ListCtrl *pBar = ShowReplaceList(&pButtonData1, SHOW_RC_BUTTON1, 0, bWithOk ? 3 : 2,
                                         OnLButtonUp_PAGEUPDOWNOK, OnPreDraw_PAGEUPDOWNOK)) {
        ListCtrlSetFont(pBar, nullptr, pFontButtonText);
        ListCtrlAddItem(pBar, ShowText[ST_PAGE_UP][iLanguage]);
        ListCtrlAddItem(pBar, ShowText[ST_PAGE_DOWN][iLanguage]);
        if (bWithOk)
            ListCtrlAddItem(pBar, ShowText[ST_OK][iLanguage]);
    }
    CreateHomeBackPrintHelpBar();
    SetShowFlags(1, 0, 1, 1, 0, 0, 0);
    InvalidateRect(g_hShowWnd, nullptr, TRUE);
}

// The help library is chosen by screen kind; 1 is returned for a kind without a library, for an
// empty name, or when the file cannot be accessed.
int NoHelpFile(void)
{
    const int iKind = ScreenKind();
    const char *pName = nullptr;
    if (iKind == CPT_MENU || iKind == CPT_STREAM_SELECT || iKind == CPT_STREAM_SELECT_EX)
        pName = FileName[FN_HELP];
    else if (IsTroubleCodeKind(iKind))
        pName = FileName[FN_TCODEH];
    else if (IsDataStreamKind(iKind))
        pName = FileName[FN_DSTREAMH];
    if (pName == nullptr || pName[0] == '\0')
        return 1;
    return access(pName, F_OK) == 0 ? 0 : 1;
}

// ---------------------------------------------------------------- buttons
static void OnHome(void)
{
    WriteChickHomePageButtonFlagsToPipe();
    StopStream();
    // The screen on display belongs to the program being stopped: nothing on
    // it may answer the program that starts now.
    iForbidSendDataToDiagnose = 1;
    // The flag is set before HomeKey, so BACK and HELP on the old screen are refused from here on.
    HomeKey();
}

static void OnBack(void)
{
    // This flag guards against a second answer; after HOME it is already 1, so a later BACK does
    // nothing.
    if (iForbidSendDataToDiagnose == 1)
        return;  // answered already
    iForbidSendDataToDiagnose = 1;
    StopStream();
    const int iKind = ScreenKind();
    const int iFirst = BodyFirstLine();
    const int n = pBodyData != nullptr ? pBodyData->iCapacity / 8 : 0;
    if (iKind == CPT_MENU) {
        WriteChickBackButtonFlagsToPipe();
        unsigned char answer[MENU_ANSWER_SIZE];
        answer[MENU_ANSWER_ITEM] = DISPLAY_BACK;
        answer[MENU_ANSWER_FIRST_VISIBLE] = static_cast<unsigned char>(iFirst);
        AnswerDiagnose(CPT_MENU, answer, sizeof answer);
    } else if (IsTroubleCodeKind(iKind)) {
        WriteChickBackButtonFlagsToPipe();
        const unsigned char answer = DISPLAY_BACK;
        AnswerDiagnose(static_cast<unsigned char>(iKind), &answer, 1);
    } else if (iKind == CPT_STREAM_SELECT) {
        g_iExitThread = 1;
        // The answer is the first visible line, n, then n zero bytes, each count in one byte; for
        // example, n = 3 gives 5 bytes. The extended form below writes both counts as big-endian
        // 16-bit fields, so its header is 4 bytes.
        std::vector<unsigned char> answer(static_cast<size_t>(n) + 2, 0);
        answer[0] = static_cast<unsigned char>(iFirst);
        answer[1] = static_cast<unsigned char>(n);
        AnswerDiagnose(CPT_STREAM_SELECT, answer.data(), static_cast<int>(answer.size()));
    } else if (iKind == CPT_STREAM_SELECT_EX) {
        g_iExitThread = 1;
        std::vector<unsigned char> answer(static_cast<size_t>(n) + 4, 0);
        PutBigEndian16(answer.data(), static_cast<unsigned>(iFirst));
        PutBigEndian16(answer.data() + 2, static_cast<unsigned>(n));
        AnswerDiagnose(CPT_STREAM_SELECT_EX, answer.data(), static_cast<int>(answer.size()));
    } else if (IsDataStreamKind(iKind)) {
        // Goes back with the answer to the next data-stream page.
        WriteChickBackButtonFlagsToPipe();
        // No answer is sent here; the flag is still set, so further BACK and HELP presses are
        // refused.
        ucBackStatus = DISPLAY_BACK;
    }
}

static void OnPrint(void)
{
    // When IsZelo is true, printing does nothing; the pre-draw handler also greys PRINT in that
    // case.
    if (IsZelo())
        return;
    const int iKind = ScreenKind();
    if (iKind == CPT_MENU)
        PrintMenu();
    else if (IsTroubleCodeKind(iKind))
        PrintTroubleCode();
    else if (IsDataStreamKind(iKind))
        ++s_iPrintDataStreamTimes;  // printed from the next page
}

// The text ID number iIndex of the packet on display, when that packet
// built the screen; null otherwise.
static const unsigned char *ScreenPacketID(int iKind, int iIndex)
{
    // ucShowType must equal the screen kind, so the shared packet is still the one that built this
    // body and the index matches its rows.
    if (pShareAddress == nullptr || ucShowType != iKind || iIndex < 0)
        return nullptr;
    return PacketID(pShareAddress, iIndex);
}

static void OnHelp(void)
{
    // These are the same conditions under which the pre-draw handler greys HELP.
    if (iForbidSendDataToDiagnose == 1 || NoHelpFile())
        return;
    const int iKind = ScreenKind();
    const int iSelected = ListCtrlGetSelectedItem(pBodyData);
    const unsigned char *pID = nullptr;
    // The topic defaults to the screen kind; the extended stream selection and data stream share
    // their base topic, and the VW stream uses the Audi topic.
    unsigned char ucTopic = static_cast<unsigned char>(iKind);
    switch (iKind) {
    case CPT_MENU:
    case CPT_STREAM_SELECT:
        break;
    case CPT_STREAM_SELECT_EX:
        ucTopic = CPT_STREAM_SELECT;
        break;
    case CPT_TROUBLE_CODE:
    case CPT_TROUBLE_CODE_EX:
        // The code ID of entry k is ID 2k; 2k+1 is its status.
        if (iSelected >= 0)
            pID = ScreenPacketID(iKind, 2 * iSelected);
        break;
    case CPT_DATA_STREAM:
    case CPT_DATA_STREAM_EX:
        ucTopic = CPT_DATA_STREAM;
        if (iSelected >= 0)
            pID = ScreenPacketID(iKind, iSelected);
        break;
    case CPT_AUDI_DATA_STREAM:
        ucTopic = CPT_AUDI_DATA_STREAM;
        if (iSelected >= 0)
            pID = ScreenPacketID(iKind, iSelected);
        break;
    case CPT_VW_DATA_STREAM:
        ucTopic = CPT_AUDI_DATA_STREAM;
        if (iSelected >= 0)
            pID = ScreenPacketID(iKind, 2 * iSelected);  // the item's name ID
        break;
    default:
        // Kinds not listed open no help window.
        return;
    }
    CreateHelpWnd(g_hShowWnd, ucTopic, pID);
    InvalidateRect(g_hShowWnd, nullptr, TRUE);
}

void OnLButtonUp_HOMEBACKPRINTHELP(int iItem)
{
    switch (iItem) {
    case TOOLBAR_HOME:
        OnHome();
        break;
    case TOOLBAR_BACK:
        OnBack();
        break;
    case TOOLBAR_PRINT:
        OnPrint();
        break;
    case TOOLBAR_HELP:
        OnHelp();
        break;
    default:
        break;
    }
}

void OnPreDraw_HOMEBACKPRINTHELP(ListCtrl *pList)
{
    const int iKind = ScreenKind();
    // Everything is enabled first, then disabled again on each draw, because the kind and the flag
    // can change between draws.
    ListCtrlEnableAllItem(pList);
    if (!IsPrintableKind(iKind))
        ListCtrlDisableItem(pList, TOOLBAR_PRINT);
    if (iForbidSendDataToDiagnose == 1)
        ListCtrlDisableItem(pList, TOOLBAR_BACK);
    if (NoHelpFile() || iForbidSendDataToDiagnose == 1)
        ListCtrlDisableItem(pList, TOOLBAR_HELP);
    if (IsZelo())
        ListCtrlDisableItem(pList, TOOLBAR_PRINT);
}
