// The display interface frame, with the test process playing the shell
// (tests/diagapi/client_peer.h) and the client code in a forked child.
#include <gtest/gtest.h>

#include <sys/shm.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "diagapi/ShowInterface.h"
#include "diagapi/ShowInterfacePacket.h"
#include "resources/Language.h"
#include "shell/CommunicationPacketFormat.h"
#include "tests/diagapi/client_peer.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/fake_clock.h"

namespace {

using namespace testproc;

// Each TEST_F below drives the client through the inherited StartClient, Admit, ClientSignalled,
// Answer and ClientStatus; the fixture adds no members of its own.
class ClientFrame : public diagpeer::ClientPeer {};

TEST_F(ClientFrame, EnteringTakesTheStartInformation)
{
    StartClient([] {
        // A failed entry becomes a distinct exit status (100 minus the code), so the parent can
        // tell it apart from the statuses the later steps return.
        int result = OnEnterDiagnosticProgram();
        if (result != 0)
            return 100 - result;
        // Report what arrived in a request of its own.
        CommunicationPacketFormat(CPT_MENU);
        unsigned char language = static_cast<unsigned char>(GetLanguage());
        char cwd[200] = {};
        if (getcwd(cwd, sizeof cwd) == nullptr)
            return 99;
        DiagPacketAppend(&language, 1);
        DiagPacketAppendText(cwd);
        DiagPacketAppend(g_BoxInformation, sizeof g_BoxInformation);
        if (NotifyShowProcessDataReadyWaitAnswer() != 0)
            return 98;
        size_t size = 0;
        const unsigned char *answer = DiagAnswer(&size);
        // The one answer byte becomes the exit status; 97 marks a missing answer or one of the
        // wrong size.
        return answer != nullptr && size == 1 ? answer[0] : 97;
    });
    Admit(m_dir.path.string());
    ASSERT_TRUE(ClientSignalled()) << "no request";
    // The ready packet carried ID 0, so the first real request carries ID 1.
    EXPECT_EQ(m_channel[PACKET_ID], 1);
    EXPECT_EQ(m_channel[PACKET_CODE], CPT_MENU);
    size_t size = 0;
    const unsigned char *payload = PacketPayload(m_channel, SHOW_CHANNEL_SIZE, &size);
    ASSERT_NE(payload, nullptr);
    // Payload: the two zero bytes of the header call are overwritten by the
    // first item.
    std::string dir = m_dir.path.string();
    // One language byte, the directory text with its zero, then the 44 box bytes; for a directory
    // "/tmp/x" of 6 characters that is 1 + 6 + 1 + 44 = 52.
    ASSERT_EQ(size, 1 + dir.size() + 1 + 44);
    // The child sets no language itself, so LANG_FR can only have come with the start information.
    EXPECT_EQ(payload[0], LANG_FR);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(payload + 1)), dir);
    // The box bytes must arrive in order, as the values 1 to 44.
    for (size_t i = 0; i < 44; ++i)
        EXPECT_EQ(payload[1 + dir.size() + 1 + i], i + 1);
    Answer(CPT_MENU, {42});
    // The 42 answered above comes back as the child's exit status, proving the answer reached it.
    EXPECT_EQ(ClientStatus(), 42);
}

TEST_F(ClientFrame, EveryAnswerEndsItsWaitAndPacketIDsWrap)
{
    // 300 requests answered as fast as possible: an answer that comes before
    // the client sleeps must still end its wait.
    StartClient([] {
        if (OnEnterDiagnosticProgram() != 0)
            return 1;
        for (int i = 0; i < 300; ++i) {
            // Codes cycle through 1 to 20, so consecutive requests never share a code for long.
            CommunicationPacketFormat(static_cast<unsigned char>(1 + i % 20));
            if (NotifyShowProcessDataReadyWaitAnswer() != 0)
                return 2;
        }
        return 0;
    });
    Admit("/");
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(ClientSignalled()) << "request " << i;
        // The ready packet was number 0: the 256th packet (i = 254) carries
        // ID 255, the 257th ID 0 again.
        ASSERT_EQ(m_channel[PACKET_ID], (i + 1) % 256) << "request " << i;
        ASSERT_EQ(m_channel[PACKET_CODE], 1 + i % 20);
        // With nothing appended, the two zero bytes written by the header call stay in place.
        EXPECT_EQ(m_channel[4], 0);
        EXPECT_EQ(m_channel[5], 0);
        // Answers at once with the request's own code and an empty payload, often before the child
        // has gone to sleep.
        Answer(m_channel[PACKET_CODE], {});
    }
    EXPECT_EQ(ClientStatus(), 0);
}

TEST_F(ClientFrame, QuitInTheChannelMakesTheProgramLeave)
{
    StartClient([] {
        if (OnEnterDiagnosticProgram() != 0)
            return 1;
        CommunicationPacketFormat(CPT_MENU);
        // Never returns: the CPT_QUIT answer below makes the client send an exit request and end
        // with status 0.
        NotifyShowProcessDataReadyWaitAnswer();
        return 77;  // not reached: the quit answer ends the program
    });
    Admit("/");
    ASSERT_TRUE(ClientSignalled());
    ASSERT_EQ(m_channel[PACKET_CODE], CPT_MENU);
    Answer(CPT_QUIT, {});
    ASSERT_TRUE(ClientSignalled()) << "no exit request";
    EXPECT_EQ(m_channel[PACKET_CODE], CPT_EXIT);
    // The menu request was ID 1, so the exit request that follows is ID 2.
    EXPECT_EQ(m_channel[PACKET_ID], 2);
    // Length 4 is the bare header: the exit request carries no payload.
    EXPECT_EQ(PacketLength(m_channel, SHOW_CHANNEL_SIZE), 4);
    Answer(CPT_EXIT, {});
    EXPECT_EQ(ClientStatus(), 0);
}

TEST_F(ClientFrame, LeavingSendsTheExitRequestAndDetaches)
{
    StartClient([] {
        if (OnEnterDiagnosticProgram() != 0)
            return 1;
        if (OnExitDiagnosticProgram() != 0)
            return 2;
        // Left: nothing more can be built or sent.
        if (CommunicationPacketFormat(CPT_MENU) != -1 || NotifyShowProcessDataReadyWaitAnswer() != -1 ||
            DiagPacketAddress() != nullptr || OnExitDiagnosticProgram() != -1)
            return 3;
        return 0;
    });
    Admit("/");
    ASSERT_TRUE(ClientSignalled());
    EXPECT_EQ(m_channel[PACKET_CODE], CPT_EXIT);
    Answer(CPT_EXIT, {});
    EXPECT_EQ(ClientStatus(), 0);
    struct shmid_ds ds;
    ASSERT_EQ(shmctl(m_id, IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.shm_nattch, 1u) << "only the test process is still attached";
}

TEST_F(ClientFrame, BrokenStartInformationIsRefused)
{
    // Each case starts from valid start information and spoils one field of it.
    struct Case {
        const char *name;
        std::function<void(unsigned char *)> spoil;
    } cases[] = {
        {"path without its zero", [](unsigned char *channel) { memset(channel + START_INFO_PATH, 'p', 200); }},
        {"no show process", [](unsigned char *channel) { PutNative32(channel + START_INFO_SHOW_PID, 0); }},
    };
    for (const Case &c : cases) {
        // The negated entry result is the exit status, so a positive error code survives as a
        // positive status.
        StartClient([] { return -OnEnterDiagnosticProgram(); });
        ASSERT_TRUE(ClientSignalled()) << c.name;
        // Here the test writes the start information itself instead of calling Admit, so it can
        // spoil a field before waking the child.
        ASSERT_EQ(StartInformationWrite(m_channel, SHOW_CHANNEL_SIZE, Information("/")), 0);
        c.spoil(m_channel);
        // Wakes the child to read the spoiled start information.
        kill(m_peer, SIGUSR1);
        EXPECT_EQ(ClientStatus(), -DIAG_ERR_CHANNEL) << c.name;
    }
}

TEST_F(ClientFrame, RequestGrowsTo4096BytesAndNoFurther)
{
    StartClient([] {
        if (OnEnterDiagnosticProgram() != 0)
            return 1;
        CommunicationPacketFormat(CPT_DATA_STREAM_EX);
        std::vector<unsigned char> block(4000, 0x5A);
        // The 4-byte header plus 4000 bytes gives 4004.
        if (DiagPacketAppend(block.data(), block.size()) != 0 || DiagPacketLength() != 4004)
            return 2;
        // Another 93 bytes would reach 4097, one past the limit, so the append is refused whole
        // and the length stays 4004.
        if (DiagPacketAppend(block.data(), 93) != -1 || DiagPacketLength() != 4004)
            return 3;
        // A null text is written as one zero byte: 4005.
        if (DiagPacketAppendText(nullptr) != 0 || DiagPacketLength() != 4005)
            return 4;
        // The ID takes 4 bytes, stored big-endian: 4009.
        if (DiagPacketAppendID(0xA1B2C3D4u) != 0 || DiagPacketLength() != 4009)
            return 5;
        // 87 more bytes fill the packet to exactly 4096.
        if (DiagPacketAppend(block.data(), 87) != 0 || DiagPacketLength() != 4096)
            return 6;
        // Even an empty text needs its zero byte, which no longer fits.
        if (DiagPacketAppendText("") != -1 || DiagPacketLength() != 4096)
            return 7;
        return NotifyShowProcessDataReadyWaitAnswer() == 0 ? 0 : 8;
    });
    Admit("/");
    ASSERT_TRUE(ClientSignalled());
    EXPECT_EQ(PacketLength(m_channel, SHOW_CHANNEL_SIZE), 4096);
    EXPECT_EQ(m_channel[4004], 0) << "a null text is an empty text";
    EXPECT_EQ(GetBigEndian32(&m_channel[4005]), 0xA1B2C3D4u);
    Answer(CPT_DATA_STREAM_EX, {0});
    EXPECT_EQ(ClientStatus(), 0);
}

TEST(ClientFrameOutside, CallsBeforeEnteringDoNothing)
{
    // Before OnEnterDiagnosticProgram, every call refuses with -1.
    EXPECT_EQ(CommunicationPacketFormat(CPT_MENU), -1);
    EXPECT_EQ(NotifyShowProcessDataReadyWaitAnswer(), -1);
    EXPECT_EQ(OnExitDiagnosticProgram(), -1);
    EXPECT_EQ(DiagPacketAppendText("x"), -1);
    EXPECT_EQ(DiagPacketLength(), -1);
    size_t size = 7;
    EXPECT_EQ(DiagAnswer(&size), nullptr);
    // A refused DiagAnswer still sets the size, here from 7 to 0.
    EXPECT_EQ(size, 0u);
}

TEST(ClientFrameOutside, WriteIntToBuffer)
{
    struct Case {
        unsigned value;
        int size;
        int result;
        std::vector<unsigned char> bytes;  // buffer afterwards (starts 0xEE)
    } cases[] = {
        {0x11223344, 4, 4, {0x11, 0x22, 0x33, 0x44, 0xEE}},
        {0x11223344, 3, 3, {0x22, 0x33, 0x44, 0xEE, 0xEE}},
        {0x11223344, 2, 2, {0x33, 0x44, 0xEE, 0xEE, 0xEE}},
        {0x11223344, 1, 1, {0x44, 0xEE, 0xEE, 0xEE, 0xEE}},
        {0xFFFFFFFF, 0, 0, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {0xFFFFFFFF, 5, 0, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {0xFFFFFFFF, -1, 0, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> buffer(5, 0xEE);
        // Writes the low `size` bytes, most significant first, and returns the count; 0x11223344
        // with size 3 gives 22 33 44, while sizes outside 1 to 4 write nothing and return 0.
        EXPECT_EQ(WriteIntToBuffer(c.value, c.size, buffer.data()), c.result) << "size " << c.size;
        EXPECT_EQ(buffer, c.bytes) << "size " << c.size;
    }
    EXPECT_EQ(WriteIntToBuffer(1, 4, nullptr), 0);
}

// Two distinct no-op hooks, so their addresses can be told apart.
void HookA(unsigned int, char *, int) {}
void HookB(unsigned int, char *, int) {}

TEST(ClientFrameOutside, TroubleCodeHookReturnsThePreviousOne)
{
    EXPECT_EQ(SetTroubleCodeCallBackFunction(HookA), nullptr);
    EXPECT_EQ(DiagTroubleCodeHook(), &HookA);
    // Each set returns the hook it replaces; a null argument clears the hook.
    EXPECT_EQ(SetTroubleCodeCallBackFunction(HookB), &HookA);
    EXPECT_EQ(SetTroubleCodeCallBackFunction(nullptr), &HookB);
    EXPECT_EQ(DiagTroubleCodeHook(), nullptr);
}

TEST(ClientFrameOutside, ThrottleSendsFirstThenOnlyAfterTheInterval)
{
    // Routes the throttle's clock to the fake clock, so Advance alone moves time.
    g_pfDiagNowMs = fakeclock::NowMs;
    DiagThrottle throttle;
    EXPECT_TRUE(DiagThrottleDue(&throttle, 100));
    fakeclock::Advance(500);
    EXPECT_TRUE(DiagThrottleDue(&throttle, 100)) << "still the first call until an exchange is done";
    DiagThrottleDone(&throttle);
    EXPECT_FALSE(DiagThrottleDue(&throttle, 100));
    fakeclock::Advance(50);
    EXPECT_FALSE(DiagThrottleDue(&throttle, 100));
    fakeclock::Advance(50);
    EXPECT_FALSE(DiagThrottleDue(&throttle, 100)) << "exactly the interval is not more than it";
    fakeclock::Advance(1);
    // Done at time t, then checks at t + 50 and t + 100 are false, and t + 101 is due: only
    // strictly more than the interval counts.
    EXPECT_TRUE(DiagThrottleDue(&throttle, 100));
    EXPECT_TRUE(DiagThrottleDue(&throttle, 100)) << "asking does not restart the interval";
    DiagThrottleDone(&throttle);
    EXPECT_FALSE(DiagThrottleDue(&throttle, 100)) << "the time is taken again after each exchange";
    fakeclock::Advance(100);
    EXPECT_FALSE(DiagThrottleDue(&throttle, 100));
    fakeclock::Advance(1);
    EXPECT_TRUE(DiagThrottleDue(&throttle, 100));
}

}  // namespace
