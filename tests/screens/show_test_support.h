// Helpers of the show-window tests: a headless screen and device root per
// test, channel buffers standing in for the two shared-memory channels, and
// this very process standing in for the diagnostic and print processes, so
// that every answer is counted by a signal handler and read from the
// buffers.  Text libraries are written with the library writer.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui.h"
#include "print/PrintQueue.h"
#include "resources/GagFormat.h"
#include "resources/Language.h"
#include "resources/SearchID.h"
#include "screens/Show.h"
#include "shell/CommunicationPacketFormat.h"
#include "shell/MultiProcess.h"
#include "tests/support/headless_fixture.h"
#include "widgets/ListCtrl.h"
#include "tests/support/text_library_writer.h"

namespace showtest {

typedef std::vector<unsigned char> Bytes;

inline volatile sig_atomic_t g_iDiagnosticAnswers = 0;
inline volatile sig_atomic_t g_iPrintAnswers = 0;

inline void CountDiagnosticAnswer(int)
{
    g_iDiagnosticAnswers = g_iDiagnosticAnswers + 1;
}

inline void CountPrintAnswer(int)
{
    g_iPrintAnswers = g_iPrintAnswers + 1;
}

inline void PutID(Bytes &b, uint32_t id)
{
    b.push_back(static_cast<unsigned char>(id >> 24));
    b.push_back(static_cast<unsigned char>(id >> 16));
    b.push_back(static_cast<unsigned char>(id >> 8));
    b.push_back(static_cast<unsigned char>(id));
}

inline void PutText(Bytes &b, const std::string &text)
{
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
}

// A whole packet (header included) of a code and payload.
inline Bytes Packet(unsigned char ucCode, const Bytes &payload, unsigned char ucID = 9)
{
    Bytes p(PACKET_HEADER_SIZE + payload.size());
    PacketWrite(p.data(), p.size(), ucID, ucCode, payload.data(), payload.size());
    return p;
}

// A code-1 payload: selected item, first visible item, the title ID and the
// item IDs (the count byte counts the title).
inline Bytes MenuPayload(unsigned char ucSelected, unsigned char ucFirst, uint32_t titleID,
                         const std::vector<uint32_t> &items)
{
    Bytes b = {ucSelected, ucFirst, static_cast<unsigned char>(items.size() + 1)};
    PutID(b, titleID);
    for (uint32_t id : items)
        PutID(b, id);
    return b;
}


// The lines waiting in the print queue, taken out of it.
inline std::vector<std::string> DrainPrintQueue()
{
    std::vector<std::string> lines;
    while (const char *p = GetFirst_PrintQueue()) {
        lines.push_back(p);
        DeleteFirst_PrintQueue();
    }
    return lines;
}

// The text without its blanks (laid-out texts are padded with blanks).
inline std::string Squeezed(const std::string &s)
{
    std::string out;
    for (char c : s)
        if (c != ' ')
            out += c;
    return out;
}

inline std::string RightTrimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Column [start, start + len) of every row of a laid-out text of w bytes a
// row, the rows' pieces trimmed and joined by blanks.
inline std::string Column(const std::string &text, int w, int start, int len)
{
    std::string out;
    for (size_t r = 0; r + static_cast<size_t>(w) <= text.size(); r += static_cast<size_t>(w)) {
        std::string piece = RightTrimmed(text.substr(r + static_cast<size_t>(start), static_cast<size_t>(len)));
        piece.erase(0, piece.find_first_not_of(' ') == std::string::npos ? piece.size() : piece.find_first_not_of(' '));
        if (piece.empty())
            continue;
        if (!out.empty())
            out += ' ';
        out += piece;
    }
    return out;
}

// Point in the middle of item iItem of a list on its current page; (-1, -1)
// when it is not on the page.
inline POINT PointOf(ListCtrl *pList, int iItem)
{
    for (int y = pList->rcArea.top; y <= pList->rcArea.bottom; ++y)
        for (int x = pList->rcArea.left; x <= pList->rcArea.right; x += 8)
            if (ListCtrlPtIn(pList, x, y) == iItem) {
                int y2 = y;
                while (y2 + 1 <= pList->rcArea.bottom && ListCtrlPtIn(pList, x, y2 + 1) == iItem)
                    ++y2;
                int x2 = x;
                while (x2 + 1 <= pList->rcArea.right && ListCtrlPtIn(pList, x2 + 1, y) == iItem)
                    ++x2;
                return POINT{(x + x2) / 2, (y + y2) / 2};
            }
    return POINT{-1, -1};
}

// A show window on the headless screen, the channels as buffers and the
// answers counted.  The make directory is <root>/make with its libraries
// named by InitFileName; the working directory is the device root.
class ShowWindowTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        WorkIn(m_strRoot);
        SetLanguage(LANG_EN);
        InitFileName(nullptr);
        m_strMake = m_strRoot + "/make";
        std::filesystem::create_directories(m_strMake);
        InitFileName(m_strMake.c_str());
        DelIdBuffer();

        m_show.assign(SHOW_CHANNEL_SIZE, 0);
        m_print.assign(PRINT_CHANNEL_SIZE, 0);
        pDiagnosticShareAddress = m_show.data();
        pPrintShareAddress = m_print.data();
        struct sigaction action = {};
        action.sa_handler = CountDiagnosticAnswer;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &m_oldUsr1);
        action.sa_handler = CountPrintAnswer;
        sigaction(SIGUSR2, &action, &m_oldUsr2);
        iDiagnosticProcessID = getpid();
        iPrintProcessID = getpid();
        g_iDiagnosticAnswers = 0;
        g_iPrintAnswers = 0;

        ResetScreenState();
        ASSERT_EQ(CreateShowWnd(0), 0);
        m_hShow = g_hShowWnd;
        ASSERT_NE(m_hShow, HWND_INVALID);
    }

    void TearDown() override
    {
        if (g_hShowWnd != 0)
            SendMessage(g_hShowWnd, MSG_CLOSE, 0, 0);
        iDiagnosticProcessID = 0;
        iPrintProcessID = 0;
        pDiagnosticShareAddress = nullptr;
        pPrintShareAddress = nullptr;
        sigaction(SIGUSR1, &m_oldUsr1, nullptr);
        sigaction(SIGUSR2, &m_oldUsr2, nullptr);
        DelIdBuffer();
        ResetScreenState();
        HeadlessTest::TearDown();
    }

    // Module-wide state as at process start.
    static void ResetScreenState()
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
    }

    // Puts a request into the show channel and hands it to the window as
    // the signal handler would.  Returns the window's result.
    int Request(unsigned char ucCode, const Bytes &payload)
    {
        PacketWrite(m_show.data(), m_show.size(), 7, ucCode, payload.data(), payload.size());
        return SendMessage(m_hShow, MSG_PACKET_READY, SHOW_SOURCE_SHOW_CHANNEL,
                           reinterpret_cast<LPARAM>(m_show.data()));
    }

    // The answer standing in the show channel: its code and payload.
    std::pair<int, Bytes> Answer() const
    {
        size_t n = 0;
        const unsigned char *p = PacketPayload(m_show.data(), m_show.size(), &n);
        if (p == nullptr)
            return {-1, {}};
        return {m_show[PACKET_CODE], Bytes(p, p + n)};
    }

    void Tap(int x, int y)
    {
        SendMessage(m_hShow, MSG_LBUTTONDOWN, 0, MAKELONG(x, y));
        SendMessage(m_hShow, MSG_LBUTTONUP, 0, MAKELONG(x, y));
    }

    void TapItem(ListCtrl *pList, int iItem)
    {
        POINT pt = PointOf(pList, iItem);
        ASSERT_GE(pt.x, 0) << "item " << iItem << " is not on the page";
        Tap(pt.x, pt.y);
    }

    // Paints the window now.
    void Paint() { UpdateWindow(m_hShow); }

    std::string m_strMake;
    Bytes m_show, m_print;
    HWND m_hShow = HWND_INVALID;
    struct sigaction m_oldUsr1 = {}, m_oldUsr2 = {};
};

}  // namespace showtest
