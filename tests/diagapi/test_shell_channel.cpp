// A program that asks for a 2048-byte show channel without creating it
// (tests/diagapi/progs/FixedSizePeer.cpp) works under the channel our shell
// makes: the process family is created as the shell creates it, the program
// is started as DIAG.EXE of a version, and its menu request and the answer
// cross the channel.
#include <gtest/gtest.h>

#include <sys/shm.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/Language.h"
#include "shell/CommunicationPacketFormat.h"
#include "shell/MultiProcess.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/signal_wait.h"

#ifndef FIXED_SIZE_PEER
#error "FIXED_SIZE_PEER must name the fixed-size peer program"
#endif

namespace {

namespace fs = std::filesystem;
using namespace testproc;

class ShellChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        UsePrivateKeys();
        RemoveSegments();
        setenv("CORTALIX_ROOT", m_root.path.c_str(), 1);
        setenv("CORTALIX_SCREEN", "headless", 1);
    }

    void TearDown() override
    {
        if (m_program > 0 && !IsGone(m_program) && ParentOf(m_program) == iCommunicationProcessID)
            kill(m_program, SIGKILL);
        DestroyCommunicationProcess();
        RemoveSegments();
    }

    // Waits until the show channel holds a request of the given code (each
    // signal of the program ends a sleep).
    bool WaitForRequest(unsigned char ucCode, int timeoutMs = 10000)
    {
        unsigned char *channel = pDiagnosticShareAddress;
        if (channel == nullptr)
            return false;
        return testsupport::WaitUnderSignal(
            SIGUSR1, [&] { return PacketLength(channel, SHOW_CHANNEL_SIZE) >= 0 && channel[PACKET_CODE] == ucCode; }, timeoutMs);
    }

    std::vector<std::string> Log(const fs::path &dir)
    {
        std::vector<std::string> lines;
        std::ifstream in(dir / "LOG.TXT");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    TempDir m_root;
    pid_t m_program = -1;
};

TEST_F(ShellChannel, FixedSize2048PeerExchangesAPacket)
{
    SetLanguage(LANG_DE);
    ASSERT_GT(CreateCommunicationProcess(), 0);
    struct shmid_ds ds;
    int id = shmget(ChannelKey(SHOW_CHANNEL_KEY), 0, 0);
    ASSERT_GE(id, 0);
    ASSERT_EQ(shmctl(id, IPC_STAT, &ds), 0);
    ASSERT_GE(ds.shm_segsz, 2048u) << "the shell's channel must hold what the peer asks for";

    const fs::path dir = m_root.path / "V1.00";
    fs::create_directories(dir);
    fs::copy_file(FIXED_SIZE_PEER, dir / "DIAG.EXE");
    m_program = RunDiagnoseProgram(dir.c_str());
    ASSERT_GT(m_program, 0) << "the peer did not announce itself; log: "
                            << (Log(dir).empty() ? std::string("<empty>") : Log(dir)[0]);

    ASSERT_TRUE(WaitForRequest(CPT_MENU));
    size_t size = 0;
    const unsigned char *payload = PacketPayload(pDiagnosticShareAddress, SHOW_CHANNEL_SIZE, &size);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(payload, payload + size),
              (std::vector<unsigned char>{0xFF, 0xFF, 2, 1, 2, 3, 4, 5, 6, 7, 8}));
    const unsigned char answer[2] = {1, 0};
    ASSERT_EQ(SendDataToProcess(TARGET_DIAGNOSTIC_PROCESS, CPT_MENU, answer, 2), 0);
    ASSERT_TRUE(WaitForRequest(CPT_EXIT));
    ASSERT_EQ(SendDataToProcess(TARGET_DIAGNOSTIC_PROCESS, CPT_EXIT, nullptr, 0), 0);
    EXPECT_TRUE(WaitFor([&] { return IsGone(m_program); }, 10000)) << "the peer did not end";

    EXPECT_EQ(Log(dir), (std::vector<std::string>{"attach " + std::to_string(ds.shm_segsz), "start " + std::to_string(LANG_DE),
                                                  "answer 1 0100", "exit 10 "}));
}

}  // namespace
