// Program download: the run of the communication process and the modal
// dialog of the show process that follows it.
#include "box/Download.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "box/BoxInterface.h"
#include "box/Communication.h"
#include "resources/Language.h"
#include "shell/MultiProcess.h"
#include "shell/WindowHandles.h"
#include "resources/ShellProfile.h"
#include "widgets/SharedFonts.h"
#include "widgets/ListCtrl.h"

int g_iDownloadReadySeconds = DL_READY_SECONDS;

// ============================================================== communication process

namespace {

// Report step 7: the step byte, the box information record and a zero byte.
constexpr int BOXINFO_REPORT_SIZE = 1 + BOX_INFORMATION_LENGTH + 1;

// Sends one report payload and reads the answer byte: 1 for DL_EXIT.  A
// show process that cannot be reached, or an answer that is no one-byte
// packet, counts as stop: nobody is following the run any more.
int SendReportWaitAnswer(const unsigned char *pPayload, int iLength)
{
    if (CommunicationProcessSendDataToShowProcessWaitAnswer(CPT_DOWNLOAD, pPayload, iLength) != 0)
        return 1;
    size_t size = 0;
    const unsigned char *answer = PacketPayload(pDiagnosticShareAddress, SHOW_CHANNEL_SIZE, &size);
    if (answer == nullptr || size < 1)
        return 1;
    return answer[0] == DL_EXIT ? 1 : 0;
}

// The version directory of the request standing in the show channel.  The
// payload is cut at its first zero byte and never read past its end.
std::string RequestedPath(void)
{
    size_t size = 0;
    const unsigned char *payload = PacketPayload(pDiagnosticShareAddress, SHOW_CHANNEL_SIZE, &size);
    if (payload == nullptr)
        return std::string();
    const void *end = memchr(payload, 0, size);
    const size_t length = end != nullptr ? static_cast<size_t>(static_cast<const unsigned char *>(end) - payload) : size;
    return std::string(reinterpret_cast<const char *>(payload), length);
}

// The loader's ready handshake: 0x55 out, one byte back, until it is 0xAA;
// -16 when more than iSeconds whole seconds have passed.  Every attempt
// starts on an empty input queue: a stray byte of the box (or a late answer
// to an attempt before) is never taken for the answer, and no answer is left
// waiting to be read as the start of the first loader acknowledgement.
int WaitForLoader(int iSeconds)
{
    const CommTime start = CommNow();
    for (;;) {
        ClearBuffer(0);
        if (CommElapsedMs(start) / 1000 > iSeconds)
            return COMM_ERR_NOT_READY;
        unsigned char b = 0;
        SendByte(COMM_READY_REQUEST);
        if (ReceiveByte(&b) == COMM_OK && b == COMM_READY_ANSWER)
            return COMM_OK;
    }
}

}  // namespace

int DownloadCommunication(int iStep, int iValue)
{
    const unsigned char report[2] = {static_cast<unsigned char>(iStep), static_cast<unsigned char>(iValue)};
    return SendReportWaitAnswer(report, sizeof report);
}

int DownloadAtCommunicationProcess(void)
{
    // 1. Port and image.
    OpenCommunicationPort(SHELL_PROFILE);
    const std::string strImage = RequestedPath() + "/" + "DOWNLOAD.BIN";

    // 2. Reset to the loader and read the identity.  A port that cannot be
    // opened holds no box to wait for: the run fails at once, as one whose
    // box does not answer, and the process stays for the next request.
    if (ResetBox(1) == COMM_ERR_OPEN) {
        ErrorCode(COMM_ERR_OPEN);
        DownloadCommunication(DL_STEP_NO_LOADER, 0);
        return COMM_ERR_OPEN;
    }
    GetBoxVersionInfomation(g_BoxInformation);
    ResetBox(1);
    ClosePort();

    // 3.
    if (DownloadCommunication(DL_STEP_RESET, 0) == 1)
        return 1;

    // 4. Ready handshake.
    if (WaitForLoader(g_iDownloadReadySeconds) != COMM_OK) {
        ClosePort();
        DownloadCommunication(DL_STEP_NO_LOADER, 0);
        return COMM_ERR_NOT_READY;
    }

    // 5.
    if (DownloadCommunication(DL_STEP_CHECKED, 0) == 1) {
        ClosePort();
        return 1;
    }

    // 6. The image.  One the block count cannot announce is no usable image
    // either: it is refused before the loader hears of it.
    FILE *pFile = fopen(strImage.c_str(), "rb");
    long lSize = -1;
    if (pFile != nullptr && fseek(pFile, 0, SEEK_END) == 0) {
        lSize = ftell(pFile);
        if (fseek(pFile, 0, SEEK_SET) != 0)
            lSize = -1;
    }
    const int iBlocks = DownloadBlockCount(lSize);
    if (pFile == nullptr || iBlocks < 0) {
        if (pFile != nullptr)
            fclose(pFile);
        ClosePort();
        DownloadCommunication(DL_STEP_NO_FILE, 0);
        return COMM_ERR_DOWNLOAD_FILE;
    }
    const int iFull = static_cast<int>(lSize / LOADER_BLOCK_SIZE);
    const int iRest = static_cast<int>(lSize % LOADER_BLOCK_SIZE);

    int iResult = 0;
    unsigned char block[LOADER_BLOCK_SIZE];
    do {
        // 7. Block count and begin.
        const unsigned char ucCount = static_cast<unsigned char>(iBlocks);
        const unsigned char begin[2] = {0, 0};
        iResult = SendDownloadPackageGetAnswer(LOADER_BLOCK_COUNT, &ucCount, 1);
        if (iResult == 0)
            iResult = SendDownloadPackageGetAnswer(LOADER_BEGIN, begin, sizeof begin);
        if (iResult != 0) {
            DownloadCommunication(DL_STEP_XFER_FAIL, 0);
            break;
        }

        // 8. Full blocks, each followed by a progress report.
        bool bStopped = false;
        for (int i = 0; i < iFull; ++i) {
            if (fread(block, 1, sizeof block, pFile) != sizeof block) {
                // The image shrank under us: what would go out is not the image.
                iResult = COMM_ERR_DOWNLOAD_FILE;
            } else {
                iResult = SendDownloadBlock(block, LOADER_BLOCK_SIZE);
            }
            if (iResult != 0) {
                DownloadCommunication(DL_STEP_XFER_FAIL, 0);
                bStopped = true;
                break;
            }
            if (DownloadCommunication(DL_STEP_PROGRESS, static_cast<unsigned char>(100 * i / iFull)) == 1) {
                bStopped = true;
                break;
            }
        }
        if (bStopped)
            break;

        // 9. The last, partial block.
        if (iRest > 0) {
            memset(block, 0, sizeof block);
            if (fread(block, 1, static_cast<size_t>(iRest), pFile) != static_cast<size_t>(iRest))
                iResult = COMM_ERR_DOWNLOAD_FILE;
            else
                iResult = SendDownloadBlock(block, iRest);
            if (iResult != 0) {
                DownloadCommunication(DL_STEP_XFER_FAIL, 0);
                break;
            }
        }

        // 10. All sent; end command.
        if (DownloadCommunication(DL_STEP_PROGRESS, 100) == 1)
            break;
        iResult = SendDownloadPackageGetAnswer(LOADER_END, nullptr, 0);
        if (iResult != 0) {
            DownloadCommunication(DL_STEP_END_FAIL, 0);
            break;
        }

        // 11. The new box information, then completion.
        unsigned char report[BOXINFO_REPORT_SIZE] = {};
        report[0] = static_cast<unsigned char>(DL_STEP_BOXINFO);
        memcpy(report + 1, g_BoxInformation, BOX_INFORMATION_LENGTH);
        SendReportWaitAnswer(report, sizeof report);
        DownloadCommunication(DL_STEP_DONE, 0);
    } while (false);

    // 12.
    fclose(pFile);
    if (iResult == 0)
        ResetBox(0);
    ClosePort();
    ErrorCode(iResult);
    sync();
    return iResult;
}

// ============================================================== show process: the dialog

namespace {

std::string pDiagnoseProgramPath;  // the version directory of the dialog
int s_iStep = DL_STEP_START;
int iPercent = 0;
int bExitDownload = 0;
int bNotDownload = 0;

ListCtrl *plistWindow = nullptr;
ListCtrl *plistToolbar = nullptr;
ListCtrl *plistToolbarRetryCancel = nullptr;
ListCtrl *plistWaiting = nullptr;

constexpr int STATUS_X = 20;
constexpr int STATUS_Y_RESET = 64;
constexpr int STATUS_Y_CHECK = 94;
constexpr int STATUS_Y_DOWNLOAD = 124;
constexpr int STATUS_Y_FILE = 154;
constexpr RECT WINDOW_AREA = {0, 0, 239, 239};
constexpr RECT TOOLBAR_AREA = {0, 242, 239, 299};
constexpr RECT WAITING_AREA = {0, 0, 239, 299};

const char *Text(int iRow)
{
    return ShowText[iRow][GetLanguage()];
}

// The progress bar's frame (corners inclusive).
RECT ProgressFrame(void)
{
    return RECT{10, WINDOW_AREA.bottom - 50, WINDOW_AREA.right - 10, WINDOW_AREA.bottom - 20};
}

void SendRequest(void)
{
    SendDataToProcess(TARGET_COMMUNICATION_PROCESS, CPT_DOWNLOAD, pDiagnoseProgramPath.c_str(),
                      static_cast<int>(pDiagnoseProgramPath.size()) + 1);
}

void Answer(unsigned char ucAnswer)
{
    SendDataToProcess(TARGET_COMMUNICATION_PROCESS, CPT_DOWNLOAD, &ucAnswer, 1);
}

void InvalidateBelowTitle(HWND hDlg)
{
    const RECT rc = {0, LISTCTRL_TITLE_HEIGHT, 240, 300};
    InvalidateRect(hDlg, &rc, TRUE);
}

void InvalidateProgress(HWND hDlg)
{
    const RECT frame = ProgressFrame();
    const RECT rc = {frame.left, frame.top, frame.right + 1, frame.bottom + 1};
    InvalidateRect(hDlg, &rc, FALSE);
}

ListCtrl *MakeBar(HWND hDlg, const RECT &rc, int iColumns, ListCtrlButtonUpProc pUp, ListCtrlPreDrawProc pPre)
{
    ListCtrl *pList = ListCtrlCreate(hDlg, &rc, 0, iColumns, pUp, pPre);
    if (pList != nullptr)
        ListCtrlSetFont(pList, pFontButtonText, pFontButtonText);
    return pList;
}

void CreateLists(HWND hDlg)
{
    plistWindow = ListCtrlCreate(hDlg, &WINDOW_AREA, LCS_TITLED, 1, nullptr, nullptr);
    if (plistWindow != nullptr) {
        ListCtrlSetItemInterval(plistWindow, 3);
        ListCtrlSetFont(plistWindow, pFontMenuTitle, pFontMenuText);
        ListCtrlSetTitle(plistWindow, Text(ST_INITIALIZATION));
        ListCtrlAddItem(plistWindow, "");
    }
    plistToolbar = MakeBar(hDlg, TOOLBAR_AREA, 1, OnToolbar, OnToolBarPreShow);
    if (plistToolbar != nullptr)
        ListCtrlAddItem(plistToolbar, Text(ST_CANCEL));
    plistToolbarRetryCancel = MakeBar(hDlg, TOOLBAR_AREA, 2, OnToolbarRetryCancel, nullptr);
    if (plistToolbarRetryCancel != nullptr) {
        ListCtrlAddItem(plistToolbarRetryCancel, Text(ST_RETRY));
        ListCtrlAddItem(plistToolbarRetryCancel, Text(ST_CANCEL));
    }
    plistWaiting = MakeBar(hDlg, WAITING_AREA, 1, nullptr, nullptr);
    if (plistWaiting != nullptr)
        ListCtrlAddItem(plistWaiting, Text(ST_PROCESSING));
}

void DestroyLists(void)
{
    for (ListCtrl **pp : {&plistWindow, &plistToolbar, &plistToolbarRetryCancel, &plistWaiting}) {
        if (*pp != nullptr)
            ListCtrlDestroy(*pp);
        *pp = nullptr;
    }
}

void DrawStatus(HDC hdc)
{
    const int iStep = s_iStep;
    const int iMagnitude = iStep < 0 ? -iStep : iStep;
    SetBkMode(hdc, BM_TRANSPARENT);
    TextOut(hdc, STATUS_X, STATUS_Y_RESET, Text(iStep == DL_STEP_START ? ST_RESETTING : ST_RESETTING_SUCCESS));

    if (iStep == DL_STEP_RESET)
        TextOut(hdc, STATUS_X, STATUS_Y_CHECK, Text(ST_CHECKING));
    else if (iStep == DL_STEP_NO_LOADER)
        TextOut(hdc, STATUS_X, STATUS_Y_CHECK, Text(ST_CHECKING_FAILURE));
    else if (iMagnitude > 1)
        TextOut(hdc, STATUS_X, STATUS_Y_CHECK, Text(ST_CHECKING_SUCCESS));

    if (iStep == DL_STEP_PROGRESS)
        TextOut(hdc, STATUS_X, STATUS_Y_DOWNLOAD, Text(ST_DOWNLOADING));
    else if (iStep < DL_STEP_NO_LOADER)
        TextOut(hdc, STATUS_X, STATUS_Y_DOWNLOAD, Text(ST_DOWNLOADING_FAILURE));
    else if (iStep > DL_STEP_PROGRESS)
        TextOut(hdc, STATUS_X, STATUS_Y_DOWNLOAD,
                Text(iPercent == 100 ? ST_DOWNLOADING_SUCCESS : ST_DOWNLOADING_FAILURE));

    if (iStep == DL_STEP_NO_FILE) {
        TextOut(hdc, STATUS_X, STATUS_Y_FILE, Text(ST_DOWNLOAD_NOT_FOUND));
    } else if (iMagnitude > 2) {
        const RECT frame = ProgressFrame();
        SetPenColor(hdc, PIXEL_black);
        Rectangle(hdc, frame.left, frame.top, frame.right, frame.bottom);
        const int x0 = frame.left + 3, y0 = frame.top + 3;
        const int iInner = (frame.right - 3) - x0 + 1;
        const int iPercentShown = iPercent < 0 ? 0 : (iPercent > 100 ? 100 : iPercent);
        const int iWidth = iPercentShown * iInner / 100;
        if (iWidth > 0) {
            SetBrushColor(hdc, SysPixelIndex[7]);
            FillBox(hdc, x0, y0, iWidth, (frame.bottom - 3) - y0 + 1);
        }
    }
}

void OnPaint(HWND hDlg)
{
    HDC hdc = BeginPaint(hDlg);
    if (bExitDownload) {
        if (plistWaiting != nullptr)
            ListCtrlDraw(hdc, plistWaiting);
    } else {
        if (plistWindow != nullptr)
            ListCtrlDraw(hdc, plistWindow);
        ListCtrl *pBar = s_iStep < 0 ? plistToolbarRetryCancel : plistToolbar;
        if (pBar != nullptr)
            ListCtrlDraw(hdc, pBar);
        DrawStatus(hdc);
    }
    EndPaint(hDlg, hdc);
}

void OnReport(HWND hDlg, int iStep, int iValue)
{
    s_iStep = iStep;
    if (bExitDownload) {
        Answer(DL_EXIT);
        SendNotifyMessage(hDlg, MSG_COMMAND, IDC_DL_CLOSE, 0);
        return;
    }
    if (iStep == DL_STEP_PROGRESS) {
        iPercent = iValue;
        if (bNotDownload)
            InvalidateBelowTitle(hDlg);
        else
            InvalidateProgress(hDlg);
        bNotDownload = 0;
    } else if (iStep == DL_STEP_BOXINFO) {
        // The report carries the step byte, the record and a zero byte; a
        // shorter packet leaves the record as it was.
        size_t size = 0;
        const unsigned char *payload = PacketPayload(pDiagnosticShareAddress, SHOW_CHANNEL_SIZE, &size);
        if (payload != nullptr && size >= 1 + BOX_INFORMATION_LENGTH)
            memcpy(g_BoxInformation, payload + 1, BOX_INFORMATION_LENGTH);
    } else {
        InvalidateBelowTitle(hDlg);
        bNotDownload = 1;
    }
    Answer(DL_CONTINUE);
}

void OnButton(HWND hDlg)
{
    if (s_iStep == DL_STEP_DONE) {
        SendNotifyMessage(hDlg, MSG_COMMAND, IDC_DL_CLOSE, 0);
        return;
    }
    bExitDownload = 1;
    InvalidateRect(hDlg, nullptr, TRUE);
    if (s_iStep > DL_STEP_PROGRESS && iPercent < 100)
        SendNotifyMessage(hDlg, MSG_COMMAND, IDC_DL_CLOSE, 0);
    else if (iPercent == 100)
        Answer(DL_EXIT);
}

}  // namespace

void OnToolbar(int iItem)
{
    (void)iItem;
    if (g_hDlgDownload != 0)
        SendNotifyMessage(g_hDlgDownload, MSG_COMMAND, IDC_DL_BUTTON, 0);
}

void OnToolbarRetryCancel(int iItem)
{
    if (g_hDlgDownload != 0 && (iItem == 0 || iItem == 1))
        SendNotifyMessage(g_hDlgDownload, MSG_COMMAND, IDC_DL_RETRYCANCEL, iItem);
}

void OnToolBarPreShow(ListCtrl *pBar)
{
    ListCtrlUpdateItem(pBar, 0, Text(s_iStep == DL_STEP_DONE ? ST_OK : ST_CANCEL));
}

int DialogDownloadProc(HWND hDlg, int message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MSG_INITDIALOG: {
        const char *pPath = reinterpret_cast<const char *>(lParam);
        pDiagnoseProgramPath = pPath != nullptr ? pPath : "";
        g_hDlgDownload = hDlg;
        CreateLists(hDlg);
        iPercent = 0;
        s_iStep = DL_STEP_START;
        bExitDownload = 0;
        bNotDownload = 0;
        SendRequest();
        return 1;
    }
    case MSG_PACKET_READY:
        if (hDlg == g_hDlgDownload)
            OnReport(hDlg, static_cast<int>(static_cast<intptr_t>(wParam)), static_cast<int>(lParam));
        return 0;
    case MSG_COMMAND:
        if (hDlg != g_hDlgDownload)
            return 0;  // already closed
        switch (static_cast<int>(wParam)) {
        case IDC_DL_BUTTON:
            OnButton(hDlg);
            break;
        case IDC_DL_RETRYCANCEL:
            if (lParam == 0) {
                SendRequest();
                s_iStep = DL_STEP_START;
                iPercent = 0;
                bNotDownload = 0;
                InvalidateRect(hDlg, nullptr, TRUE);
            } else if (lParam == 1) {
                SendNotifyMessage(hDlg, MSG_COMMAND, IDC_DL_CLOSE, 0);
            }
            break;
        case IDC_DL_CLOSE:
            DestroyLists();
            // A dialog the user stopped ends with 2, even when a report of
            // step 5 reached it before its close: after a press has answered
            // 255 out of turn, the run's next wait ends at once on that
            // signal, so the step-7 and step-5 reports come one right after
            // the other.
            EndDialog(hDlg, s_iStep == DL_STEP_DONE && !bExitDownload ? 1 : 2);
            g_hDlgDownload = 0;
            break;
        default:
            break;
        }
        return 0;
    case MSG_LBUTTONDOWN:
    case MSG_LBUTTONUP: {
        ListCtrl *pBar = s_iStep < 0 ? plistToolbarRetryCancel : plistToolbar;
        if (pBar == nullptr)
            return 0;
        if (message == MSG_LBUTTONDOWN)
            OnLButtonDown(lParam, pBar);
        else
            OnLButtonUp(lParam, pBar);
        return 0;
    }
    case MSG_PAINT:
        OnPaint(hDlg);
        return 0;
    default:
        break;
    }
    return DefaultDialogProc(hDlg, message, wParam, lParam);
}

int CreateDownloadDialog(HWND hWnd, const char *pDiagnoseProgramPath)
{
    DLGTEMPLATE tmpl = {0, 0, 0, 0, 240, 299, " ", PIXEL_lightwhite, 0};
    return DialogBoxIndirectParam(&tmpl, hWnd, DialogDownloadProc, reinterpret_cast<LPARAM>(pDiagnoseProgramPath));
}
