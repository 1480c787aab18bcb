// Fuzz target: requests of the trouble code, stream selection, data-stream,
// message box, input and actuation test screens (codes 1 to 9, 13 to 19, with a request
// that has no screen, code 20, in between) taken in by a show window on the headless screen,
// message boxes of the print process through the print channel, and the
// user's taps, typed characters, keys and redraws between them.
//
// The input is a run of steps, each a byte of kind and its arguments:
//   kind % 12 = 0..3  a request: a code byte (an index into kCodes), a
//                     2-byte big-endian payload length (cut to the input left
//                     and to the channel), the payload
//   4                 a tap on the first button bar: the column byte
//   5                 a tap on the second button bar: one byte; 0 and 1
//                     BACK and PRINT of the toolbar, on an actuation test
//                     also any other point of the bar: x = (byte - 2) *
//                     239 / 253 (the arrows included)
//   6                 a tap on the body: one byte, the row's y
//   7                 a redraw
//   8                 a request of the print process: a byte whose low bit
//                     picks code 5 or 6, the packet ID byte, a 2-byte length
//                     (cut to the input and to the message area), the payload
//   9                 a tap anywhere but on HELP: x and y bytes (x * 240 / 256,
//                     y * 300 / 256)
//   10                a typed character: its byte
//   11                a key: one byte, backspace, Escape or Enter by % 3
// Properties, besides the sanitizers' (nothing is read or written past any
// buffer): every data-stream page is answered once, at once, with the
// user's action (0xFF for an empty page); every actuation test page is
// answered once, at once, with the button pressed on the page before it
// (0xFF for none and after another screen), and a press is only taken from
// a button under the pen, once a page; its rows are the items that lie
// wholly inside the page; a message without buttons
// (code 5) at once with nothing; the other requests are not answered when
// they are taken in; a tap or key answers only the request in flight, with
// its own code and at most once; the answer of the stream selection is the
// first visible item and the body's marks (capacity / 8 bytes, none beyond
// its rows); a message box answers a button it had on display; an integer
// answer has 4 bytes; text answers end in their zero and hold at most 36
// characters, a numeric "OK" a number with no more decimals than its
// packet allows; no edit text grows past 36 characters; the print
// process's requests are answered to the print process only, a box once,
// with a button it had on display, also when the window closes; the
// recorder is only handed texts inside the packet.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "print/PrintQueue.h"
#include "resources/GagFormat.h"
#include "resources/Language.h"
#include "screens/ScreenCallouts.h"
#include "screens/Show.h"
#include "screens/ShowActiveTest.h"
#include "screens/ShowDataStream.h"
#include "screens/ShowInput.h"
#include "screens/ShowMessageBox.h"
#include "screens/ShowTroubleCode.h"
#include "screens/Toolbar.h"
#include "shell/CommunicationPacketFormat.h"
#include "shell/DisplayLayout.h"
#include "shell/MultiProcess.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const unsigned char kCodes[] = {CPT_TROUBLE_CODE,     CPT_STREAM_SELECT,   CPT_DATA_STREAM,
                                CPT_AUDI_DATA_STREAM, CPT_TROUBLE_CODE_EX, CPT_STREAM_SELECT_EX,
                                CPT_DATA_STREAM_EX,   CPT_VW_DATA_STREAM,  CPT_MENU,
                                CPT_MESSAGE_BOX,      CPT_NO_BUTTON_BOX,   CPT_INPUT_INTEGER,
                                CPT_INPUT_STRING,     CPT_INPUT_NUMERIC,   CPT_INPUT_STRING_EX,
                                CPT_FILE_DIALOG,      CPT_ACTIVE_TEST};

volatile sig_atomic_t g_iAnswers = 0;
void CountAnswer(int)
{
    g_iAnswers = g_iAnswers + 1;
}

volatile sig_atomic_t g_iPrintAnswers = 0;
void CountPrintAnswer(int)
{
    g_iPrintAnswers = g_iPrintAnswers + 1;
}

bool IsDataStream(unsigned char ucCode)
{
    return ucCode == CPT_DATA_STREAM || ucCode == CPT_AUDI_DATA_STREAM || ucCode == CPT_DATA_STREAM_EX ||
           ucCode == CPT_VW_DATA_STREAM;
}

// Items of an actuation test payload that lie wholly inside it, read here
// on their own: behind the n button IDs the item count, then items of an ID
// and a terminated text.
int WholeActiveTestItems(const uint8_t *p, size_t n)
{
    if (n < 1)
        return 0;
    size_t offset = 1 + 4 * static_cast<size_t>(p[0]);
    if (offset >= n)
        return 0;
    const unsigned m = p[offset++];
    unsigned k = 0;
    for (; k < m; ++k) {
        if (n - offset < 4)
            break;
        offset += 4;
        const void *zero = memchr(p + offset, 0, n - offset);
        if (zero == nullptr)
            break;
        offset = static_cast<size_t>(static_cast<const uint8_t *>(zero) - p) + 1;
    }
    return static_cast<int>(k);
}

// Requests the user answers (menu items, BACK, OK, the buttons of boxes and
// input screens, Enter and Escape).
bool AnswersByUser(unsigned char ucCode)
{
    return ucCode == CPT_MENU || ucCode == CPT_TROUBLE_CODE || ucCode == CPT_TROUBLE_CODE_EX ||
           ucCode == CPT_STREAM_SELECT || ucCode == CPT_STREAM_SELECT_EX || ucCode == CPT_MESSAGE_BOX ||
           ucCode == CPT_INPUT_INTEGER || ucCode == CPT_INPUT_STRING || ucCode == CPT_INPUT_NUMERIC ||
           ucCode == CPT_INPUT_STRING_EX;
}

// The answers of the buttons of a box bar on display.
std::vector<int> BoxAnswers(const ListCtrl *pBar)
{
    std::vector<int> answers;
    for (int i = 0; pBar != nullptr && i < pBar->iItemNum; ++i) {
        const std::string label = pBar->ItemText[static_cast<size_t>(i)].get();
        if (label == "OK" || label == INVALID_MESSAGE_BOX_TEXT)
            answers.push_back(MESSAGE_BOX_ANSWER_OK);
        else if (label == "CANCEL")
            answers.push_back(MESSAGE_BOX_ANSWER_CANCEL);
        else if (label == "YES")
            answers.push_back(MESSAGE_BOX_ANSWER_YES);
        else if (label == "NO")
            answers.push_back(MESSAGE_BOX_ANSWER_NO);
        else if (label == "RETRY")
            answers.push_back(MESSAGE_BOX_ANSWER_RETRY);
    }
    return answers;
}

bool Has(const std::vector<int> &values, int v)
{
    return std::find(values.begin(), values.end(), v) != values.end();
}

// A zero-terminated text of n bytes (the zero included) of at most 36
// characters.
bool IsEditAnswer(const unsigned char *p, size_t n)
{
    return n >= 1 && n <= INPUT_TEXT_MAX + 1 && p[n - 1] == 0 && memchr(p, 0, n - 1) == nullptr;
}

// A number the numeric keypad types: a sign, digits, a "." and at most
// iDecimals digits after it; at least one digit.
bool IsNumber(const std::string &text, int iDecimals)
{
    size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    bool bDigit = false;
    while (i < text.size() && isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        bDigit = true;
    }
    if (i < text.size() && text[i] == '.') {
        const size_t iDot = i++;
        while (i < text.size() && isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            bDigit = true;
        }
        if (i - iDot - 1 > static_cast<size_t>(iDecimals))
            return false;
    }
    return bDigit && i == text.size();
}

void WriteLibraryFile(const std::string &path, const std::vector<std::pair<uint32_t, std::string>> &texts)
{
    std::vector<GagEntry> entries;
    for (const auto &t : texts) {
        GagEntry e;
        e.ulId = t.first;
        e.text.assign(t.second.begin(), t.second.end());
        entries.push_back(e);
    }
    GagWriteOptions options;
    options.szSignature = "WCX";
    std::vector<unsigned char> out;
    std::string error;
    FUZZ_CHECK(GagBuildLibrary(entries, options, out, error));
    FILE *fp = fopen(path.c_str(), "wb");
    FUZZ_CHECK(fp != nullptr);
    FUZZ_CHECK(fwrite(out.data(), 1, out.size(), fp) == out.size());
    FUZZ_CHECK(fclose(fp) == 0);
}

// The device root with the make's libraries: texts for the IDs 1 to 3.
const std::string &Root()
{
    static const std::string s_root = [] {
        using namespace std::string_literals;
        const std::string root = fuzz::ScratchDir();
        const std::string make = root + "/make";
        FUZZ_CHECK(mkdir(make.c_str(), 0700) == 0);
        // The libraries and whatever the screen leaves under its root go at
        // exit, before the scratch directory itself.
        static std::string s_root = root;
        atexit([] {
            std::error_code ignored;
            for (const auto &entry : std::filesystem::directory_iterator(s_root, ignored))
                std::filesystem::remove_all(entry.path(), ignored);
        });
        SetLanguage(LANG_EN);
        InitFileName(nullptr);
        FUZZ_CHECK(InitFileName(make.c_str()) == 0);
        WriteLibraryFile(FileName[FN_TCODE], {{1, "P0001\0Sensor circuit"s}, {2, "P0002"}});
        WriteLibraryFile(FileName[FN_TCODES], {{1, "Current"}});
        WriteLibraryFile(FileName[FN_DSTREAM], {{1, "SPEED\0km/h"s}, {2, "GEAR"}, {3, "VOLTAGE\0V"s}});
        WriteLibraryFile(FileName[FN_DSTREAMU], {{1, "rpm"}});
        WriteLibraryFile(FileName[FN_DSTREAM_BOUNDS], {{1, "0\0"s "100"}, {2, "x\0"s "y"}, {3, "5"}});
        return root;
    }();
    return s_root;
}

// Step arguments; missing bytes read as 0.
struct Reader {
    const uint8_t *p;
    size_t left;
    unsigned Byte()
    {
        if (left == 0)
            return 0;
        --left;
        return *p++;
    }
};

struct Run {
    std::vector<unsigned char> channel = std::vector<unsigned char>(SHOW_CHANNEL_SIZE, 0);
    std::vector<unsigned char> print = std::vector<unsigned char>(PRINT_CHANNEL_SIZE, 0);
    HWND hShow = HWND_INVALID;
    unsigned char ucInFlight = 0;  // code of the request in flight (0: none yet)
    bool bAnswered = true;         // ... answered already
    std::vector<int> boxAnswers;   // the buttons of its message box
    int iDecimalsAllowed = 0;      // the decimal places its numeric packet allows
    bool bPrintWaiting = false;    // a message box of the print process waits for its answer
    std::vector<int> printAnswers; // ... the buttons it shows
    // Code of the last request that replaced the screen's packet (an empty
    // data-stream page does not), and the actuation button pressed since
    // the last actuation test page (-1: none).
    unsigned char ucLastScreen = 0;
    int iPressed = -1;

    void Send(unsigned char ucCode, const uint8_t *pPayload, size_t nPayload)
    {
        const unsigned char ucPending = ucBackStatus;
        const sig_atomic_t iBefore = g_iAnswers;
        FUZZ_CHECK(PacketWrite(channel.data(), channel.size(), 7, ucCode, pPayload, nPayload) >= 0);
        SendMessage(hShow, MSG_PACKET_READY, SHOW_SOURCE_SHOW_CHANNEL, reinterpret_cast<LPARAM>(channel.data()));
        ucInFlight = ucCode;
        bAnswered = false;
        bool bEmptyDataStream = false;
        if (IsDataStream(ucCode)) {
            const bool bShort = ucCode == CPT_DATA_STREAM || ucCode == CPT_AUDI_DATA_STREAM;
            unsigned uCount = 0;
            if (bShort && nPayload >= 1)
                uCount = pPayload[0];
            else if (!bShort && nPayload >= 2)
                uCount = GetBigEndian16(pPayload);
            bEmptyDataStream = uCount == 0;
            FUZZ_CHECK(g_iAnswers == iBefore + 1);
            size_t n = 0;
            const unsigned char *pAnswer = PacketPayload(channel.data(), channel.size(), &n);
            FUZZ_CHECK(pAnswer != nullptr && n == 1 && channel[PACKET_CODE] == ucCode);
            FUZZ_CHECK(pAnswer[0] == (uCount == 0 ? 0xFF : ucPending));
            bAnswered = true;
            if (pBodyData != nullptr && pBodyData->ucWndID == ucCode && pSaveDataStream != nullptr)
                FUZZ_CHECK(pBodyData->iItemNum == pSaveDataStream->iItemNum);
        } else if (ucCode == CPT_ACTIVE_TEST) {
            FUZZ_CHECK(g_iAnswers == iBefore + 1);
            size_t n = 0;
            const unsigned char *pAnswer = PacketPayload(channel.data(), channel.size(), &n);
            FUZZ_CHECK(pAnswer != nullptr && n == 1 && channel[PACKET_CODE] == CPT_ACTIVE_TEST);
            const int iExpected = ucLastScreen == CPT_ACTIVE_TEST && iPressed >= 0 ? iPressed : 0xFF;
            FUZZ_CHECK(pAnswer[0] == iExpected);
            bAnswered = true;
            FUZZ_CHECK(pBodyData != nullptr && pBodyData->ucWndID == CPT_ACTIVE_TEST);
            FUZZ_CHECK(pBodyData->iItemNum == WholeActiveTestItems(pPayload, nPayload));
            if (ucLastScreen != CPT_ACTIVE_TEST) {
                // A new screen: the buttons whose IDs lie inside.
                const size_t nButtons = nPayload >= 1 ? std::min<size_t>(pPayload[0], (nPayload - 1) / 4) : 0;
                FUZZ_CHECK(ActiveTestButtons() == static_cast<int>(nButtons));
            }
            FUZZ_CHECK(pButtonData2 != nullptr && pButtonData2->iItemNum == std::max(ActiveTestButtons(), 1));
        } else if (ucCode == CPT_NO_BUTTON_BOX) {
            FUZZ_CHECK(g_iAnswers == iBefore + 1);
            FUZZ_CHECK(GetBigEndian16(channel.data()) == PACKET_HEADER_SIZE && channel[PACKET_CODE] == ucCode);
            bAnswered = true;
        } else {
            FUZZ_CHECK(g_iAnswers == iBefore);
        }
        if (pBodyData != nullptr && pBodyData->ucWndID == ucCode &&
            (ucCode == CPT_TROUBLE_CODE || ucCode == CPT_TROUBLE_CODE_EX))
            FUZZ_CHECK(pBodyData->iItemNum == TroubleCodeEntries(pShareAddress));
        if (ucCode == CPT_MESSAGE_BOX) {
            FUZZ_CHECK(iShowTestCarMessageBox == 1);
            boxAnswers = BoxAnswers(pMBButtonData_TestCar);
            FUZZ_CHECK(!boxAnswers.empty());
        }
        if (!bEmptyDataStream) {
            iPressed = -1;  // reported, or dropped by another screen
            ucLastScreen = ucCode;
        }
        if (ucCode == CPT_INPUT_NUMERIC) {
            const char *pDecimals = PacketText(pShareAddress, 3);
            iDecimalsAllowed = pDecimals != nullptr ? static_cast<unsigned char>(*pDecimals) : 0;
            FUZZ_CHECK(s_iDecimalDigits <= iDecimalsAllowed);
        }
    }

    // A request of the print process in the message area.
    void SendPrint(unsigned char ucCode, unsigned char ucID, const uint8_t *pPayload, size_t nPayload)
    {
        const sig_atomic_t iBefore = g_iPrintAnswers;
        const sig_atomic_t iDiagnostic = g_iAnswers;
        std::fill(print.begin(), print.begin() + PRINT_MESSAGE_AREA_SIZE, 0);
        FUZZ_CHECK(PacketWrite(print.data(), PRINT_MESSAGE_AREA_SIZE, ucID, ucCode, pPayload, nPayload) >= 0);
        SendMessage(hShow, MSG_PACKET_READY, SHOW_SOURCE_PRINT_CHANNEL, reinterpret_cast<LPARAM>(print.data()));
        FUZZ_CHECK(g_iAnswers == iDiagnostic);
        if (ucID == 0) {
            // The frame of an answer: never taken for a request.
            FUZZ_CHECK(g_iPrintAnswers == iBefore);
            return;
        }
        // (The print process waits for one answer at a time: a box of its
        // own never stands when it sends the next.)
        if (ucCode == CPT_NO_BUTTON_BOX) {
            FUZZ_CHECK(g_iPrintAnswers == iBefore + 1);
            FUZZ_CHECK(GetBigEndian16(print.data()) == PACKET_HEADER_SIZE && print[PACKET_CODE] == ucCode);
            bPrintWaiting = false;
        } else {
            FUZZ_CHECK(g_iPrintAnswers == iBefore);
            FUZZ_CHECK(iShowPrintMessageBox == 1);
            printAnswers = BoxAnswers(pMBButtonData_Print);
            FUZZ_CHECK(!printAnswers.empty());
            bPrintWaiting = true;
        }
    }

    // The print process's answers since iBefore: one at most, to a box that
    // waits, with a button it shows.
    void CheckPrintAnswers(sig_atomic_t iBefore)
    {
        const int iNew = static_cast<int>(g_iPrintAnswers - iBefore);
        FUZZ_CHECK(iNew == 0 || iNew == 1);
        if (iNew == 0)
            return;
        FUZZ_CHECK(bPrintWaiting);
        bPrintWaiting = false;
        size_t n = 0;
        const unsigned char *pAnswer = PacketPayload(print.data(), PRINT_MESSAGE_AREA_SIZE, &n);
        FUZZ_CHECK(pAnswer != nullptr && n == 1 && print[PACKET_ID] == 0 && print[PACKET_CODE] == CPT_MESSAGE_BOX);
        FUZZ_CHECK(Has(printAnswers, pAnswer[0]));
    }

    // The answer standing in the channel after a tap or a key.
    void CheckAnswer()
    {
        FUZZ_CHECK(!bAnswered && AnswersByUser(ucInFlight));
        FUZZ_CHECK(channel[PACKET_CODE] == ucInFlight);
        bAnswered = true;
        size_t n = 0;
        const unsigned char *pAnswer = PacketPayload(channel.data(), channel.size(), &n);
        FUZZ_CHECK(pAnswer != nullptr);
        switch (ucInFlight) {
        case CPT_STREAM_SELECT:
        case CPT_STREAM_SELECT_EX: {
            FUZZ_CHECK(pBodyData != nullptr);
            const size_t nHead = ucInFlight == CPT_STREAM_SELECT ? 2 : 4;
            const size_t nMarks = static_cast<size_t>(pBodyData->iCapacity) / 8;
            FUZZ_CHECK(n == nHead + nMarks);
            for (size_t i = static_cast<size_t>(pBodyData->iItemNum); i < nMarks * 8; ++i)
                FUZZ_CHECK((pAnswer[nHead + i / 8] & (0x80u >> (i % 8))) == 0);
            break;
        }
        case CPT_MESSAGE_BOX:
            FUZZ_CHECK(n == 1 && Has(boxAnswers, pAnswer[0]));
            break;
        case CPT_INPUT_INTEGER:
            FUZZ_CHECK(n == INPUT_INTEGER_ANSWER_SIZE);
            break;
        case CPT_INPUT_STRING:
            FUZZ_CHECK(IsEditAnswer(pAnswer, n));
            break;
        case CPT_INPUT_NUMERIC:
        case CPT_INPUT_STRING_EX:
            FUZZ_CHECK(n >= 2 && (pAnswer[0] == INPUT_ANSWER_OK || pAnswer[0] == INPUT_ANSWER_CANCEL));
            FUZZ_CHECK(IsEditAnswer(pAnswer + 1, n - 1));
            if (ucInFlight == CPT_INPUT_NUMERIC && pAnswer[0] == INPUT_ANSWER_OK)
                FUZZ_CHECK(IsNumber(reinterpret_cast<const char *>(pAnswer + 1), iDecimalsAllowed));
            break;
        default:
            break;
        }
    }

    // A user action: a tap, a character or a key.  Only the request in
    // flight is answered, with its own code, once; HOME restarts the program
    // (there is none to start here), after which nothing answers.
    void Act(int message, WPARAM wParam, LPARAM lParam)
    {
        const sig_atomic_t iBefore = g_iAnswers;
        const sig_atomic_t iPrintBefore = g_iPrintAnswers;
        const unsigned char ucButtonBefore = ucActiveTestButton;
        if (message == MSG_LBUTTONDOWN) {
            const int x = LOSWORD(lParam), y = HISWORD(lParam);
            const bool bTestButtons = iShowButton2 == 1 && pButtonData2 != nullptr &&
                                      pButtonData2->pButtonUpProc == OnLButtonUp_ActiveTestButton &&
                                      iShowTestCarMessageBox != 1 && iShowPrintMessageBox != 1;
            const int iUnderPen = bTestButtons ? ListCtrlPtIn(pButtonData2, x, y) : -1;
            SendMessage(hShow, MSG_LBUTTONDOWN, 0, lParam);
            SendMessage(hShow, MSG_LBUTTONUP, 0, lParam);
            if (ucActiveTestButton != ucButtonBefore) {
                // A press of the actuation test in flight: once a page, the
                // button under the pen, one of the test's own.
                FUZZ_CHECK(ucButtonBefore == 0xFF && iPressed < 0);
                FUZZ_CHECK(ucInFlight == CPT_ACTIVE_TEST);
                FUZZ_CHECK(ucActiveTestButton == iUnderPen && iUnderPen < ActiveTestButtons());
                iPressed = ucActiveTestButton;
            }
        } else {
            SendMessage(hShow, message, wParam, lParam);
        }
        const int iNew = static_cast<int>(g_iAnswers - iBefore);
        FUZZ_CHECK(iNew == 0 || iNew == 1);
        if (iNew == 1)
            CheckAnswer();
        CheckPrintAnswers(iPrintBefore);
        if (iDiagnosticProcessID == 0) {
            iDiagnosticProcessID = getpid();
            bAnswered = true;
        }
    }

    void Tap(int x, int y) { Act(MSG_LBUTTONDOWN, 0, MAKELONG(x, y)); }

    void TapBar1(unsigned uColumn)
    {
        if (iShowButton1 != 1 || pButtonData1 == nullptr)
            return;
        const int iColumns = std::max(pButtonData1->iShowRowOrColNum, 1);
        const int iColumn = static_cast<int>(uColumn % static_cast<unsigned>(iColumns));
        Tap((iColumn * 240 + 120) / iColumns, (SHOW_RC_BUTTON1.top + SHOW_RC_BUTTON1.bottom) / 2);
    }
};

// Each text the recorder is handed lies within the payload of the packet
// shown, terminated there.
void CheckSaved(const char *pName, const char *pUnit, const char *pValue, int iIndex, int iCount)
{
    FUZZ_CHECK(pName != nullptr && pUnit != nullptr && pValue != nullptr);
    FUZZ_CHECK(iIndex >= 0 && iIndex < iCount);
    FUZZ_CHECK(pSaveDataStream != nullptr && iCount == pSaveDataStream->iItemNum);
    const char *pBegin = reinterpret_cast<const char *>(pShareAddress + PACKET_PAYLOAD);
    const char *pEnd = reinterpret_cast<const char *>(pShareAddress + iShareLength);
    FUZZ_CHECK(pValue >= pBegin && pValue < pEnd);
    FUZZ_CHECK(memchr(pValue, 0, static_cast<size_t>(pEnd - pValue)) != nullptr);
}

void ResetScreenState()
{
    ucShowType = 0xFF;
    ucLastShowType = 0xFF;
    ucActiveTestButton = 0xFF;
    ucBackStatus = 0;
    iFirstDataStreamPack = 1;
    iFirstActiveTestPack = 0;
    iForbidSendDataToDiagnose = 0;
    s_iPrintDataStreamTimes = 0;
    s_iPrintActiveTestTimes = 0;
    g_iExitThread = 0;
    iStreamIsSave = 0;
    iStreamIsFirst = 1;
    bIsPrinting = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The process-wide things this run changes, given back at its end (the
    // plain test suite runs it among other tests).
    const std::string root = Root();
    setenv("CORTALIX_ROOT", root.c_str(), 1);
    setenv("CORTALIX_SCREEN", "headless", 1);
    SetLanguage(LANG_EN);
    InitFileName(nullptr);
    InitFileName((root + "/make").c_str());
    struct sigaction action = {}, oldAction = {}, oldPrintAction = {};
    action.sa_handler = CountAnswer;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &oldAction);
    action.sa_handler = CountPrintAnswer;
    sigaction(SIGUSR2, &action, &oldPrintAction);
    unsigned char *pOldChannel = pDiagnosticShareAddress;
    unsigned char *pOldPrintChannel = pPrintShareAddress;
    const pid_t oldDiagnostic = iDiagnosticProcessID;
    const pid_t oldPrint = iPrintProcessID;
    SaveStreamObserver pfOldObserver = g_pfSaveStreamObserver;

    Run run;
    pDiagnosticShareAddress = run.channel.data();
    pPrintShareAddress = run.print.data();
    iDiagnosticProcessID = getpid();
    iPrintProcessID = getpid();
    g_iPrintAnswers = 0;
    g_pfSaveStreamObserver = CheckSaved;
    g_iAnswers = 0;
    ResetScreenState();
    FUZZ_CHECK(CreateShowWnd(0) == 0);
    run.hShow = g_hShowWnd;

    Reader in{data, size};
    int iSteps = 0;
    while (in.left > 0 && iSteps++ < 64) {
        const unsigned uKind = in.Byte() % 12;
        if (uKind <= 3) {
            const unsigned char ucCode = kCodes[in.Byte() % sizeof kCodes];
            size_t nLength = (in.Byte() << 8) | in.Byte();
            nLength = std::min({nLength, in.left, SHOW_CHANNEL_SIZE - PACKET_HEADER_SIZE});
            // The payload in a buffer of its own size: a read past it is caught.
            std::vector<uint8_t> payload(in.p, in.p + nLength);
            in.p += nLength;
            in.left -= nLength;
            run.Send(ucCode, payload.data(), payload.size());
        } else if (uKind == 4) {
            run.TapBar1(in.Byte());
        } else if (uKind == 5) {
            // BACK or PRINT (HOME would restart a program and HELP open a
            // window); anywhere on the buttons and arrows of an actuation test.
            const unsigned uArgument = in.Byte();
            const bool bActiveTest = pBodyData != nullptr && pBodyData->ucWndID == CPT_ACTIVE_TEST;
            int x = (uArgument & 1) != 0 ? 150 : 90;
            if (bActiveTest && uArgument >= 2)
                x = static_cast<int>((uArgument - 2) * 239 / 253);
            if (iShowButton2 == 1)
                run.Tap(x, (SHOW_RC_BUTTON2.top + SHOW_RC_BUTTON2.bottom) / 2);
        } else if (uKind == 6) {
            run.Tap(120, static_cast<int>(LISTCTRL_TITLE_HEIGHT + in.Byte() % 196));
        } else if (uKind == 7) {
            InvalidateRect(run.hShow, nullptr, FALSE);
            UpdateWindow(run.hShow);
        } else if (uKind == 8) {
            const unsigned char ucCode = (in.Byte() & 1) != 0 ? CPT_MESSAGE_BOX : CPT_NO_BUTTON_BOX;
            const unsigned char ucID = static_cast<unsigned char>(in.Byte());
            size_t nLength = (in.Byte() << 8) | in.Byte();
            nLength = std::min({nLength, in.left, PRINT_MESSAGE_AREA_SIZE - PACKET_HEADER_SIZE});
            std::vector<uint8_t> payload(in.p, in.p + nLength);
            in.p += nLength;
            in.left -= nLength;
            run.SendPrint(ucCode, ucID, payload.data(), payload.size());
        } else if (uKind == 9) {
            const int x = static_cast<int>(in.Byte() * 240 / 256);
            const int y = static_cast<int>(in.Byte() * 300 / 256);
            // HELP would open the help window and its own message loop.
            const bool bHelp = iShowPrintMessageBox == 0 && iShowTestCarMessageBox == 0 && iShowButton2 == 1 &&
                               pButtonData2 != nullptr &&
                               pButtonData2->pButtonUpProc == OnLButtonUp_HOMEBACKPRINTHELP &&
                               ListCtrlPtIn(pButtonData2, x, y) == TOOLBAR_HELP;
            if (!bHelp)
                run.Tap(x, y);
        } else if (uKind == 10) {
            run.Act(MSG_CHAR, in.Byte(), 0);
        } else {
            static const int keys[] = {SCANCODE_BACKSPACE, SCANCODE_ESCAPE, SCANCODE_ENTER};
            run.Act(MSG_KEYDOWN, static_cast<WPARAM>(keys[in.Byte() % 3]), 0);
        }
        DeleteAll_PrintQueue();
        FUZZ_CHECK(bIsPrinting == 0);
        FUZZ_CHECK(InputEditText().size() <= INPUT_TEXT_MAX);
    }
    InvalidateRect(run.hShow, nullptr, FALSE);
    UpdateWindow(run.hShow);
    // A box of the print process that still stands is answered on closing.
    const sig_atomic_t iPrintBefore = g_iPrintAnswers;
    SendMessage(run.hShow, MSG_CLOSE, 0, 0);
    run.CheckPrintAnswers(iPrintBefore);
    FUZZ_CHECK(!run.bPrintWaiting);
    FUZZ_CHECK(g_hShowWnd == 0 && pSaveDataStream == nullptr && pBodyData == nullptr);
    FUZZ_CHECK(pMBBodyData_Print == nullptr && pMBButtonData_TestCar == nullptr && pInputBoxData == nullptr);

    DeleteAll_PrintQueue();
    ResetScreenState();
    g_pfSaveStreamObserver = pfOldObserver;
    pDiagnosticShareAddress = pOldChannel;
    pPrintShareAddress = pOldPrintChannel;
    iDiagnosticProcessID = oldDiagnostic;
    iPrintProcessID = oldPrint;
    sigaction(SIGUSR1, &oldAction, nullptr);
    sigaction(SIGUSR2, &oldPrintAction, nullptr);
    return 0;
}
