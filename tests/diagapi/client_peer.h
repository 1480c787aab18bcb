// The test process plays the shell for the display interface: it owns the
// show channel, answers the ready signal with the start information and
// answers each request, while the client code runs in a forked child.  The
// child can send a report (a text) back through a pipe.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "diagapi/ShowInterface.h"
#include "resources/Language.h"
#include "shell/CommunicationPacketFormat.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/show_side_stand_in.h"

namespace diagpeer {

using namespace testproc;
using showside::Bytes;
using showside::Payload;

// Numbers as a client reports them: separated by single blanks.
inline std::string Join(std::initializer_list<long long> values)
{
    std::string text;
    for (long long value : values)
        text += (text.empty() ? "" : " ") + std::to_string(value);
    return text;
}

class ClientPeer : public showside::ShowSideTest {
protected:
    void TearDown() override
    {
        EndClient();
        ShowSideTest::TearDown();
    }

    void EndClient()
    {
        EndPeer();
        for (int &fd : m_report) {
            if (fd >= 0)
                close(fd);
            fd = -1;
        }
    }

    // Runs body in a child process; its result becomes the exit status.
    void StartClient(const std::function<int()> &body)
    {
        EndClient();
        ASSERT_EQ(pipe(m_report), 0);
        pid_t parent = getpid();
        m_peer = fork();
        if (m_peer == 0) {
            DieWithParent(parent);
            close(m_report[0]);
            _exit(body());
        }
        close(m_report[1]);
        m_report[1] = -1;
    }

    // In the child: appends a text to the report.
    void Report(const std::string &text)
    {
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(m_report[1], text.data() + done, text.size() - done);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }

    // Runs body in a child that enters the show channel first and reports
    // what body returns; its exit status is 0 when body ran.
    void StartReportingClient(const std::function<std::string()> &body)
    {
        StartClient([this, body] {
            int entered = OnEnterDiagnosticProgram();
            if (entered != 0)
                return 100 - entered;
            Report(body());
            return 0;
        });
    }

    // The child's report, read once it has ended (see ClientStatus).
    std::string ReportText()
    {
        if (m_peer > 0)
            return "<client still running>";
        std::string text;
        char buffer[512];
        for (;;) {
            ssize_t n = read(m_report[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

    // Waits for the client's next signal.
    bool ClientSignalled(int timeoutMs = 3000) { return Signalled(timeoutMs); }

    StartInformation Information(const std::string &path)
    {
        StartInformation info = ShowSideTest::Information(path, LANG_FR);
        for (size_t i = 0; i < BOX_INFORMATION_SIZE; ++i)
            info.boxInformation[i] = static_cast<char>(i + 1);
        return info;
    }

    // The ready handshake as the communication process does it.
    void Admit(const std::string &path)
    {
        ASSERT_TRUE(ClientSignalled()) << "no ready signal";
        EXPECT_EQ(PacketLength(m_channel, SHOW_CHANNEL_SIZE), 4);
        EXPECT_EQ(m_channel[PACKET_ID], 0);
        EXPECT_EQ(m_channel[PACKET_CODE], CPT_DIAGNOSE_READY);
        SendStartInformation(Information(path));
    }

    // The client's exit status; -1 when it was killed or did not end in time.
    int ClientStatus(int timeoutMs = 3000)
    {
        int status = 0;
        if (!WaitPeerEnd(timeoutMs, &status))
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // One request that the client is expected to send, and the answer.
    struct Step {
        unsigned char code;  // request code
        Bytes payload;       // request payload
        Bytes answer;        // answer payload
        int answerCode = -1; // answer code; -1: the request's code
    };

    // Runs client (after entering) in a child, checks each request it sends
    // against the steps, answers it, and checks that the client then ends
    // (sending nothing more) with the expected report.
    void Converse(const std::string &name, const std::function<std::string()> &client,
                  const std::vector<Step> &steps, const std::string &expected)
    {
        SCOPED_TRACE(name);
        StartReportingClient(client);
        Admit(m_startPath.empty() ? m_dir.path.string() : m_startPath);
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step &step = steps[i];
            ASSERT_TRUE(ClientSignalled()) << "no request " << i;
            Bytes request = RequestBytes();
            ASSERT_GE(request.size(), PACKET_HEADER_SIZE) << "request " << i;
            EXPECT_EQ(request[PACKET_CODE], step.code) << "request " << i;
            EXPECT_EQ(Bytes(request.begin() + PACKET_PAYLOAD, request.end()), step.payload) << "request " << i;
            Answer(static_cast<unsigned char>(step.answerCode >= 0 ? step.answerCode : step.code), step.answer);
        }
        EXPECT_EQ(ClientStatus(), 0) << "the client sent more or did not end";
        EXPECT_EQ(ReportText(), expected);
    }

    int m_report[2] = {-1, -1};
    TempDir m_dir;
    // The client's working directory for Converse (empty: m_dir).
    std::string m_startPath;
};

}  // namespace diagpeer
