// Message boxes of the diagnostic program and of the print process, and the
// message without answer buttons.
#include "screens/ShowMessageBox.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "resources/Language.h"
#include "screens/ScreenReport.h"
#include "screens/Show.h"
#include "screens/Toolbar.h"
#include "shell/CommunicationPacketFormat.h"
#include "shell/DisplayLayout.h"
#include "shell/MultiProcess.h"
#include "widgets/FormatText.h"
#include "widgets/SharedFonts.h"

static const int MESSAGE_ITEM_INTERVAL = 3;

// What a button of a box bar does.
enum BoxButton { BOX_BUTTON_NONE, BOX_BUTTON_FIRST, BOX_BUTTON_PAGE_UP, BOX_BUTTON_PAGE_DOWN, BOX_BUTTON_LAST };

// ---------------------------------------------------------------- message texts
int MaxTextLen(const char *pText)
{
    if (pText == nullptr)
        return 0;
    int iLongest = 0;
    int iLine = 0;
    for (const char *p = pText; *p != '\0'; ++p) {
        if (*p == '\n')
            iLine = 0;  // the line feed counts to the line it begins
        ++iLine;
        iLongest = std::max(iLongest, iLine);
    }
    return iLongest;
}

// A copy of the text of at most iSize - 1 bytes with its escaped line ends
// turned into line ends.
static std::vector<char> EscapedCopy(const char *pText, int iSize)
{
    std::vector<char> text(static_cast<size_t>(std::max(iSize, 1)), '\0');
    if (pText != nullptr)
        strncpy(text.data(), pText, text.size() - 1);
    ChangeChar(text.data());
    return text;
}

std::string LayOutMessage(const char *pText, int iWidth, int iSize)
{
    std::vector<char> text = EscapedCopy(pText, iSize);
    const size_t iLen = strlen(text.data());
    if (iWidth < 1 || (iLen <= static_cast<size_t>(iWidth) && memchr(text.data(), '\n', iLen) == nullptr))
        return text.data();
    // The rows of the one column the list layout would make (the text
    // trimmed, then wrapped), without its limit of 1024 bytes a column.
    trim(text.data());
    std::vector<char> rows(text.size(), '\0');
    const int iRows = InitColumn00(text.data(), iWidth, rows.data(), static_cast<int>(rows.size()) - 1);
    const size_t iBytes = static_cast<size_t>(std::max(iRows, 0)) * static_cast<size_t>(iWidth);
    return std::string(rows.data(), strnlen(rows.data(), std::min(iBytes, rows.size() - 1)));
}

ListCtrl *CreateMessageBody(ListCtrl **ppList, const RECT &rcArea, int iWndID, const char *pTitle,
                            const char *pMessage, int iSize, UINT uItemFormat)
{
    ListCtrl *pBody = ShowReplaceList(ppList, rcArea, LCS_TITLED | LCS_DISPLAYONLY, 1, nullptr, nullptr);
    if (pBody == nullptr)
        return nullptr;
    ListCtrlSetWndID(pBody, iWndID);
    ListCtrlSetFont(pBody, pFontMenuTitle, nullptr);
    ListCtrlSetItemInterval(pBody, MESSAGE_ITEM_INTERVAL);
    ListCtrlSetContainStyle(pBody, uItemFormat);
    ListCtrlSetTitle(pBody, pTitle != nullptr ? pTitle : "");
    // Rows as wide as the longest line, so that the message stands centred
    // as a block; never narrower than one character.
    const std::vector<char> text = EscapedCopy(pMessage, iSize);
    ListCtrlSetColNum(pBody, std::max(MaxTextLen(text.data()), 1));
    ListCtrlAddItem(pBody, LayOutMessage(text.data(), pBody->iColNum, iSize).c_str());
    ListCtrlSetPageNumber(pBody, 0);
    return pBody;
}

// Text i of a box packet; empty when the packet does not hold it whole.
static const char *BoxText(const unsigned char *pPacket, int i)
{
    const char *p = PacketText(pPacket, i);
    return p != nullptr ? p : "";
}

// ---------------------------------------------------------------- the box without buttons
void OnCreateNoButtonBox(void)
{
    const unsigned char *pPacket = pShareAddress;
    if (pPacket == nullptr)
        return;
    CreateMessageBody(&pBodyData, SHOW_RC_MESSAGE_BODY, CPT_NO_BUTTON_BOX, BoxText(pPacket, 0),
                      BoxText(pPacket, 1), MESSAGE_BOX_TEXT_SIZE, LISTCTRL_TITLE_FORMAT);
    // HOME only: the program goes on working while the message stands, and
    // a press on the button area restarts it (the show window's taps).
    if (ListCtrl *pBar = ShowReplaceList(&pButtonData2, SHOW_RC_MESSAGE_BUTTON, 0, 1, OnLButtonUp_HOMEBACKPRINTHELP,
                                         OnPreDraw_HOMEBACKPRINTHELP)) {
        ListCtrlSetFont(pBar, nullptr, pFontButtonText);
        ListCtrlAddItem(pBar, ShowText[ST_HOME][GetLanguage()]);
    }
    SetShowFlags(1, 0, 0, 1, 0, 0, 0);
    InvalidateRect(g_hShowWnd, nullptr, TRUE);
}

// ---------------------------------------------------------------- boxes
struct BoxLists {
    ListCtrl **ppBody;
    ListCtrl **ppBar;
    int *piShown;
    const unsigned char *pPacket;
};

static BoxLists ListsOf(int iOrigin)
{
    if (iOrigin == MESSAGE_BOX_FROM_PRINT)
        return {&pMBBodyData_Print, &pMBButtonData_Print, &iShowPrintMessageBox, pPrintMessageAddress};
    return {&pMBBodyData_TestCar, &pMBButtonData_TestCar, &iShowTestCarMessageBox, pShareAddress};
}

static bool IsDefinedType(int iType)
{
    return iType >= MESSAGE_BOX_TYPE_OK && iType <= MESSAGE_BOX_TYPE_OKPRINT && iType != MESSAGE_BOX_TYPE_NO_BUTTON;
}

// Labels of the first and the last button of a type; null when the type has
// no such button.
static const char *FirstLabel(int iType, int iLanguage)
{
    switch (iType) {
    case MESSAGE_BOX_TYPE_OK:
    case MESSAGE_BOX_TYPE_OKCANCEL:
    case MESSAGE_BOX_TYPE_OKPRINT:
        return ShowText[ST_OK][iLanguage];
    case MESSAGE_BOX_TYPE_YESNO:
        return ShowText[ST_YES][iLanguage];
    case MESSAGE_BOX_TYPE_RETRYCANCEL:
        return ShowText[ST_RETRY][iLanguage];
    default:
        return INVALID_MESSAGE_BOX_TEXT;
    }
}

static const char *LastLabel(int iType, int iLanguage)
{
    switch (iType) {
    case MESSAGE_BOX_TYPE_OKCANCEL:
    case MESSAGE_BOX_TYPE_RETRYCANCEL:
        return ShowText[ST_CANCEL][iLanguage];
    case MESSAGE_BOX_TYPE_YESNO:
        return ShowText[ST_NO][iLanguage];
    case MESSAGE_BOX_TYPE_OKPRINT:
        return ShowText[ST_PRINT][iLanguage];
    default:
        return nullptr;
    }
}

// The answer of the first and of the last button; the last of an "OK" /
// "PRINT" box prints instead (-1).
static int FirstAnswer(int iType)
{
    if (iType == MESSAGE_BOX_TYPE_YESNO)
        return MESSAGE_BOX_ANSWER_YES;
    if (iType == MESSAGE_BOX_TYPE_RETRYCANCEL)
        return MESSAGE_BOX_ANSWER_RETRY;
    // "OK", and the one button of a box of an unknown type.
    return MESSAGE_BOX_ANSWER_OK;
}

static int LastAnswer(int iType)
{
    if (iType == MESSAGE_BOX_TYPE_YESNO)
        return MESSAGE_BOX_ANSWER_NO;
    if (iType == MESSAGE_BOX_TYPE_OKCANCEL || iType == MESSAGE_BOX_TYPE_RETRYCANCEL)
        return MESSAGE_BOX_ANSWER_CANCEL;
    return -1;
}

// The button that dismisses a box: CANCEL or NO where the box has one, else
// its first button.
static int DismissAnswer(int iType)
{
    const int iLast = LastAnswer(iType);
    return iLast >= 0 ? iLast : FirstAnswer(iType);
}

static void AnswerBox(int iOrigin, int iAnswer);

void OnCreateMessageBox(int iOrigin)
{
    const BoxLists lists = ListsOf(iOrigin);
    const unsigned char *pPacket = lists.pPacket;
    const unsigned char *pEnd = PayloadEnd(pPacket);
    if (pPacket == nullptr || pEnd == nullptr)
        return;
    const unsigned char ucCode = pPacket[PACKET_CODE];
    int iType = 0;  // a box without its type byte is of no known type
    if (ucCode == CPT_NO_BUTTON_BOX) {
        // Only the print process's: answered when taken in, closed by "OK".
        if (iOrigin != MESSAGE_BOX_FROM_PRINT)
            return;
        iType = MESSAGE_BOX_TYPE_NO_BUTTON;
    } else if (ucCode == CPT_MESSAGE_BOX) {
        if (pEnd > pPacket + PACKET_PAYLOAD + MESSAGE_BOX_TYPE)
            iType = pPacket[PACKET_PAYLOAD + MESSAGE_BOX_TYPE];
    } else {
        return;
    }

    ListCtrl *pBody = CreateMessageBody(lists.ppBody, SHOW_RC_MESSAGE_BODY, ucCode, BoxText(pPacket, 0),
                                        BoxText(pPacket, 1), MESSAGE_BOX_TEXT_SIZE, LISTCTRL_TITLE_FORMAT);
    ListCtrlSetCtrlID(pBody, iType);

    const int iLanguage = GetLanguage();
    std::vector<const char *> labels;
    bool bPaged = false;
    if (ucCode == CPT_NO_BUTTON_BOX) {
        labels.push_back(ShowText[ST_OK][iLanguage]);
    } else {
        labels.push_back(FirstLabel(iType, iLanguage));
        bPaged = IsDefinedType(iType) && ListCtrlIsMassgeBoxEnablePageUpDown(pBody, 1);
        if (bPaged) {
            labels.push_back(ShowText[ST_PAGE_UP][iLanguage]);
            labels.push_back(ShowText[ST_PAGE_DOWN][iLanguage]);
        }
        if (const char *pLast = LastLabel(iType, iLanguage))
            labels.push_back(pLast);
    }
    ListCtrlButtonUpProc pButtonUp = OnLButtonUp_MessageBox_Print;
    if (iOrigin != MESSAGE_BOX_FROM_PRINT)
        pButtonUp = bPaged ? OnLButtonUp_MessageBox_TestCar : OnLButtonUp_MessageBox_TestCar_Nopage;
    ListCtrl *pBar = ShowReplaceList(lists.ppBar, SHOW_RC_MESSAGE_BUTTON, 0, static_cast<int>(labels.size()),
                                     pButtonUp, bPaged ? OnPreDraw_MessageBoxPAGEUPDOWN : nullptr);
    if (pBar != nullptr) {
        ListCtrlSetFont(pBar, nullptr, pFontButtonText);
        for (const char *pLabel : labels)
            ListCtrlAddItem(pBar, pLabel);
    }
    if (pBody == nullptr || pBar == nullptr) {
        // Out of memory: the print process is not left waiting for a box
        // that cannot be shown.
        *lists.piShown = 0;
        if (iOrigin == MESSAGE_BOX_FROM_PRINT && ucCode == CPT_MESSAGE_BOX)
            AnswerBox(iOrigin, DismissAnswer(iType));
        return;
    }
    *lists.piShown = 1;
    InvalidateRect(g_hShowWnd, nullptr, TRUE);
}

// ---------------------------------------------------------------- buttons
static BoxButton ButtonOf(const ListCtrl *pBar, int iItem, bool bPaged)
{
    if (pBar == nullptr || iItem < 0 || iItem >= pBar->iItemNum)
        return BOX_BUTTON_NONE;
    if (iItem == 0)
        return BOX_BUTTON_FIRST;
    if (!bPaged)
        return iItem == 1 ? BOX_BUTTON_LAST : BOX_BUTTON_NONE;
    static const BoxButton paged[] = {BOX_BUTTON_FIRST, BOX_BUTTON_PAGE_UP, BOX_BUTTON_PAGE_DOWN, BOX_BUTTON_LAST};
    return iItem < 4 ? paged[iItem] : BOX_BUTTON_NONE;
}

static void AnswerBox(int iOrigin, int iAnswer)
{
    if (iAnswer < 0)
        return;
    const unsigned char ucAnswer = static_cast<unsigned char>(iAnswer);
    if (iOrigin == MESSAGE_BOX_FROM_PRINT) {
        SendDataToProcess(TARGET_PRINT_PROCESS, CPT_MESSAGE_BOX, &ucAnswer, 1);
        return;
    }
    // Only the request the box was built for, once.
    if (iForbidSendDataToDiagnose == 1 || ucShowType != CPT_MESSAGE_BOX)
        return;
    // The screen underneath shows again; it has answered its own request
    // before, and must not answer the next one.
    iForbidSendDataToDiagnose = 1;
    AnswerDiagnose(CPT_MESSAGE_BOX, &ucAnswer, 1);
}

// The report of a box's message: its title and the message in report rows.
static void PrintMessageBox(const unsigned char *pPacket)
{
    if (pPacket == nullptr)
        return;
    const int iWidth = GetLanguage() == LANG_AR ? REPORT_LINE_WIDTH_ARABIC : REPORT_LINE_WIDTH;
    SendPrintHead(BoxText(pPacket, 0));
    QueueReportRows(LayOutMessage(BoxText(pPacket, 1), iWidth, MESSAGE_BOX_TEXT_SIZE).c_str(), iWidth);
    SendPrintTail();
}

static void OnBoxButton(int iOrigin, int iItem, bool bPaged)
{
    const BoxLists lists = ListsOf(iOrigin);
    ListCtrl *pBody = *lists.ppBody;
    if (*lists.piShown != 1 || pBody == nullptr)
        return;
    const int iType = pBody->ucCtrlID;
    const bool bAnsweredAlready = pBody->ucWndID == CPT_NO_BUTTON_BOX;
    int iAnswer = -1;
    switch (ButtonOf(*lists.ppBar, iItem, bPaged)) {
    case BOX_BUTTON_PAGE_UP:
        ListCtrlMassgeBoxPageUpDown(pBody, 0);
        return;
    case BOX_BUTTON_PAGE_DOWN:
        ListCtrlMassgeBoxPageUpDown(pBody, 1);
        return;
    case BOX_BUTTON_FIRST:
        iAnswer = FirstAnswer(iType);
        break;
    case BOX_BUTTON_LAST:
        if (iType == MESSAGE_BOX_TYPE_OKPRINT) {
            PrintMessageBox(lists.pPacket);  // the box stays
            return;
        }
        iAnswer = LastAnswer(iType);
        break;
    default:
        return;
    }
    *lists.piShown = 0;
    InvalidateRect(g_hShowWnd, nullptr, TRUE);
    if (!bAnsweredAlready)
        AnswerBox(iOrigin, iAnswer);
}

void OnLButtonUp_MessageBox_TestCar(int iItem)
{
    OnBoxButton(MESSAGE_BOX_FROM_DIAGNOSE, iItem, true);
}

void OnLButtonUp_MessageBox_TestCar_Nopage(int iItem)
{
    OnBoxButton(MESSAGE_BOX_FROM_DIAGNOSE, iItem, false);
}

void OnLButtonUp_MessageBox_Print(int iItem)
{
    // One procedure for both bars: a paged bar has PAGE UP and PAGE DOWN
    // after the first button, so it has three buttons or four.
    OnBoxButton(MESSAGE_BOX_FROM_PRINT, iItem, pMBButtonData_Print != nullptr && pMBButtonData_Print->iItemNum >= 3);
}

void OnPreDraw_MessageBoxPAGEUPDOWN(ListCtrl *pList)
{
    ListCtrl *pBody = pList == pMBButtonData_Print ? pMBBodyData_Print : pMBBodyData_TestCar;
    ListCtrlEnableAllItem(pList);
    if (!ListCtrlIsMassgeBoxEnablePageUpDown(pBody, 0))
        ListCtrlDisableItem(pList, 1);
    if (!ListCtrlIsMassgeBoxEnablePageUpDown(pBody, 1))
        ListCtrlDisableItem(pList, 2);
}

void MessageBoxOnShowWndClose(void)
{
    const bool bStanding = iShowPrintMessageBox == 1;
    iShowPrintMessageBox = 0;
    ListCtrl *pBody = pMBBodyData_Print;
    if (bStanding && pBody != nullptr && pBody->ucWndID == CPT_MESSAGE_BOX)
        AnswerBox(MESSAGE_BOX_FROM_PRINT, DismissAnswer(pBody->ucCtrlID));
}
