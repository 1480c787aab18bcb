// Channel frames, keys and the signal wait.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shell/CommunicationPacketFormat.h"
#include "tests/support/ProcessTestSupport.h"

namespace {

TEST(PacketNumbers, BigEndianAndNativeOrder)
{
    // The test pins the byte order of each helper: the big-endian writers put the most significant
    // byte first, the native writers put the low byte first, and the readers give back exactly
    // what was written.
    unsigned char b[4] = {};
    PutBigEndian16(b, 0x1234);
    EXPECT_EQ(b[0], 0x12);
    EXPECT_EQ(b[1], 0x34);
    EXPECT_EQ(GetBigEndian16(b), 0x1234u);
    PutBigEndian32(b, 0xA1B2C3D4u);
    EXPECT_EQ(b[0], 0xA1);
    EXPECT_EQ(b[3], 0xD4);
    EXPECT_EQ(GetBigEndian32(b), 0xA1B2C3D4u);
    PutNative32(b, 0x01020304);
    EXPECT_EQ(b[0], 0x04) << "the start information is little-endian on the device and on the PC";
    EXPECT_EQ(GetNative32(b), 0x01020304);
    // A negative value checks that GetNative32 returns a signed int, so -7 does not come back as a
    // large unsigned number.
    PutNative32(b, -7);
    EXPECT_EQ(GetNative32(b), -7);
}

TEST(PacketFrame, WriteLaysOutHeaderAndPayload)
{
    // The 0xEE fill shows which bytes PacketWrite leaves alone.
    std::vector<unsigned char> area(64, 0xEE);
    const unsigned char data[3] = {7, 8, 9};
    // A 3-byte payload gives a total length of 4 + 3 = 7, and PacketWrite returns that total.
    EXPECT_EQ(PacketWrite(area.data(), area.size(), 5, CPT_MENU, data, 3), 7);
    // The layout is a big-endian length (0, 7), the id byte 5, the code, and then the payload; the
    // eighth byte keeps its fill, so nothing is written past the frame.
    const std::vector<unsigned char> expect = {0, 7, 5, CPT_MENU, 7, 8, 9, 0xEE};
    EXPECT_EQ(std::vector<unsigned char>(area.begin(), area.begin() + 8), expect);
    // The size starts at 99 so the check proves that PacketPayload overwrites it.
    size_t size = 99;
    const unsigned char *payload = PacketPayload(area.data(), area.size(), &size);
    // The payload starts right after the 4-byte header.
    ASSERT_EQ(payload, area.data() + 4);
    EXPECT_EQ(size, 3u);
}

TEST(PacketFrame, LengthFieldIsCheckedAgainstHeaderAndArea)
{
    struct Case {
        unsigned length;
        size_t areaSize;
        int expect;
    } cases[] = {
        {0, 64, -1},      // nothing stands there
        {3, 64, -1},      // shorter than the header
        {4, 64, 4},       // header only: no payload
        {64, 64, 64},     // fills the area
        {65, 64, -1},     // would run past the area
        {0xFFFF, 4096, -1},
        {4096, 4096, 4096},
    };
    // Each case writes only the length field; PacketLength accepts values from 4, a bare header,
    // up to the area size.
    for (const Case &c : cases) {
        std::vector<unsigned char> area(c.areaSize, 0);
        PutBigEndian16(area.data(), c.length);
        EXPECT_EQ(PacketLength(area.data(), area.size()), c.expect) << "length " << c.length;
        // The 12345 start value proves that a rejected frame resets the size to 0.
        size_t size = 12345;
        const unsigned char *payload = PacketPayload(area.data(), area.size(), &size);
        if (c.expect < 0) {
            EXPECT_EQ(payload, nullptr);
            EXPECT_EQ(size, 0u);
        } else {
            // The payload size is the length minus the header, so 64 gives 60 and 4 gives 0.
            EXPECT_EQ(size, static_cast<size_t>(c.expect) - 4) << "length " << c.length;
        }
    }
    // The length field reads 4, a valid bare header, so only the 3-byte area can cause the
    // rejection.
    unsigned char tiny[3] = {0, 4, 0};
    EXPECT_EQ(PacketLength(tiny, sizeof tiny), -1) << "an area smaller than a header";
    EXPECT_EQ(PacketLength(nullptr, 100), -1);
}

TEST(PacketFrame, AppendRefusesWhatDoesNotFitAndLeavesPacket)
{
    std::vector<unsigned char> area(16, 0);
    // PacketBegin writes a header with no payload, so the frame's length is 4.
    ASSERT_EQ(PacketBegin(area.data(), area.size(), 1, CPT_TROUBLE_CODE_EX), 0);
    const unsigned char data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Each append raises the length field: 4 + 10 = 14.
    EXPECT_EQ(PacketAppend(area.data(), area.size(), data, 10), 14);
    std::vector<unsigned char> before = area;
    // Adding 3 more bytes would make 17 in a 16-byte area, so the append is refused; adding 2
    // fills the area exactly.
    EXPECT_EQ(PacketAppend(area.data(), area.size(), data, 3), -1);
    EXPECT_EQ(area, before) << "a refused append changes nothing";
    EXPECT_EQ(PacketAppend(area.data(), area.size(), data, 2), 16);
    // Null data is refused only when a size is given; a zero-size append is a no-op that returns
    // the current length of 16.
    EXPECT_EQ(PacketAppend(area.data(), area.size(), nullptr, 1), -1);
    EXPECT_EQ(PacketAppend(area.data(), area.size(), nullptr, 0), 16);

    // A packet whose length field is already broken is not appended to.
    PutBigEndian16(area.data(), 2);
    // A length of 2 is below the header size, so the append refuses before it can trust the field.
    EXPECT_EQ(PacketAppend(area.data(), area.size(), data, 1), -1);

    // The whole packet or nothing.
    std::vector<unsigned char> small(8, 0xAB);
    // 4 + 5 = 9 exceeds the 8-byte area; 4 + 4 = 8 fits exactly.
    EXPECT_EQ(PacketWrite(small.data(), small.size(), 0, CPT_EXIT, data, 5), -1);
    EXPECT_EQ(small, std::vector<unsigned char>(8, 0xAB));
    EXPECT_EQ(PacketWrite(small.data(), small.size(), 0, CPT_EXIT, nullptr, 5), -1);
    EXPECT_EQ(PacketWrite(small.data(), small.size(), 0, CPT_EXIT, data, 4), 8);
}

TEST(PrintLine, FrameLimitsAndStatusBytes)
{
    // The 0x55 fill reveals untouched bytes, such as byte 299 just before the frame.
    std::vector<unsigned char> channel(PRINT_CHANNEL_SIZE, 0x55);
    std::vector<char> line(725, 'x');
    // The zero at index 723 is the last of the 724 bytes passed, so the text reads back as 723
    // 'x'.
    line[723] = '\0';
    // 724 bytes: 724 + 300 = 1024 is accepted, and the whole text lies inside
    // the channel.
    ASSERT_EQ(PrintLineWrite(channel.data(), channel.size(), CPT_PRINT_LINE, line.data(), 724), 0);
    // The print frame starts at byte 300, and its length is 4 + 724 = 728; the text runs from byte
    // 304 to byte 1027, the channel's last byte.
    EXPECT_EQ(GetBigEndian16(&channel[300]), 728u);
    EXPECT_EQ(channel[302], 0);
    EXPECT_EQ(channel[303], CPT_PRINT_LINE);
    EXPECT_EQ(channel[304], 'x');
    EXPECT_EQ(channel[PRINT_CHANNEL_SIZE - 2], 'x');
    EXPECT_EQ(channel[PRINT_CHANNEL_SIZE - 1], 0) << "the text's zero is the channel's last byte";
    EXPECT_EQ(channel[299], 0x55) << "the message area is not touched";
    EXPECT_EQ(PrintLineText(channel.data(), channel.size()), std::string(723, 'x'));

    std::vector<unsigned char> before = channel;
    EXPECT_EQ(PrintLineWrite(channel.data(), channel.size(), CPT_PRINT_LINE, line.data(), 725), -1);
    EXPECT_EQ(channel, before);
    // With a stated channel size of 1024, the text would need bytes up to 1027, so the write is
    // refused.
    EXPECT_EQ(PrintLineWrite(channel.data(), 1024, CPT_PRINT_LINE, line.data(), 724), -1)
        << "a channel too small for the line";

    // Null text with a non-zero size is accepted and written as an empty frame.
    ASSERT_EQ(PrintLineWrite(channel.data(), channel.size(), CPT_PRINT_LINE_2, nullptr, 50), 0);
    EXPECT_EQ(GetBigEndian16(&channel[300]), 4u) << "no text counts as length 0";
    EXPECT_EQ(PrintLineText(channel.data(), channel.size()), "");
}

TEST(PrintLine, TextIsReadWithinItsFrame)
{
    std::vector<unsigned char> channel(PRINT_CHANNEL_SIZE, 'z');
    // A text without its zero is cut at the end of its frame.
    PutBigEndian16(&channel[300], 4 + 5);
    // With a length of 9, only the 5 payload bytes are read, even though no zero follows them.
    EXPECT_EQ(PrintLineText(channel.data(), channel.size()), "zzzzz");
    // A length beyond the channel is no frame at all.
    PutBigEndian16(&channel[300], 2000);
    EXPECT_EQ(PrintLineText(channel.data(), channel.size()), "");
    // A length of 2 is shorter than the header, so nothing is read.
    PutBigEndian16(&channel[300], 2);
    EXPECT_EQ(PrintLineText(channel.data(), channel.size()), "");
}

// Each field gets a distinct value so that a misplaced byte shows up; the box information cycles
// through 'A' to 'Z'.
StartInformation SampleInformation(const std::string &path)
{
    StartInformation info;
    info.iShowProcessID = 4321;
    info.iDiagnosticProcessID = 8765;
    info.iLanguage = 15;
    strncpy(info.szPath, path.c_str(), sizeof info.szPath - 1);
    for (size_t i = 0; i < BOX_INFORMATION_SIZE; ++i)
        info.boxInformation[i] = static_cast<char>('A' + i % 26);
    return info;
}

TEST(StartInformation, LayoutAndRoundTrip)
{
    // The 0xCC fill shows where the block ends.
    std::vector<unsigned char> channel(SHOW_CHANNEL_SIZE, 0xCC);
    // The ready packet's 4-byte header comes first, and the start information follows it at byte
    // 4.
    PacketBegin(channel.data(), channel.size(), 0, CPT_DIAGNOSE_READY);
    StartInformation info = SampleInformation("/mnt/V1");
    ASSERT_EQ(StartInformationWrite(channel.data(), channel.size(), info), 0);
    EXPECT_EQ(channel[3], CPT_DIAGNOSE_READY) << "bytes 0 to 3 keep the ready packet";
    EXPECT_EQ(GetNative32(&channel[4]), 4321);
    EXPECT_EQ(GetNative32(&channel[8]), 8765);
    EXPECT_EQ(GetNative32(&channel[12]), 15);
    // The path is packed rather than padded: "/mnt/V1" is 7 characters with its zero at byte 23,
    // so the box information starts at byte 24.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(&channel[16])), "/mnt/V1");
    EXPECT_EQ(channel[24], 'A') << "the box information follows the path's zero";
    // The write covers 44 box bytes: byte 24 + 43 is written and byte 24 + 44 keeps its fill.
    EXPECT_EQ(channel[24 + 43], static_cast<unsigned char>('A' + 43 % 26));
    EXPECT_EQ(channel[24 + 44], 0xCC);

    StartInformation back;
    ASSERT_EQ(StartInformationRead(channel.data(), channel.size(), &back), 0);
    EXPECT_EQ(back.iShowProcessID, 4321);
    EXPECT_EQ(back.iDiagnosticProcessID, 8765);
    EXPECT_EQ(back.iLanguage, 15);
    EXPECT_STREQ(back.szPath, "/mnt/V1");
    EXPECT_EQ(memcmp(back.boxInformation, info.boxInformation, BOX_INFORMATION_SIZE), 0);
}

TEST(StartInformation, PathLimitsAndTruncatedBlocks)
{
    std::vector<unsigned char> channel(SHOW_CHANNEL_SIZE, 0);
    // 99 characters is the longest path; with its zero at 16 + 99, the block needs 16 + 100 + 44 =
    // 160 bytes.
    StartInformation longest = SampleInformation(std::string(99, 'p'));
    ASSERT_EQ(StartInformationWrite(channel.data(), channel.size(), longest), 0);
    StartInformation back;
    ASSERT_EQ(StartInformationRead(channel.data(), channel.size(), &back), 0);
    EXPECT_EQ(std::string(back.szPath), std::string(99, 'p'));

    // A block that needs more room than the channel has.
    EXPECT_EQ(StartInformationWrite(channel.data(), 16 + 100 + 43, longest), -1);
    EXPECT_EQ(StartInformationRead(channel.data(), 16 + 100 + 43, &back), -1);

    // A path without its zero within 99 characters is refused, and the
    // reader never runs past the channel looking for it.
    StartInformation unterminated = SampleInformation("");
    memset(unterminated.szPath, 'q', sizeof unterminated.szPath);
    EXPECT_EQ(StartInformationWrite(channel.data(), channel.size(), unterminated), -1);
    // Byte 16 onward holds 120 'q' with no zero, so the read must fail without scanning further.
    memset(&channel[16], 'q', 120);
    StartInformation untouched = SampleInformation("/keep");
    EXPECT_EQ(StartInformationRead(channel.data(), channel.size(), &untouched), -1);
    // A failed read leaves the output structure as it was.
    EXPECT_STREQ(untouched.szPath, "/keep");
    std::vector<unsigned char> shortChannel(40, 'r');
    // A 40-byte channel cannot hold even the fixed fields and a path.
    EXPECT_EQ(StartInformationRead(shortChannel.data(), shortChannel.size(), &untouched), -1);
}

TEST(ChannelKeys, OffsetFromTheEnvironment)
{
    struct Case {
        const char *value;  // null: unset
        key_t expect;
    } cases[] = {
        {nullptr, 2468},       {"", 2468},           {"0", 2468},        {"4096", 2468 + 4096},
        {"abc", 2468},         {"-5", 2468},         {"12x", 2468},      {"99999999999999999999", 2468},
        {" 7", 2468},          {"1073741823", 2468}, {"1000000", 2468 + 1000000},
    };
    for (const Case &c : cases) {
        if (c.value == nullptr)
            unsetenv(IPC_KEY_OFFSET_ENV);
        else
            setenv(IPC_KEY_OFFSET_ENV, c.value, 1);
        EXPECT_EQ(ChannelKey(SHOW_CHANNEL_KEY), c.expect) << (c.value ? c.value : "(unset)");
    }
    // The variable is cleared so later tests see no offset.
    unsetenv(IPC_KEY_OFFSET_ENV);
}

// ---------------------------------------------------------------- the signal wait
volatile sig_atomic_t g_iFlag = 0;
void ClearFlag(int)
{
    g_iFlag = 0;
}

class SignalWaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp installs ClearFlag for SIGUSR1 and keeps the previous action so TearDown can
        // restore it.
        struct sigaction action = {};
        action.sa_handler = ClearFlag;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &m_old);
    }
    void TearDown() override
    {
        // m_echo is positive only in the parent after a successful fork; the child is killed and
        // reaped so no process outlives the test.
        if (m_echo > 0) {
            kill(m_echo, SIGKILL);
            waitpid(m_echo, nullptr, 0);
        }
        sigaction(SIGUSR1, &m_old, nullptr);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGUSR1);
        // The wait leaves SIGUSR1 blocked, so TearDown unblocks it for the tests that follow.
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
    }
    struct sigaction m_old = {};
    pid_t m_echo = -1;
};

TEST_F(SignalWaitTest, EveryReplyEndsItsWaitEvenWhenItComesAtOnce)
{
    // The peer answers each request immediately, often before the requester
    // sleeps: a lost reply would hang this loop (and the test's time-out).
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    // SIGUSR1 is blocked before the fork so the child inherits the block. A request that reaches
    // the child before its sigwait then stays pending instead of killing it with the default
    // action.
    sigprocmask(SIG_BLOCK, &set, &old);
    pid_t parent = getpid();
    m_echo = fork();
    if (m_echo == 0) {
        testproc::DieWithParent(parent);
        for (;;) {
            int sig = 0;
            // The child answers every request it takes with one SIGUSR1 to the parent.
            sigwait(&set, &sig);
            kill(parent, SIGUSR1);
        }
    }
    // The parent gives back its own mask; ChannelSignalWait handles its own blocking.
    sigprocmask(SIG_SETMASK, &old, nullptr);
    // 2000 rounds make it likely that some replies arrive before the wait suspends.
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(ChannelSignalWait(&g_iFlag, SIGUSR1, true, m_echo), 0) << "exchange " << i;
    // ClearFlag ran for the last reply, so the flag ends at 0.
    EXPECT_EQ(g_iFlag, 0);
    sigset_t now;
    sigprocmask(SIG_SETMASK, nullptr, &now);
    EXPECT_TRUE(sigismember(&now, SIGUSR1)) << "the channel signal stays blocked after the wait";
}

volatile sig_atomic_t g_bTimedOut = 0;
void OnTimeOut(int)
{
    // Clearing g_iFlag here too lets a stuck wait end, so the test fails instead of hanging.
    g_bTimedOut = 1;
    g_iFlag = 0;
}

TEST_F(SignalWaitTest, ReplyBeforeTheSleepIsNotLost)
{
    // The process is its own peer: the "reply" is raised by the request
    // itself, before the wait could possibly sleep.  Were the signal not
    // blocked first, the handler would run before the flag is set and the
    // wait would never end (the alarm ends it here and the test fails).
    struct sigaction alarmAction = {}, oldAlarm = {};
    alarmAction.sa_handler = OnTimeOut;
    sigemptyset(&alarmAction.sa_mask);
    sigaction(SIGALRM, &alarmAction, &oldAlarm);
    g_bTimedOut = 0;
    alarm(3);
    // The loop stops once the alarm has fired; the flag makes any further wait end at once anyway.
    for (int i = 0; i < 50 && !g_bTimedOut; ++i)
        EXPECT_EQ(ChannelSignalWait(&g_iFlag, SIGUSR1, true, getpid()), 0);
    alarm(0);
    sigaction(SIGALRM, &oldAlarm, nullptr);
    EXPECT_FALSE(g_bTimedOut) << "a reply was lost";
}

TEST_F(SignalWaitTest, MissingPeerEndsAtOnce)
{
    // A pid of 0 or -1 is refused before any signal is sent, and the flag is left at 0.
    EXPECT_EQ(ChannelSignalWait(&g_iFlag, SIGUSR1, true, 0), -1) << "pid 0 would signal the process group";
    EXPECT_EQ(ChannelSignalWait(&g_iFlag, SIGUSR1, true, -1), -1);
    EXPECT_EQ(g_iFlag, 0);
    pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    // The child is reaped so its pid no longer names a process; the signal to it fails and the
    // wait returns -1.
    waitpid(dead, nullptr, 0);
    EXPECT_EQ(ChannelSignalWait(&g_iFlag, SIGUSR1, true, dead), -1);
    EXPECT_EQ(g_iFlag, 0);
}

TEST_F(SignalWaitTest, DeadlineAndAbort)
{
    // Suspend waits while the flag still holds the given value, and it returns -1 when the
    // deadline passes.
    ChannelWait wait(SIGUSR1);
    g_iFlag = 1;
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_nsec += 200000000L;
    // Adding 200 ms can push tv_nsec to 1e9 or more, so the excess is carried into the seconds.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(wait.Suspend(&g_iFlag, 1, nullptr, &deadline), -1);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The bounds around 200 ms leave room for scheduling delays.
    EXPECT_GE(ms, 150);
    EXPECT_LT(ms, 1500);

    volatile sig_atomic_t abort = 1;
    // A set abort flag ends the wait with 1 while the flag is unchanged.
    EXPECT_EQ(wait.Suspend(&g_iFlag, 1, &abort), 1);
    // A flag that already changed wins over the abort.
    g_iFlag = 0;
    EXPECT_EQ(wait.Suspend(&g_iFlag, 1, &abort), 0);
    wait.Unblock();
}

}  // namespace
