// The serial link against a pseudo-terminal on which the test plays the box:
// port choice, line settings, packet framing, receiving with its error codes,
// time-outs, the reset texts and the error registers.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "box/BoxInterface.h"
#include "box/Communication.h"
#include "tests/box/BoxTestSupport.h"
#include "tests/support/ProcessTestSupport.h"

using boxtest::Bytes;
using boxtest::MsSince;
using boxtest::WorldRoot;
using Clock = std::chrono::steady_clock;

namespace {

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A packet carrying 0x12 0x34: L = 7, complement FF F8, checksum 0x12 ^ 0x34.
const Bytes kPacket1234 = {0x55, 0xAA, 0x00, 0x07, 0xFF, 0xF8, 0x12, 0x34, 0x26};
const Bytes kPacket77 = {0x55, 0xAA, 0x00, 0x06, 0xFF, 0xF9, 0x77, 0x77};

}  // namespace

// ---------------------------------------------------------------- port choice

TEST(BoxPortChoice, ProfileValueSelectsPortOneOrZero)
{
    WorldRoot root;
    const std::string ini = (root.path / "revuvi.ini").string();
    const struct {
        const char *value;
        int port;
    } cases[] = {
        {"COM2", 1}, {"com2", 1}, {"ttyS1", 1}, {"/dev/ttys1", 1},
        {"ttyS0", 0}, {"COM1", 0}, {"usb", 0},
    };
    for (const auto &c : cases) {
        std::ofstream(ini, std::ios::trunc) << "[Communication]\r\nPort=" << c.value << "\r\n";
        SetCommunicationPort(7);
        EXPECT_EQ(OpenCommunicationPort(ini.c_str()), 0);
        EXPECT_EQ(GetCommunicationPort(), c.port) << c.value;
    }
    // No profile, or no key: the default "ttyS1".
    std::remove(ini.c_str());
    SetCommunicationPort(0);
    OpenCommunicationPort(ini.c_str());
    EXPECT_EQ(GetCommunicationPort(), 1);
    EXPECT_FALSE(std::filesystem::exists(ini)) << "reading the port must not create the profile";
}

TEST(BoxPortChoice, ChosenPortIsTheDeviceOpened)
{
    WorldRoot root;
    SerialPortStandIn line0(root.path, 0);
    ASSERT_TRUE(line0.Ready());
    SetCommunicationPort(0);
    ASSERT_EQ(SendByte(0x5A), 0);
    EXPECT_EQ(line0.Read(1), Bytes{0x5A});
}

// ---------------------------------------------------------------- the port

TEST(BoxPort, OpenAppliesNormalLineSettings)
{
    WorldRoot root;
    SerialPortStandIn line(root.path);
    ASSERT_TRUE(line.Ready());
    const auto start = Clock::now();
    ASSERT_EQ(OpenPort(), 0);
    EXPECT_GE(MsSince(start), 80);
    const struct termios tio = line.Settings();
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B19200));
    EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B19200));
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 20);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
}

TEST(BoxPort, MissingDeviceGivesOpenAndByteErrors)
{
    WorldRoot root;  // no device at all
    EXPECT_EQ(OpenPort(), COMM_ERR_OPEN);
    const auto start = Clock::now();
    EXPECT_EQ(SendByte(0x55), COMM_ERR_BYTE);
    unsigned char b = 0;
    EXPECT_EQ(ReceiveByte(&b), COMM_ERR_BYTE);
    EXPECT_LT(MsSince(start), 1000) << "a port that cannot be opened must not wait the read time-out";
    EXPECT_EQ(SendData(kPacket77.data(), 2), COMM_ERR_BYTE);
    EXPECT_EQ(GetErrorCode(), COMM_ERR_BYTE);
}

TEST(BoxPort, LaterByteOperationOpensThePortAgain)
{
    WorldRoot root;
    EXPECT_EQ(OpenPort(), COMM_ERR_OPEN);
    SerialPortStandIn line(root.path);
    ASSERT_TRUE(line.Ready());
    EXPECT_EQ(SendByte(0x42), 0);
    EXPECT_EQ(line.Read(1), Bytes{0x42});
}

TEST(BoxPort, HungUpLineTimesOutWithoutSpinningAndIsReopened)
{
    WorldRoot root;
    auto first = std::make_unique<SerialPortStandIn>(root.path);
    ASSERT_TRUE(first->Ready());
    ASSERT_EQ(OpenPort(), 0);
    first->Close();  // the other end is gone
    const auto start = Clock::now();
    unsigned char b = 0;
    EXPECT_EQ(ReceiveByte(&b), COMM_ERR_BYTE);
    EXPECT_GE(MsSince(start), 1900) << "a dead line still waits the read time-out";
    SerialPortStandIn second(root.path);
    ASSERT_TRUE(second.Ready());
    EXPECT_EQ(SendByte(0x33), 0);
    EXPECT_EQ(second.Read(1), Bytes{0x33});
}

// ---------------------------------------------------------------- sending

class BoxSendData : public boxtest::LineTest {};

TEST_F(BoxSendData, FramesPacketsWithComplementAndChecksum)
{
    const struct {
        const char *name;
        Bytes data;
        Bytes wire;
    } cases[] = {
        {"empty", {}, {0x55, 0xAA, 0x00, 0x05, 0xFF, 0xFA, 0x00}},
        {"two bytes", {0x12, 0x34}, kPacket1234},
        {"start bytes inside", {0x55, 0xAA, 0x00}, {0x55, 0xAA, 0x00, 0x08, 0xFF, 0xF7, 0x55, 0xAA, 0x00, 0xFF}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SendData(c.data.data(), static_cast<int>(c.data.size())), 0) << c.name;
        EXPECT_EQ(line.Read(c.wire.size() + 1, 200), c.wire) << c.name;
    }
    // A length with a high byte: 300 bytes, L = 305 = 0x0131.
    Bytes data(300);
    unsigned char sum = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<unsigned char>(i * 7 + 3);
        sum ^= data[i];
    }
    ASSERT_EQ(SendData(data.data(), 300), 0);
    const Bytes wire = line.Read(307);
    ASSERT_EQ(wire.size(), 307u);
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 6), (Bytes{0x55, 0xAA, 0x01, 0x31, 0xFE, 0xCE}));
    EXPECT_EQ(Bytes(wire.begin() + 6, wire.end() - 1), data);
    EXPECT_EQ(wire.back(), sum);
}

TEST_F(BoxSendData, SendingDiscardsWaitingInput)
{
    ASSERT_EQ(OpenPort(), 0);
    line.Write(kPacket77);  // stale bytes from before the request
    ASSERT_TRUE(line.WaitUntilPending());
    ASSERT_EQ(SendData(kPacket1234.data() + 6, 2), 0);
    line.Write(kPacket1234);  // the answer
    unsigned char buf[8] = {};
    EXPECT_EQ(ReceiveData(buf, sizeof buf), 2);
    EXPECT_EQ(buf[0], 0x12);
}

TEST_F(BoxSendData, LongestPacketIsSentAndOneMoreByteRefused)
{
    // 65531 bytes: refused before anything goes out.
    Bytes big(65531, 0x5C);
    EXPECT_EQ(SendData(big.data(), 65531), COMM_ERR_TOO_LONG);
    EXPECT_EQ(GetErrorCode(), COMM_ERR_TOO_LONG);
    EXPECT_TRUE(line.Read(1, 200).empty());
    // 65530 bytes: the line holds less, so a child sends while this reads.
    big.resize(65530);
    big[100] = 0x01;
    const int master = line.Master();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        close(master);
        const int r = SendData(big.data(), 65530);
        _exit(r == 0 ? 0 : 100 - r);
    }
    close(fds[1]);
    const Bytes wire = line.Read(65537, 3000);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(wire.size(), 65537u);
    EXPECT_EQ(Bytes(wire.begin() + 2, wire.begin() + 6), (Bytes{0xFF, 0xFF, 0x00, 0x00}));
    EXPECT_EQ(wire.back(), 0x5C ^ 0x01);  // 65529 times 0x5C and one 0x01
}

// ---------------------------------------------------------------- receiving

class BoxReceiveData : public boxtest::LineTest {};

TEST_F(BoxReceiveData, PacketsAndTheirErrors)
{
    const struct {
        const char *name;
        Bytes wire;
        int size;
        int length;
        int code;
        Bytes data;
    } cases[] = {
        {"plain", kPacket1234, 8, 2, 0, {0x12, 0x34}},
        {"exact fit", kPacket1234, 2, 2, 0, {0x12, 0x34}},
        {"garbage before", Concat({{0x13, 0x55, 0x00, 0xFF, 0x55, 0x01}, kPacket1234}), 8, 2, 0, {0x12, 0x34}},
        // After a 0x55 the next byte is always taken as the second start
        // byte: 0x55 0x55 0xAA starts nothing, the packet behind it is found.
        {"55 55 AA is no start", Concat({{0x55}, kPacket1234, kPacket77}), 8, 1, 0, {0x77}},
        {"empty packet", {0x55, 0xAA, 0x00, 0x05, 0xFF, 0xFA, 0x00}, 8, 0, 0, {}},
        {"bad high complement", {0x55, 0xAA, 0x00, 0x07, 0xFE, 0xF8, 0x12, 0x34, 0x26}, 8, 0, COMM_ERR_LENGTH, {}},
        {"bad low complement", {0x55, 0xAA, 0x00, 0x07, 0xFF, 0xF7, 0x12, 0x34, 0x26}, 8, 0, COMM_ERR_LENGTH, {}},
        {"length below 5", {0x55, 0xAA, 0x00, 0x04, 0xFF, 0xFB, 0x00}, 8, 0, COMM_ERR_LENGTH, {}},
        {"bad checksum", {0x55, 0xAA, 0x00, 0x07, 0xFF, 0xF8, 0x12, 0x34, 0x27}, 8, 0, COMM_ERR_CHECKSUM, {}},
        {"longer than the buffer", kPacket1234, 1, 0, COMM_ERR_TOO_LONG, {0x12}},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(OpenPort(), 0);
        line.Write(c.wire);
        Bytes buf(static_cast<size_t>(c.size) + 8, 0xEE);
        const int length = ReceiveData(buf.data(), c.size);
        EXPECT_EQ(length, c.length) << c.name;
        EXPECT_EQ(GetErrorCode(), c.code) << c.name;
        EXPECT_EQ(Bytes(buf.begin(), buf.begin() + static_cast<long>(c.data.size())), c.data) << c.name;
        for (size_t i = static_cast<size_t>(c.size); i < buf.size(); ++i)
            ASSERT_EQ(buf[i], 0xEE) << c.name << ": written past the buffer at " << i;
    }
}

TEST_F(BoxReceiveData, TooLongPacketIsConsumedAndTheNextOneReceived)
{
    ASSERT_EQ(OpenPort(), 0);
    line.Write(Concat({kPacket1234, kPacket77}));
    unsigned char buf[1] = {};
    EXPECT_EQ(ReceiveData(buf, 1), 0);
    EXPECT_EQ(GetErrorCode(), COMM_ERR_TOO_LONG);
    EXPECT_EQ(ReceiveData(buf, 1), 1);
    EXPECT_EQ(GetErrorCode(), 0);
    EXPECT_EQ(buf[0], 0x77);
}

TEST_F(BoxReceiveData, GoodPacketRestartsTheWaitTime)
{
    ASSERT_EQ(OpenPort(), 0);
    usleep(300000);
    EXPECT_GE(GetWaitTime(), 300);
    line.Write({0x55, 0xAA, 0x00, 0x07, 0xFF, 0xF8, 0x12, 0x34, 0x27});  // bad checksum
    unsigned char buf[4];
    ReceiveData(buf, 4);
    EXPECT_GE(GetWaitTime(), 300) << "a corrupt packet is no sign of life";
    line.Write(kPacket77);
    ASSERT_EQ(ReceiveData(buf, 4), 1);
    EXPECT_LT(GetWaitTime(), 100);
}

// ---------------------------------------------------------------- time-outs

class BoxTimeOut : public boxtest::LineTest {};

TEST_F(BoxTimeOut, SilentLineGivesByteErrorAfterTheReadTimeOut)
{
    ASSERT_EQ(OpenPort(), 0);
    unsigned char b = 0;
    auto start = Clock::now();
    EXPECT_EQ(ReceiveByte(&b), COMM_ERR_BYTE);
    long ms = MsSince(start);
    EXPECT_GE(ms, 1900);
    EXPECT_LT(ms, 3000);
    // A packet that stops half-way: the same code after one more time-out.
    line.Write({0x55, 0xAA, 0x00, 0x07, 0xFF, 0xF8, 0x12});
    unsigned char buf[8];
    start = Clock::now();
    EXPECT_EQ(ReceiveData(buf, 8), 0);
    ms = MsSince(start);
    EXPECT_EQ(GetErrorCode(), COMM_ERR_BYTE);
    EXPECT_GE(ms, 1900);
    EXPECT_LT(ms, 3000);
}

TEST_F(BoxTimeOut, ReceiveDataByTimeWaitsForALatePacketOnly)
{
    ASSERT_EQ(OpenPort(), 0);
    // The answer comes 2.5 s late, after the first receive timed out.  The
    // child tells when it wrote, so that how soon the packet was taken is
    // measured from its arrival, whatever the load of the machine.
    int written[2];
    ASSERT_EQ(pipe(written), 0);
    auto start = Clock::now();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(written[0]);
        struct timespec late = {2, 500000000L};
        while (nanosleep(&late, &late) != 0 && errno == EINTR) {
        }
        const long long at = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        line.Write(kPacket77);
        _exit(write(written[1], &at, sizeof at) == static_cast<ssize_t>(sizeof at) ? 0 : 1);
    }
    close(written[1]);
    testproc::ChildGuard guard{pid};
    unsigned char buf[4] = {};
    EXPECT_EQ(ReceiveDataByTime(buf, 4, 5000), 1);
    long ms = MsSince(start);
    long long writtenAt = -1;
    ASSERT_EQ(read(written[0], &writtenAt, sizeof writtenAt), static_cast<ssize_t>(sizeof writtenAt));
    close(written[0]);
    EXPECT_EQ(buf[0], 0x77);
    EXPECT_GE(ms, 2400);
    EXPECT_GE(ms, writtenAt) << "the packet is taken only once it is there";
    EXPECT_LT(ms - writtenAt, 1500) << "and soon after it came, not at the end of the 5 s limit";

    // A corrupt packet ends the wait at once: only a time-out is repeated.
    line.Write({0x55, 0xAA, 0x00, 0x06, 0xFF, 0xF9, 0x77, 0x70});
    start = Clock::now();
    EXPECT_EQ(ReceiveDataByTime(buf, 4, 5000), 0);
    EXPECT_EQ(GetErrorCode(), COMM_ERR_CHECKSUM);
    EXPECT_LT(MsSince(start), 1000);

    // Nothing at all: receives are repeated while the limit has not passed,
    // each of them waiting the whole read time-out.
    start = Clock::now();
    EXPECT_EQ(ReceiveDataByTime(buf, 4, 2500), 0);
    ms = MsSince(start);
    EXPECT_EQ(GetErrorCode(), COMM_ERR_BYTE);
    EXPECT_GE(ms, 3900);
    EXPECT_LT(ms, 5500);
}

// ---------------------------------------------------------------- reset

TEST(BoxReset, SendsTheModeTextAtResetSettings)
{
    WorldRoot root;
    SerialPortStandIn line(root.path);
    ASSERT_TRUE(line.Ready());
    const struct {
        int mode;
        const char *text;
    } cases[] = {{1, "7KVUEMES"}, {0, "5KAGCEPH"}};
    for (const auto &c : cases) {
        ASSERT_EQ(OpenPort(), 0);
        EXPECT_EQ(ResetBox(c.mode), 0);
        const Bytes sent = line.Read(9, 200);
        EXPECT_EQ(std::string(sent.begin(), sent.end()), c.text);
        const struct termios tio = line.Settings();
        EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B2400));
        EXPECT_EQ(tio.c_cc[VTIME], 10);
        // The normal port was closed; the next byte reopens it normally.
        EXPECT_EQ(SendByte(0x55), 0);
        EXPECT_EQ(line.Read(2, 200), Bytes{0x55});
        const struct termios normal = line.Settings();
        EXPECT_EQ(cfgetospeed(&normal), static_cast<speed_t>(B19200));
    }
    EXPECT_EQ(ResetBox(2), -1);
    EXPECT_TRUE(line.Read(1, 200).empty()) << "an unknown mode sends nothing";
}

TEST(BoxReset, UnopenablePortIsReportedAndTheProcessGoesOn)
{
    WorldRoot root;  // no device: the box is not plugged in
    // The message is shown in the console's character set; when that cannot
    // show it the GB2312 bytes go out as they are.
    const struct {
        const char *locale;
        std::string text;
    } cases[] = {
        {"C.UTF-8", "\xE6\x97\xA0\xE6\xB3\x95\xE6\x89\x93\xE5\xBC\x80\xE4\xB8\xB2\xE5\x8F\xA3"},
        {"C", "\xCE\xDE\xB7\xA8\xB4\xF2\xBF\xAA\xB4\xAE\xBF\xDA"},
    };
    for (const auto &c : cases) {
        std::string output;
        // The child ends with its own status only when ResetBox came back.
        const int status = boxtest::RunInChild(
            [] {
                const int normal = ResetBox(0);
                const int loader = ResetBox(1);
                return normal == COMM_ERR_OPEN && loader == COMM_ERR_OPEN ? 42 : 43;
            },
            &output, {{"LC_ALL", c.locale}});
        ASSERT_TRUE(WIFEXITED(status)) << c.locale;
        EXPECT_EQ(WEXITSTATUS(status), 42) << c.locale << ": the reset returns -11 and the process goes on";
        EXPECT_NE(output.find(c.text), std::string::npos) << c.locale << ": " << output;
        EXPECT_NE(output.find("/dev/ttyS1"), std::string::npos) << output;
    }
    // Plugged in again: the next reset reaches the box.
    SerialPortStandIn line{root.path};
    ASSERT_TRUE(line.Ready());
    EXPECT_EQ(ResetBox(1), 0);
    const Bytes sent = line.Read(9, 200);
    EXPECT_EQ(std::string(sent.begin(), sent.end()), "7KVUEMES");
}

// ---------------------------------------------------------------- error registers

TEST(BoxErrorRegisters, CountConsecutiveFailures)
{
    CleanErrorCode();
    const struct {
        int code;
        int times;
    } steps[] = {{-14, 1}, {-13, 2}, {-14, 3}, {0, 0}, {-12, 1}};
    for (const auto &s : steps) {
        ErrorCode(s.code);
        EXPECT_EQ(GetErrorCode(), s.code);
        EXPECT_EQ(GetErrorTimes(), s.times);
    }
    CleanErrorCode();
    EXPECT_EQ(GetErrorCode(), 0);
    EXPECT_EQ(GetErrorTimes(), 0);
}

// ---------------------------------------------------------------- loader packets

class BoxLoaderPackets : public boxtest::LineTest {};

TEST_F(BoxLoaderPackets, FramingOnTheLine)
{
    const unsigned char count = 2;
    const unsigned char begin[2] = {0, 0};
    const struct {
        const char *name;
        unsigned char command;
        const unsigned char *data;
        unsigned short length;
        Bytes wire;
    } cases[] = {
        {"end", LOADER_END, nullptr, 0, {0x00, 0x03, 0x07, 0x04}},
        {"block count", LOADER_BLOCK_COUNT, &count, 1, {0x00, 0x04, 0x04, 0x02, 0x02}},
        {"begin", LOADER_BEGIN, begin, 2, {0x00, 0x05, 0x05, 0x00, 0x00, 0x00}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DownloadPackage(c.command, c.data, c.length), 0) << c.name;
        EXPECT_EQ(line.Read(c.wire.size() + 1, 200), c.wire) << c.name;
        EXPECT_EQ(MakeLoaderPacket(c.command, c.data, c.length), c.wire) << c.name;
    }
    // A block: N = 259, then the 256 bytes and the XOR of all before.
    Bytes block(256);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(i);
    block[0] = 0x30;
    ASSERT_EQ(DownloadPackage(LOADER_BLOCK, block.data(), 256), 0);
    const Bytes wire = line.Read(261);
    ASSERT_EQ(wire.size(), 260u);
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 3), (Bytes{0x01, 0x03, 0x06}));
    EXPECT_EQ(wire.back(), 0x01 ^ 0x03 ^ 0x06 ^ 0x30);
    // Data whose length no longer fits the length field.
    Bytes huge(65533);
    EXPECT_EQ(DownloadPackage(LOADER_BLOCK, huge.data(), 65533), COMM_ERR_TOO_LONG);
    EXPECT_TRUE(line.Read(1, 100).empty());
}

TEST_F(BoxLoaderPackets, AnswersAndTheirErrors)
{
    const struct {
        const char *name;
        Bytes wire;
        int result;
    } cases[] = {
        {"acknowledges 6", {0x00, 0x02, 0x06, 0x04}, 6},
        {"acknowledges 7", MakeLoaderAnswer(7), 7},
        {"wrong length", {0x00, 0x03, 0x06, 0x05}, COMM_ERR_LENGTH},
        {"wrong checksum", {0x00, 0x02, 0x06, 0x05}, COMM_ERR_CHECKSUM},
        {"cut short", {0x00, 0x02, 0x06}, COMM_ERR_BYTE},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(OpenPort(), 0);
        line.Write(c.wire);
        EXPECT_EQ(ReceivePackageReturnCommand(), c.result) << c.name;
        EXPECT_EQ(GetErrorCode(), c.result) << c.name;
    }
}

TEST_F(BoxLoaderPackets, BlockCounts)
{
    const struct {
        long size;
        int blocks;
    } cases[] = {{0, 0}, {1, 1}, {256, 1}, {512, 2}, {513, 3}, {65280, 255}, {65281, -1}, {-1, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(DownloadBlockCount(c.size), c.blocks) << c.size;
}

// The box plays a stray byte before its first acknowledgement.  The resend
// must start on an empty input queue: reading on from the stray byte puts
// every later answer out of step and all ten attempts fail.
TEST(BoxLoaderResend, StrayBytesBeforeAnAcknowledgementCostOneResend)
{
    const struct {
        const char *name;
        Bytes stray;
    } cases[] = {
        {"one byte", {0x13}},
        {"a byte like an answer's start", {0x00}},
        {"an odd run", {0x13, 0x55, 0x00}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WorldRoot root;
        SerialPortStandIn line{root.path};
        ASSERT_TRUE(line.Ready());
        ASSERT_EQ(OpenPort(), 0);
        // The box, in a child: acknowledges every end command it reads (the
        // first one behind the stray bytes) until the line stays quiet, and
        // ends with the number of commands it saw.
        const Bytes endCommand = MakeLoaderPacket(LOADER_END, nullptr, 0);
        const pid_t box = fork();
        ASSERT_GE(box, 0);
        if (box == 0) {
            int seen = 0;
            for (;;) {
                const Bytes got = line.Read(endCommand.size(), 2000);
                if (got != endCommand)
                    break;
                Bytes answer = seen == 0 ? c.stray : Bytes();
                const Bytes ack = MakeLoaderAnswer(LOADER_END);
                answer.insert(answer.end(), ack.begin(), ack.end());
                line.Write(answer);
                ++seen;
            }
            _exit(seen);
        }
        EXPECT_EQ(SendDownloadPackageGetAnswer(LOADER_END, nullptr, 0), 0);
        int status = 0;
        waitpid(box, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2) << "the command is sent once more, and only once";
    }
}
