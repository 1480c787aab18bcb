// The show window: creation, request intake and dispatch, taps, painting,
// closing, and the page bars shared by several screens.
#include "screens/Show.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shell/DisplayLayout.h"
#include "platform/device.h"
#include "resources/Language.h"
#include "screens/ScreenCallouts.h"
#include "screens/ShowActiveTest.h"
#include "screens/ShowDataStream.h"
#include "screens/ShowInput.h"
#include "screens/ShowMenu.h"
#include "screens/ShowMessageBox.h"
#include "screens/ShowTroubleCode.h"
#include "shell/CommunicationPacketFormat.h"
#include "shell/MultiProcess.h"
#include "widgets/SharedFonts.h"

const RECT SHOW_RC_WHOLE = {0, 0, 239, 299};
const RECT SHOW_RC_BODY = {0, 0, 239, 220};
const RECT SHOW_RC_BUTTON1 = {0, 223, 239, 261};
const RECT SHOW_RC_BUTTON2 = {0, 261, 239, 299};
const RECT SHOW_RC_MESSAGE_BODY = {0, 0, 239, 239};
const RECT SHOW_RC_MESSAGE_BUTTON = {0, 242, 239, 299};

char g_szVehiclesSystem[32] = "";
float g_fVehiclesVersion = 0.0f;

unsigned char *pShareAddress = nullptr;
int iShareLength = 0;
unsigned char *pShowData = nullptr;
unsigned char ucShowType = 0xFF;
unsigned char ucLastShowType = 0xFF;
unsigned char *pPrintMessageAddress = nullptr;
int iPrintMessageLength = 0;

ListCtrl *pBodyData = nullptr;
ListCtrl *pButtonData1 = nullptr;
ListCtrl *pButtonData2 = nullptr;
ListCtrl *pButtonData3 = nullptr;
ListCtrl *pInputBoxData = nullptr;
ListCtrl *pLeftArrowData = nullptr;
ListCtrl *pRightArrowData = nullptr;
ListCtrl *pMBBodyData_Print = nullptr;
ListCtrl *pMBButtonData_Print = nullptr;
ListCtrl *pMBBodyData_TestCar = nullptr;
ListCtrl *pMBButtonData_TestCar = nullptr;
DataStream *pSaveDataStream = nullptr;

int iShowBody = 0, iShowInputBox = 0, iShowButton1 = 0, iShowButton2 = 0, iShowButton3 = 0, iShowGraphic = 0,
    iShowArrow = 0;
int iShowPrintMessageBox = 0, iShowTestCarMessageBox = 0;
int iFirstDataStreamPack = 1;
int iFirstActiveTestPack = 0;
unsigned char ucBackStatus = 0;
unsigned char ucActiveTestButton = 0xFF;
int iForbidSendDataToDiagnose = 0;
int iShowGraphicNum = 0;
int s_iDecimalDigits = 0;
int s_iPrintDataStreamTimes = 0;
int s_iPrintActiveTestTimes = 0;

static const char ZELO_MARKER_FILE[] = "/usr/local/pda/brivel/zelo.cfg";
// Zero bytes behind each packet copy: the end of the payload reads as an
// empty text there.
static const size_t PACKET_COPY_PAD = 8;

// Taps being handled right now (button procedures may open the help window,
// whose message loop can deliver requests that rebuild the screen), and the
// lists destroyed meanwhile, freed once the taps are done.
static int s_iTapDepth = 0;
static std::vector<ListCtrl *> s_DeadLists;

// ---------------------------------------------------------------- helpers
void SetShowFlags(int iBody, int iInputBox, int iButton1, int iButton2, int iButton3, int iGraphic, int iArrow)
{
    iShowBody = iBody;
    iShowInputBox = iInputBox;
    iShowButton1 = iButton1;
    iShowButton2 = iButton2;
    iShowButton3 = iButton3;
    iShowGraphic = iGraphic;
    iShowArrow = iArrow;
}

void ShowDestroyList(ListCtrl **ppList)
{
    if (ppList == nullptr || *ppList == nullptr)
        return;
    if (s_iTapDepth > 0)
        s_DeadLists.push_back(*ppList);
    else
        ListCtrlDestroy(*ppList);
    *ppList = nullptr;
}

static void FreeDeadLists(void)
{
    for (ListCtrl *p : s_DeadLists)
        ListCtrlDestroy(p);
    s_DeadLists.clear();
}

ListCtrl *ShowReplaceList(ListCtrl **ppList, const RECT &rcArea, uint32_t dwStyle, int iRowOrColumns,
                          ListCtrlButtonUpProc pButtonUp, ListCtrlPreDrawProc pPreDraw)
{
    ShowDestroyList(ppList);
    *ppList = ListCtrlCreate(g_hShowWnd, &rcArea, dwStyle, iRowOrColumns, pButtonUp, pPreDraw);
    return *ppList;
}

int BodyFirstLine(void)
{
    if (pBodyData == nullptr || pBodyData->iFirstLineItem < 0)
        return 0;
    return pBodyData->iFirstLineItem;
}

int AnswerDiagnose(unsigned char ucCode, const void *pData, int iLength)
{
    return SendDataToProcess(TARGET_DIAGNOSTIC_PROCESS, ucCode, pData, iLength);
}

int IsZelo(void)
{
    FILE *file = fopen(DevicePath(ZELO_MARKER_FILE).c_str(), "r");
    if (file == nullptr)
        return 0;
    fclose(file);
    return 1;
}

// A heap copy of a packet of length bytes followed by zero bytes; null when
// memory is short.
static unsigned char *CopyPacket(const unsigned char *pPacket, int iLength)
{
    unsigned char *copy = static_cast<unsigned char *>(malloc(static_cast<size_t>(iLength) + PACKET_COPY_PAD));
    if (copy == nullptr)
        return nullptr;
    memcpy(copy, pPacket, static_cast<size_t>(iLength));
    memset(copy + iLength, 0, PACKET_COPY_PAD);
    return copy;
}

static bool IsDataStreamCode(unsigned char ucCode)
{
    return ucCode == CPT_DATA_STREAM || ucCode == CPT_AUDI_DATA_STREAM || ucCode == CPT_DATA_STREAM_EX ||
           ucCode == CPT_VW_DATA_STREAM;
}

// Item count of a data-stream packet: 8 bits for codes 4 and 13, 16 bits for
// 18 and 19; 0 when the payload is too short to hold it.
static unsigned DataStreamCount(const unsigned char *pPacket, int iLength)
{
    const int iPayload = iLength - static_cast<int>(PACKET_HEADER_SIZE);
    const unsigned char ucCode = pPacket[PACKET_CODE];
    if (ucCode == CPT_DATA_STREAM || ucCode == CPT_AUDI_DATA_STREAM)
        return iPayload >= 1 ? pPacket[PACKET_PAYLOAD] : 0;
    return iPayload >= 2 ? GetBigEndian16(pPacket + PACKET_PAYLOAD) : 0;
}

// ---------------------------------------------------------------- dispatch
// Screen builders by command code; wParam tells the packet's source.  Codes
// without a builder show nothing and are not answered by the window, and the
// screen left on display answers nothing either.
typedef void (*ShowBuilder)(WPARAM wParam);

static ShowBuilder BuilderOf(unsigned char ucCode)
{
    switch (ucCode) {
    case CPT_MENU:
        return [](WPARAM) { OnCreateMENU(); };
    case CPT_TROUBLE_CODE:
    case CPT_TROUBLE_CODE_EX:
        return [](WPARAM) { OnCreateTroubleCode(); };
    case CPT_STREAM_SELECT:
    case CPT_STREAM_SELECT_EX:
        return [](WPARAM) { OnCreateStreamSelect(); };
    case CPT_DATA_STREAM:
    case CPT_AUDI_DATA_STREAM:
    case CPT_DATA_STREAM_EX:
    case CPT_VW_DATA_STREAM:
        return [](WPARAM) { OnCreateDataStream(); };
    case CPT_ACTIVE_TEST:
        return [](WPARAM) { OnCreateActiveTest(); };
    case CPT_NO_BUTTON_BOX:
        return [](WPARAM wParam) {
            if (wParam == SHOW_SOURCE_PRINT_CHANNEL)
                OnCreateMessageBox(MESSAGE_BOX_FROM_PRINT);
            else
                OnCreateNoButtonBox();
        };
    case CPT_MESSAGE_BOX:
        return [](WPARAM wParam) {
            OnCreateMessageBox(wParam == SHOW_SOURCE_PRINT_CHANNEL ? MESSAGE_BOX_FROM_PRINT
                                                                   : MESSAGE_BOX_FROM_DIAGNOSE);
        };
    case CPT_INPUT_INTEGER:
        return [](WPARAM) { OnCreateInputBox(); };
    case CPT_INPUT_STRING:
        return [](WPARAM) { OnCreateInputString(); };
    case CPT_INPUT_NUMERIC:
        return [](WPARAM) { OnCreateInputNumeric(); };
    case CPT_INPUT_STRING_EX:
        return [](WPARAM) { OnCreateInputStringEx(); };
    case CPT_PICTURE:
        // The picture ID: payload bytes 0 to 3 (the copy's zero padding
        // reads as 0 where the payload is shorter).
        return [](WPARAM) { OnCreateShowPicture(g_hShowWnd, GetBigEndian32(pShowData)); };
    default:
        // 12, 20 and unknown codes have no screen.
        return nullptr;
    }
}

// A request of the print process: kept apart from the diagnostic screen.
// A box without buttons is answered at once; the message box shows over the
// screen and is answered by its buttons.
static int OnPrintChannelRequest(const unsigned char *pChannel, int iLength)
{
    const unsigned char ucCode = pChannel[PACKET_CODE];
    // Packet ID 0 is the frame of an answer of this process that still
    // stands in the area: the print process numbers its requests from 1.
    if (pChannel[PACKET_ID] == 0)
        return -1;
    if (ucCode != CPT_NO_BUTTON_BOX && ucCode != CPT_MESSAGE_BOX) {
        printf("show window: print channel request %u ignored\n", ucCode);
        return -1;
    }
    unsigned char *copy = CopyPacket(pChannel, iLength);
    if (copy == nullptr)
        return -3;
    free(pPrintMessageAddress);
    pPrintMessageAddress = copy;
    iPrintMessageLength = iLength;
    if (ucCode == CPT_NO_BUTTON_BOX)
        SendDataToProcess(TARGET_PRINT_PROCESS, CPT_NO_BUTTON_BOX, nullptr, 0);
    if (ShowBuilder build = BuilderOf(ucCode))
        build(SHOW_SOURCE_PRINT_CHANNEL);
    return 0;
}

static int OnPacketReady(HWND hWnd, WPARAM wParam, LPARAM lParam)
{
    const unsigned char *pChannel = reinterpret_cast<const unsigned char *>(lParam);
    const bool bPrint = wParam == SHOW_SOURCE_PRINT_CHANNEL;
    const int iLength = PacketLength(pChannel, bPrint ? PRINT_MESSAGE_AREA_SIZE : SHOW_CHANNEL_SIZE);
    if (iLength < 0) {
        printf("show window: malformed request dropped\n");
        return -1;
    }
    if (bPrint)
        return OnPrintChannelRequest(pChannel, iLength);

    const unsigned char ucCode = pChannel[PACKET_CODE];
    // A program that sends a request waits for no answer of a box of its
    // own any more (it was restarted, say): such a box goes.
    if (iShowTestCarMessageBox == 1) {
        iShowTestCarMessageBox = 0;
        InvalidateRect(hWnd, nullptr, FALSE);
    }
    if (IsDataStreamCode(ucCode) && DataStreamCount(pChannel, iLength) == 0) {
        // An empty page asks to leave the data stream: answered "back" at
        // once, nothing is built, and the screen on display keeps its packet.
        // This request is answered, so that screen answers nothing more.
        const unsigned char ucBack = DISPLAY_BACK;
        AnswerDiagnose(ucCode, &ucBack, 1);
        ucBackStatus = 0;
        iForbidSendDataToDiagnose = 1;
        InvalidateRect(hWnd, nullptr, FALSE);
        return 0;
    }

    iForbidSendDataToDiagnose = 0;
    unsigned char *copy = CopyPacket(pChannel, iLength);
    if (copy == nullptr)
        return -3;
    free(pShareAddress);
    pShareAddress = copy;
    iShareLength = iLength;
    ucShowType = ucCode;
    pShowData = copy + PACKET_PAYLOAD;

    // Answers that do not wait for the user.
    if (ucCode == CPT_NO_BUTTON_BOX)
        AnswerDiagnose(CPT_NO_BUTTON_BOX, nullptr, 0);
    if (!IsDataStreamCode(ucCode))
        iFirstDataStreamPack = 1;
    if (IsDataStreamCode(ucCode)) {
        const unsigned char ucAnswer = ucBackStatus;
        AnswerDiagnose(ucCode, &ucAnswer, 1);
        ucBackStatus = 0;
    }
    if (ucLastShowType != CPT_ACTIVE_TEST && ucCode == CPT_ACTIVE_TEST)
        iFirstActiveTestPack = 1;
    if (ucCode == CPT_ACTIVE_TEST) {
        const unsigned char ucAnswer = ucActiveTestButton;
        AnswerDiagnose(CPT_ACTIVE_TEST, &ucAnswer, 1);
        ucActiveTestButton = 0xFF;
    }
    if (ucLastShowType == CPT_ACTIVE_TEST && ucCode != CPT_ACTIVE_TEST)
        ucActiveTestButton = 0xFF;
    ucLastShowType = ucCode;

    if (ucCode == CPT_EXIT) {
        PostMessage(hWnd, MSG_CLOSE, 0, 0);
        AnswerDiagnose(CPT_EXIT, nullptr, 0);
        return 0;
    }
    if (ShowBuilder build = BuilderOf(ucCode)) {
        // A picture page still open belongs to a program that was restarted
        // meanwhile: the new screen replaces it.
        if (g_iShowPicture == 1)
            OnShowPictureDestroy();
        build(wParam);
    } else {
        // No screen of this request: the screen on display belongs to the
        // request before it, which has been answered, and must never answer
        // this one with its own answer.  It stays answered (its answering
        // buttons greyed); HOME still restarts the program.
        iForbidSendDataToDiagnose = 1;
        InvalidateRect(hWnd, nullptr, FALSE);
    }
    return 0;
}

// ---------------------------------------------------------------- window
static void OnCreateShowWnd(HWND hWnd)
{
    g_hShowWnd = hWnd;
    ListCtrl *p = ShowReplaceList(&pBodyData, SHOW_RC_WHOLE, LCS_TITLED | LCS_DISPLAYONLY, 1, nullptr, nullptr);
    if (p != nullptr) {
        const int iLanguage = GetLanguage();
        ListCtrlSetFont(p, pFontMenuTitle, nullptr);
        ListCtrlSetItemInterval(p, 3);
        ListCtrlSetContainStyle(p, LISTCTRL_TITLE_FORMAT);
        ListCtrlSetTitle(p, ShowText[ST_INFORMATION][iLanguage]);
        ListCtrlAddItem(p, ShowText[ST_PROCESSING][iLanguage]);
    }
    SetShowFlags(1, 0, 0, 0, 0, 0, 0);
    WriteBoxInformationToPipe(g_BoxInformation);
    WriteTestVehiclesParameterToPipe(g_szVehiclesSystem, g_fVehiclesVersion);
    // The program's first request may have come before the window: it still
    // stands in the channel and the program waits for its answer.
    if (TakePendingScreenRequest() != 0)
        PostMessage(hWnd, MSG_PACKET_READY, 1, reinterpret_cast<LPARAM>(pDiagnosticShareAddress));
}

static void DestroyAllLists(void)
{
    ListCtrl **lists[] = {&pMBBodyData_Print,   &pMBButtonData_Print, &pMBBodyData_TestCar, &pMBButtonData_TestCar,
                          &pBodyData,           &pButtonData1,        &pButtonData2,        &pButtonData3,
                          &pInputBoxData,       &pLeftArrowData,      &pRightArrowData};
    for (ListCtrl **pp : lists)
        ShowDestroyList(pp);
}

static void OnCloseShowWnd(HWND hWnd)
{
    MessageBoxOnShowWndClose();
    free(pShareAddress);
    pShareAddress = nullptr;
    pShowData = nullptr;
    iShareLength = 0;
    free(pPrintMessageAddress);
    pPrintMessageAddress = nullptr;
    iPrintMessageLength = 0;
    DestroyAllLists();
    DataStreamDestroy(pSaveDataStream);
    pSaveDataStream = nullptr;
    iShowGraphicNum = 0;
    SetShowFlags(0, 0, 0, 0, 0, 0, 0);
    iShowPrintMessageBox = 0;
    iShowTestCarMessageBox = 0;
    OnShowPictureDestroy();
    g_iShowPicture = 0;
    if (g_hShowWnd == hWnd)
        g_hShowWnd = 0;
    DestroyMainWindow(hWnd);
    MainWindowThreadCleanup(hWnd);
}

static void RouteTap(int message, LPARAM lParam)
{
    void (*handler)(LPARAM, ListCtrl *) = message == MSG_LBUTTONDOWN ? OnLButtonDown : OnLButtonUp;
    ++s_iTapDepth;
    if (iShowPrintMessageBox == 1) {
        handler(lParam, pMBButtonData_Print);
    } else if (iShowTestCarMessageBox == 1) {
        handler(lParam, pMBButtonData_TestCar);
    } else if (g_iShowPicture == 1) {
        if (message == MSG_LBUTTONDOWN)
            OnShowPictureLButtonDown(lParam);
        else
            OnShowPictureLButtonUp(lParam);
    } else {
        // Each list is looked up again after the one before: a button
        // procedure may have rebuilt the screen.
        if (iShowBody)
            handler(lParam, pBodyData);
        if (iShowButton1)
            handler(lParam, pButtonData1);
        if (iShowButton2)
            handler(lParam, pButtonData2);
        if (iShowButton3)
            handler(lParam, pButtonData3);
        if (iShowArrow) {
            handler(lParam, pLeftArrowData);
            handler(lParam, pRightArrowData);
        }
        // A message without answer buttons: its button area restarts the
        // diagnostic program.
        if (message == MSG_LBUTTONDOWN && pBodyData != nullptr && pBodyData->ucWndID == CPT_NO_BUTTON_BOX &&
            iShowButton2 == 1 && HISWORD(lParam) > 240) {
            // The press has restarted it: the release must not restart it
            // once more through the HOME button.
            if (pButtonData2 != nullptr) {
                pButtonData2->iPressedItem = -1;
                std::fill(pButtonData2->Selected.begin(), pButtonData2->Selected.end(), 0);
            }
            HomeKey();
        }
    }
    if (--s_iTapDepth == 0)
        FreeDeadLists();
}

static void DrawScreen(HDC hdc)
{
    if (iShowPrintMessageBox == 1) {
        ListCtrlDraw(hdc, pMBBodyData_Print);
        ListCtrlDraw(hdc, pMBButtonData_Print);
        return;
    }
    if (iShowTestCarMessageBox == 1) {
        ListCtrlDraw(hdc, pMBBodyData_TestCar);
        ListCtrlDraw(hdc, pMBButtonData_TestCar);
        return;
    }
    if (g_iShowPicture == 1) {
        DrawPicture(hdc);
        return;
    }
    if (iShowBody)
        ListCtrlDraw(hdc, pBodyData);
    if (iShowGraphic)
        ListCtrlDrawGraphic(hdc, pBodyData, pSaveDataStream);
    if (iShowInputBox) {
        ListCtrlDraw(hdc, pInputBoxData);
        ListCtrlDrawCursor(hdc, pInputBoxData);
    }
    if (iShowButton1)
        ListCtrlDraw(hdc, pButtonData1);
    if (iShowButton2)
        ListCtrlDraw(hdc, pButtonData2);
    if (iShowButton3)
        ListCtrlDraw(hdc, pButtonData3);
    if (iShowArrow) {
        ListCtrlDraw(hdc, pLeftArrowData);
        ListCtrlDraw(hdc, pRightArrowData);
    }
}

// ---------------------------------------------------------------- keys
// The input screen on display, when it is the one of the request in flight
// and has not answered it yet: its code, else 0.
static int AnsweringInputScreen(void)
{
    if (pBodyData == nullptr || iForbidSendDataToDiagnose == 1 || pBodyData->ucWndID != ucShowType)
        return 0;
    return pBodyData->ucWndID;
}

// Keys act on input screens only (an edit field shown, no message box over
// it): backspace edits, Enter and Escape answer a text input with its own
// answer and act as "OK" and "CANCEL" of a number input.
static void OnKeyDownShowWnd(HWND hWnd, int iScanCode)
{
    if (iShowInputBox != 1 || pInputBoxData == nullptr || iShowPrintMessageBox == 1 || iShowTestCarMessageBox == 1)
        return;
    std::string text = InputEditText();
    switch (iScanCode) {
    case SCANCODE_BACKSPACE:
        if (!text.empty()) {
            text.pop_back();
            InputSetEditText(text);
            InvalidateRect(hWnd, &pInputBoxData->rcArea, FALSE);
            // "OK" and "BACK SPACE" grey out on an empty text.
            if (text.empty() && pButtonData1 != nullptr)
                InvalidateRect(hWnd, &pButtonData1->rcArea, FALSE);
        }
        break;
    case SCANCODE_ESCAPE:
    case SCANCODE_ENTER: {
        const int iScreen = AnsweringInputScreen();
        std::vector<unsigned char> answer;
        if (iScreen == CPT_INPUT_INTEGER || iScreen == CPT_INPUT_NUMERIC) {
            OnNumberInputKey(iScanCode);  // their own answers, with their checks
            break;
        }
        if (iScreen == CPT_INPUT_STRING_EX)
            answer.push_back(iScanCode == SCANCODE_ENTER ? INPUT_ANSWER_OK : INPUT_ANSWER_CANCEL);
        else if (iScreen != CPT_INPUT_STRING || iScanCode != SCANCODE_ENTER)
            break;
        answer.insert(answer.end(), text.begin(), text.end());
        answer.push_back(0);
        iForbidSendDataToDiagnose = 1;
        AnswerDiagnose(static_cast<unsigned char>(iScreen), answer.data(), static_cast<int>(answer.size()));
        InvalidateRect(hWnd, nullptr, FALSE);
        break;
    }
    default:
        break;
    }
}

// Characters are typed into the edit field of a text input.
static void OnCharShowWnd(HWND hWnd, WPARAM wParam)
{
    if (iShowInputBox != 1 || pInputBoxData == nullptr || pBodyData == nullptr ||
        (pBodyData->ucWndID != CPT_INPUT_STRING && pBodyData->ucWndID != CPT_INPUT_STRING_EX) ||
        iShowPrintMessageBox == 1 || iShowTestCarMessageBox == 1)
        return;
    if (wParam == 8 || wParam == 10)
        return;
    std::string text = InputEditText();
    if (wParam < 0x20 || wParam > 0x7E || text.size() + 1 > INPUT_TEXT_MAX) {
        Ping();
        return;
    }
    text += static_cast<char>(wParam);
    InputSetEditText(text);
    InvalidateRect(hWnd, &pInputBoxData->rcArea, FALSE);
    if (pButtonData1 != nullptr)
        InvalidateRect(hWnd, &pButtonData1->rcArea, FALSE);
}

// Everything is drawn off-screen and copied in one block, so pages that
// are refreshed several times a second do not flicker.
static void OnPaintShowWnd(HWND hWnd)
{
    HDC hdc = BeginPaint(hWnd);
    HDC hMem = CreateCompatibleDCEx(hdc, SCREEN_WIDTH, SCREEN_HEIGHT);
    HDC hTarget = hMem != HDC_INVALID ? hMem : hdc;
    SetBrushColor(hTarget, GetWindowBkColor(hWnd));
    FillBox(hTarget, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    DrawScreen(hTarget);
    if (hMem != HDC_INVALID) {
        BitBlt(hMem, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, hdc, 0, 0, 0);
        DeleteCompatibleDC(hMem);
    }
    EndPaint(hWnd, hdc);
}

int ShowWndProc(HWND hWnd, int message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MSG_CREATE:
        OnCreateShowWnd(hWnd);
        return 0;
    case MSG_PACKET_READY:
        return OnPacketReady(hWnd, wParam, lParam);
    case MSG_LBUTTONDOWN:
    case MSG_LBUTTONUP:
        RouteTap(message, lParam);
        return 0;
    case MSG_KEYDOWN:
        OnKeyDownShowWnd(hWnd, static_cast<int>(wParam));
        return 0;
    case MSG_CHAR:
        OnCharShowWnd(hWnd, wParam);
        return 0;
    case MSG_PAINT:
        OnPaintShowWnd(hWnd);
        return 0;
    case MSG_TIMER:
        if (g_iShowPicture == 1)
            OnTimerShowPicture(static_cast<int>(wParam));
        break;
    case MSG_CLOSE:
        OnCloseShowWnd(hWnd);
        return 0;
    default:
        break;
    }
    return DefaultMainWinProc(hWnd, message, wParam, lParam);
}

void InitShowCreateWndInfo(PMAINWINCREATE pCreateInfo, HWND hHosting)
{
    if (pCreateInfo == nullptr)
        return;
    *pCreateInfo = MAINWINCREATE{};
    pCreateInfo->dwStyle = WS_NONE;
    pCreateInfo->dwExStyle = WS_EX_NONE;
    pCreateInfo->spCaption = " ";
    pCreateInfo->hHosting = hHosting;
    pCreateInfo->MainWindowProc = ShowWndProc;
    pCreateInfo->lx = 0;
    pCreateInfo->ty = 0;
    pCreateInfo->rx = SCREEN_WIDTH;
    pCreateInfo->by = SCREEN_HEIGHT;
    pCreateInfo->iBkColor = SysPixelIndex[15];
}

int CreateShowWnd(HWND hHosting)
{
    if (g_hShowWnd != 0)
        return -1;
    MAINWINCREATE info;
    InitShowCreateWndInfo(&info, hHosting);
    HWND hWnd = CreateMainWindow(&info);
    if (hWnd == HWND_INVALID) {
        g_hShowWnd = 0;
        return -1;
    }
    g_hShowWnd = hWnd;
    ShowWindow(hWnd, SW_SHOWNORMAL);
    return 0;
}

// ---------------------------------------------------------------- page bars
static bool AnyMarkSet(const ListCtrl *pList)
{
    if (pList == nullptr)
        return false;
    for (unsigned char byte : pList->Selected)
        if (byte != 0)
            return true;
    return false;
}

static void PreDrawPaging(ListCtrl *pList)
{
    ListCtrlEnableAllItem(pList);
    if (!ListCtrlIsEnablePageUpDown(pBodyData, 0))
        ListCtrlDisableItem(pList, 0);
    if (!ListCtrlIsEnablePageUpDown(pBodyData, 1))
        ListCtrlDisableItem(pList, 1);
}

// OK of the stream selection: the first visible item and the marks of the
// body, by the screen's code.
static void AnswerStreamSelection(void)
{
    // Once per request, and only with an item marked (BACK answers none).
    if (pBodyData == nullptr || iForbidSendDataToDiagnose == 1 || !AnyMarkSet(pBodyData) ||
        pBodyData->ucWndID != ucShowType)
        return;
    const unsigned char ucCode = pBodyData->ucWndID;
    const ListCtrlBits &marks = pBodyData->Selected;
    const int iFirst = BodyFirstLine();
    std::vector<unsigned char> data;
    if (ucCode == CPT_STREAM_SELECT) {
        data.push_back(static_cast<unsigned char>(iFirst));
        data.push_back(static_cast<unsigned char>(marks.size()));
    } else if (ucCode == CPT_STREAM_SELECT_EX) {
        g_iExitThread = 1;
        data.resize(4);
        PutBigEndian16(data.data(), static_cast<unsigned>(iFirst));
        PutBigEndian16(data.data() + 2, static_cast<unsigned>(marks.size()));
    } else {
        return;
    }
    data.insert(data.end(), marks.begin(), marks.end());
    iForbidSendDataToDiagnose = 1;
    AnswerDiagnose(ucCode, data.data(), static_cast<int>(data.size()));
}

void OnLButtonUp_PAGEUPDOWNOK(int iItem)
{
    if (iItem == 0 || iItem == 1)
        ListCtrlPageUpDown(pBodyData, iItem);
    else if (iItem == 2)
        AnswerStreamSelection();
}

void OnPreDraw_PAGEUPDOWNOK(ListCtrl *pList)
{
    PreDrawPaging(pList);
    if (!AnyMarkSet(pBodyData) || iForbidSendDataToDiagnose == 1)
        ListCtrlDisableItem(pList, 2);
}

void OnLButtonUp_PAGEUPDOWNPRINT(int iItem)
{
    if (iItem == 0 || iItem == 1)
        ListCtrlPageUpDown(pBodyData, iItem);
    else if (iItem == 2)
        ++s_iPrintActiveTestTimes;
}

void OnPreDraw_PAGEUPDOWNPRINT(ListCtrl *pList)
{
    PreDrawPaging(pList);
    if (pBodyData == nullptr || pBodyData->iItemNum == 0)
        ListCtrlDisableItem(pList, 2);
}
