// The link and the box commands against the box simulator (a child process
// on a pseudo-terminal): reset, identity in both lengths, downloads with the
// retry rule, data packets with injected faults, and the simulator's own
// lifecycle.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "box/BoxInterface.h"
#include "box/Communication.h"
#include "resources/Language.h"
#include "tests/box/BoxTestSupport.h"
#include "tests/support/ProcessTestSupport.h"

using boxtest::Bytes;
using boxtest::MsSince;
using boxtest::SimBox;
using boxtest::WorldRoot;
using Clock = std::chrono::steady_clock;

namespace {

// One echo request through the box; the answer's bytes (empty on failure).
Bytes Echo(const Bytes &payload, int limitMs = 1000)
{
    // The request is the echo command byte 0x01 followed by the payload, and a working box answers
    // with the same bytes.
    Bytes request{0x01};
    request.insert(request.end(), payload.begin(), payload.end());
    unsigned char buf[64];
    const int n = SendDataToCortalixGetBinaryString(request.data(), static_cast<int>(request.size()), buf, sizeof buf,
                                                    limitMs);
    return Bytes(buf, buf + n);
}

Bytes Request(const Bytes &request)
{
    // Unlike Echo, the request is sent as given, command byte included, with a 256-byte buffer and
    // a fixed 1000 ms limit.
    unsigned char buf[256];
    const int n = SendDataToCortalixGetBinaryString(request.data(), static_cast<int>(request.size()), buf, sizeof buf,
                                                    1000);
    return Bytes(buf, buf + n);
}

Bytes ReadFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path &path, const Bytes &bytes)
{
    // trunc replaces any earlier image at the path, since DownloadImageSizes rewrites DOWNLOAD.BIN
    // for each size.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Image(size_t size, unsigned seed)
{
    Bytes image(size);
    // Because 31 is odd, (i * 31 + seed) modulo 256 repeats only every 256 bytes. XOR with i >> 8
    // makes each 256-byte block differ, so a block sent twice or out of order shows in the
    // compared image.
    for (size_t i = 0; i < size; ++i)
        image[i] = static_cast<unsigned char>((i * 31 + seed) ^ (i >> 8));
    return image;
}

Bytes Padded(Bytes image)
{
    // This rounds up to whole 256-byte blocks with zeros: 600 becomes 768, 512 stays 512, 513
    // becomes 768 and 0 stays 0.
    image.resize((image.size() + 255) / 256 * 256, 0);
    return image;
}

std::string Field(const char *record, int field)
{
    char text[32];
    EXPECT_GE(GetBoxInformationText(record, field, text, sizeof text), 0);
    return text;
}

}  // namespace

TEST(BoxSim, ResetSwitchesBetweenProgramAndLoader)
{
    WorldRoot root;
    SimBox sim(root, {});
    ASSERT_TRUE(sim.Ready());
    const Bytes payload{0xA5, 0x55, 0xAA, 0x00};
    EXPECT_EQ(Echo(payload), (Bytes{0x01, 0xA5, 0x55, 0xAA, 0x00}));

    // After ResetBox(1) the box is in the loader. A diagnostic echo then gets no answer, while a
    // loader packet is acknowledged with its own command.
    EXPECT_EQ(ResetBox(1), 0);
    EXPECT_TRUE(Echo(payload, 0).empty()) << "the loader does not run diagnostic requests";
    EXPECT_EQ(GetErrorCode(), COMM_ERR_BYTE);
    const unsigned char one = 1;
    ASSERT_EQ(DownloadPackage(LOADER_BLOCK_COUNT, &one, 1), 0);
    EXPECT_EQ(ReceivePackageReturnCommand(), LOADER_BLOCK_COUNT);

    EXPECT_EQ(ResetBox(0), 0);
    EXPECT_EQ(Echo(payload), (Bytes{0x01, 0xA5, 0x55, 0xAA, 0x00}));
    // Each reset appears exactly once in the simulator's log, so neither was sent twice.
    EXPECT_EQ(sim.CountInLog("reset: program loader"), 1);
    EXPECT_EQ(sim.CountInLog("reset: program running"), 1);
}

TEST(BoxSim, VersionInformationInBothLengths)
{
    // The production date text follows the global language, so English is fixed before any record
    // is read.
    SetLanguage(LANG_EN);
    const struct {
        const char *length;
        std::vector<std::string> options;
        const char *software, *hardware, *date, *serial;
    } cases[] = {
        {"23", {"--hardware", "1.2", "--software", "3.4", "--serial", "CX2024000017", "--date", "240315"},
         "3.4", "1.2", "3/15/2024", "CX2024000017"},
        {"21", {"--hardware", "10.0", "--software", "255.7", "--serial", "AB12345678", "--date", "991231"},
         "255.7", "10.0", "12/31/2099", "AB12345678"},
    };
    for (const auto &c : cases) {
        // Each case gets its own root and simulator. Constructing WorldRoot also closes the port
        // and clears the error register left by the previous case.
        WorldRoot root;
        std::vector<std::string> options = c.options;
        // --info-length picks the identity form. The 12-character serial goes with 23 bytes and
        // the 10-character one with 21, matching 4 + serial + 6 + 1.
        options.insert(options.end(), {"--info-length", c.length});
        SimBox sim(root, options);
        ASSERT_TRUE(sim.Ready());
        char record[BOX_INFORMATION_LENGTH];
        std::memset(record, '~', sizeof record);
        ResetBox(1);
        ASSERT_EQ(GetBoxVersionInfomation(record), 0) << c.length;
        EXPECT_EQ(GetErrorCode(), 0);
        EXPECT_EQ(Field(record, BOX_INFO_SOFTWARE_VERSION), c.software) << c.length;
        EXPECT_EQ(Field(record, BOX_INFO_HARDWARE_VERSION), c.hardware) << c.length;
        EXPECT_EQ(Field(record, BOX_INFO_PRODUCTION_DATE), c.date) << c.length;
        EXPECT_EQ(Field(record, BOX_INFO_SERIAL_NUMBER), c.serial) << c.length;
        // Each field ends inside its room and nothing of the old content stays.
        EXPECT_EQ(record[BOX_INFO_SERIAL_OFFSET + BOX_INFO_SERIAL_SIZE - 1], '\0');
        EXPECT_EQ(record[BOX_INFO_DATE_OFFSET + BOX_INFO_DATE_SIZE - 1], '\0');
        EXPECT_EQ(std::memchr(record, '~', sizeof record), nullptr);
    }
}

TEST(BoxSim, SpoiledIdentityAnswersLeaveTheRecordAlone)
{
    const struct {
        const char *fault;
        int code;
    } cases[] = {
        {"bad-checksum:info", COMM_ERR_OPEN},  // marker byte not 0x01
        {"garbage:info", COMM_ERR_OPEN},       // length bytes not 0 and 22/24
        {"no-answer:info", COMM_ERR_BYTE},
    };
    for (const auto &c : cases) {
        WorldRoot root;
        SimBox sim(root, {"--fault", c.fault});
        ASSERT_TRUE(sim.Ready());
        char record[BOX_INFORMATION_LENGTH];
        std::memset(record, 'X', sizeof record);
        ResetBox(1);
        // Each fault must show as both the return value and the error register. The 'X' prefill
        // checks that nothing from the spoiled answer reached the record.
        EXPECT_EQ(GetBoxVersionInfomation(record), c.code) << c.fault;
        EXPECT_EQ(GetErrorCode(), c.code) << c.fault;
        for (char ch : record)
            ASSERT_EQ(ch, 'X') << c.fault;
    }
}

TEST(BoxSim, SilentBoxFailsTheHandshakeAfterTenSeconds)
{
    WorldRoot root;
    SimBox sim(root, {"--fault", "no-answer:handshake"});
    ASSERT_TRUE(sim.Ready());
    unsigned char info[SYSTEM_INFORMATION_SIZE];
    const auto start = Clock::now();
    EXPECT_EQ(GetSystemInformation(info), COMM_ERR_NOT_READY);
    const long ms = MsSince(start);
    // The failure must arrive between 11 and 15 seconds, so neither an early give-up nor an
    // open-ended wait passes.
    EXPECT_GE(ms, 11000);
    EXPECT_LT(ms, 15000);
    EXPECT_EQ(GetErrorCode(), COMM_ERR_NOT_READY);
    EXPECT_EQ(sim.CountInLog("system request"), 0) << "no request after a failed handshake";
}

TEST(BoxSim, DownloadRetriesAfterASpoiledAnswer)
{
    WorldRoot root;
    const std::filesystem::path out = root.path / "image.out";
    // Answers: 1 block count, 2 begin, 3 first block, 4 second block.
    SimBox sim(root, {"--fault", "bad-checksum:loader:4:1", "--image-out", out.string()});
    ASSERT_TRUE(sim.Ready());
    // The 600 bytes make three 256-byte blocks, so the spoiled fourth answer belongs to the second
    // block. The log counts below show it spoiled once and the repeated block acknowledged again.
    const Bytes image = Image(600, 7);
    const std::filesystem::path file = root.path / "DOWNLOAD.BIN";
    WriteFile(file, image);
    const auto start = Clock::now();
    EXPECT_EQ(Download(file.c_str()), 0);
    EXPECT_GE(MsSince(start), 1000) << "the retry follows a one-second pause";
    EXPECT_EQ(GetErrorCode(), 0);
    // The simulator writes the image after its answer, so it is stopped before the file is
    // compared with the padded image.
    sim.Stop();
    EXPECT_EQ(ReadFile(out), Padded(image));
    EXPECT_EQ(sim.CountInLog("3 blocks announced"), 1);
    EXPECT_EQ(sim.CountInLog("fault: answer spoiled"), 1);
    EXPECT_EQ(sim.CountInLog("repeated, acknowledged again"), 1);
    EXPECT_EQ(sim.CountInLog("download complete, 3 blocks"), 1);
}

TEST(BoxSim, DownloadedProgramRunsAfterTheNormalReset)
{
    WorldRoot root;
    SimBox sim(root, {});
    ASSERT_TRUE(sim.Ready());
    const std::filesystem::path file = root.path / "DOWNLOAD.BIN";
    WriteFile(file, Image(300, 1));
    ASSERT_EQ(Download(file.c_str()), 0);
    // ResetBox(0) switches to the running program, which must answer the echo after the download.
    ResetBox(0);
    EXPECT_EQ(Echo({0x42}), (Bytes{0x01, 0x42}));
}

TEST(BoxSim, DownloadImageSizes)
{
    WorldRoot root;
    const std::filesystem::path out = root.path / "image.out";
    SimBox sim(root, {"--image-out", out.string()});
    ASSERT_TRUE(sim.Ready());
    const struct {
        size_t size;
        const char *announced;
    } cases[] = {{512, "2 blocks announced"}, {513, "3 blocks announced"}, {0, "0 blocks announced"}};
    for (const auto &c : cases) {
        const Bytes image = Image(c.size, static_cast<unsigned>(c.size));
        const std::filesystem::path file = root.path / "DOWNLOAD.BIN";
        WriteFile(file, image);
        // The old output is removed first, so the wait below cannot be met by the previous case's
        // file.
        std::filesystem::remove(out);
        EXPECT_EQ(Download(file.c_str()), 0) << c.size;
        // The simulator writes the image after its answer.
        ASSERT_TRUE(testproc::WaitFor(
            [&] {
                std::error_code ec;
                // On error file_size returns (uintmax_t)-1, so the error code is checked as well
                // as the size.
                return std::filesystem::file_size(out, ec) == Padded(image).size() && !ec;
            },
            5000))
            << c.size;
        const Bytes got = ReadFile(out);
        EXPECT_EQ(got, Padded(image)) << c.size;
        if (c.size == 513) {
            ASSERT_EQ(got.size(), 768u);
            EXPECT_EQ(got[512], image[512]);
            // 768 - 513 leaves 255 padding bytes, all zero, after the one real byte of the third
            // block.
            EXPECT_EQ(Bytes(got.begin() + 513, got.end()), Bytes(255, 0));
        }
        EXPECT_EQ(sim.CountInLog(c.announced), 1) << c.size;
    }
}

TEST(BoxSim, UnusableImagesAreRefusedBeforeTheLoaderHearsOfThem)
{
    WorldRoot root;
    SimBox sim(root, {});
    ASSERT_TRUE(sim.Ready());
    // A missing file is refused with COMM_ERR_DOWNLOAD_FILE, which also lands in the error
    // register.
    EXPECT_EQ(Download((root.path / "missing.bin").c_str()), COMM_ERR_DOWNLOAD_FILE);
    EXPECT_EQ(GetErrorCode(), COMM_ERR_DOWNLOAD_FILE);
    const std::filesystem::path big = root.path / "BIG.BIN";
    WriteFile(big, Bytes(65281, 0x11));  // 256 blocks: the count does not fit its byte
    EXPECT_EQ(Download(big.c_str()), COMM_ERR_DOWNLOAD_FILE);
    EXPECT_EQ(Download(root.path.c_str()), COMM_ERR_DOWNLOAD_FILE) << "a directory is no image";
    // None of the refused files reached the loader: the simulator logged no block count and no
    // transfer start.
    EXPECT_EQ(sim.CountInLog("blocks announced"), 0);
    EXPECT_EQ(sim.CountInLog("transfer begins"), 0);
}

TEST(BoxSim, DataPacketFaults)
{
    // A slow answer misses the receive; what the next request then gets
    // is up to the caller to sort out, so it is not checked.
    const struct {
        std::vector<std::string> options;
        int firstCode;     // of the first echo
        bool checkSecond;  // a second echo gets through
    } cases[] = {
        {{"--fault", "garbage:data"}, 0, true},
        {{"--fault", "bad-checksum:data:1:1"}, COMM_ERR_CHECKSUM, true},
        {{"--fault", "no-answer:data:1:1"}, COMM_ERR_BYTE, true},
        {{"--fault", "refuse:data:1:1"}, 0, true},
        {{"--fault", "slow:data", "--slow-ms", "2500"}, COMM_ERR_BYTE, false},
    };
    for (const auto &c : cases) {
        WorldRoot root;
        SimBox sim(root, c.options);
        ASSERT_TRUE(sim.Ready());
        // The second option is the fault spec. It labels the failures and, through the rfind
        // prefix test, picks the refusal branch.
        const std::string name = c.options[1];
        const Bytes first = Echo({0x61}, 0);
        EXPECT_EQ(GetErrorCode(), c.firstCode) << name;
        if (name.rfind("refuse", 0) == 0) {
            // A refusal is still a well-formed answer, so the error register stays 0 and the
            // answer is 0x7F followed by the refused command byte 0x01.
            EXPECT_EQ(first, (Bytes{0x7F, 0x01})) << name;
        } else if (c.firstCode == 0) {
            EXPECT_EQ(first, (Bytes{0x01, 0x61})) << name;
        } else {
            EXPECT_TRUE(first.empty()) << name;
        }
        if (c.checkSecond) {
            // The second echo shows that the fault did not outlast the first request.
            EXPECT_EQ(Echo({0x62}, 0), (Bytes{0x01, 0x62})) << name;
        }
    }
}

TEST(BoxSim, DataCommandTable)
{
    WorldRoot root;
    SimBox sim(root, {"--serial", "CX0000000001"});
    ASSERT_TRUE(sim.Ready());
    const Bytes identity = Request({0x02});
    // The identity answer is 24 bytes. The serial follows the command byte and four version bytes,
    // starting at index 5 and running twelve characters.
    ASSERT_EQ(identity.size(), 24u);
    EXPECT_EQ(std::string(identity.begin() + 5, identity.begin() + 17), "CX0000000001");
    // The first 0x10 answer carries a count of 3 followed by six bytes. After 0x11 the same
    // request reports a count of 0, so 0x11 empties what 0x10 reports.
    EXPECT_EQ(Request({0x10}), (Bytes{0x10, 3, 0x01, 0x01, 0x03, 0x00, 0x04, 0x20}));
    EXPECT_EQ(Request({0x11}), (Bytes{0x11, 0x00}));
    EXPECT_EQ(Request({0x10}), (Bytes{0x10, 0}));
    const Bytes rpm = Request({0x12, 0});
    ASSERT_EQ(rpm.size(), 4u);
    // Bytes 2 and 3 form a big-endian value; for example 0x03, 0x20 gives 800, which lies within
    // 750..850.
    const int value = (rpm[2] << 8) | rpm[3];
    EXPECT_GE(value, 750);
    EXPECT_LE(value, 850);
    EXPECT_EQ(Request({0x13, 2, 1}), (Bytes{0x13, 2, 1}));
    // An unknown command 0x66 is refused as 0x7F followed by the command.
    EXPECT_EQ(Request({0x66, 1}), (Bytes{0x7F, 0x66}));
}

TEST(BoxSim, KeepsWorkingWhenThePortIsReopenedAndStopsCleanly)
{
    WorldRoot root;
    SimBox sim(root, {});
    ASSERT_TRUE(sim.Ready());
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Echo({static_cast<unsigned char>(round)}), (Bytes{0x01, static_cast<unsigned char>(round)}))
            << round;
        // The port is closed after each echo, so the next echo must open it again by itself.
        ClosePort();
    }
    EXPECT_EQ(sim.Stop(), 0);
    struct stat st;
    // lstat checks the link itself rather than its target, so a dangling link would still count as
    // left behind.
    EXPECT_NE(lstat(sim.Link().c_str(), &st), 0) << "the port link is removed on SIGTERM";
}

TEST(BoxSim, PortLinkChoiceAndSafety)
{
    WorldRoot root;
    // Without --port the simulator takes the port of the shell's profile.
    const std::filesystem::path work = root.path / "mnt/GAG/CORTALIX";
    std::filesystem::create_directories(work);
    // The profile's Port=COM1 is served on communication port 0, which the echo below uses.
    std::ofstream(work / "revuvi.ini") << "[Communication]\r\nPort=COM1\r\n";
    {
        // With port 0 and no port option, the simulator has to take its port from the profile.
        SimBox sim(root, {}, 0, false);
        EXPECT_TRUE(sim.Ready());
        SetCommunicationPort(0);
        EXPECT_EQ(Echo({0x30}), (Bytes{0x01, 0x30}));
    }
    // A link left behind by a run that was killed is replaced.
    ASSERT_EQ(symlink("/nonexistent/pts", root.Device(1).c_str()), 0);
    {
        SimBox sim(root, {});
        auto target = [&] {
            // readlink adds no terminator, so the zero-filled buffer and the one byte held back
            // keep the target text terminated.
            char text[256] = {};
            return readlink(root.Device(1).c_str(), text, sizeof text - 1) > 0 ? std::string(text) : std::string();
        };
        // The simulator runs as a child process, so this waits up to 5 s for the stale target to
        // be replaced; the check below catches a timeout.
        testproc::WaitFor([&] { return target() != "/nonexistent/pts"; }, 5000);
        EXPECT_EQ(target().rfind("/dev/pts/", 0), 0u) << target();
        // Closing the port makes the next echo open the new link on port 1.
        ClosePort();
        SetCommunicationPort(1);
        EXPECT_EQ(Echo({0x31}), (Bytes{0x01, 0x31}));
    }
    // Anything else at the device's place is never touched.
    std::ofstream(root.Device(2)) << "device";
    {
        SimBox sim(root, {}, 2);
        // A regular file at ttyS2 makes the simulator exit with status 1 within 5 s, and the file
        // keeps its content.
        EXPECT_EQ(sim.WaitExit(5000), 1);
        std::ifstream in(root.Device(2));
        std::string text;
        in >> text;
        EXPECT_EQ(text, "device");
    }
}

namespace {

// The loader played in a child process: for each answer of the script it
// reads one packet of packetSize bytes and writes that answer.  The child
// ends with the number of packets it read (it stops at one that does not
// come).
pid_t PlayLoader(const SerialPortStandIn &line, size_t packetSize, const std::vector<Bytes> &answers)
{
    // After fork the parent gets the child's pid at once, while the child plays the loader on the
    // same line.
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    int seen = 0;
    for (const Bytes &answer : answers) {
        // A packet short of packetSize within 3 s ends the play, so the exit status counts only
        // packets actually read.
        if (line.Read(packetSize, 3000).size() != packetSize)
            break;
        ++seen;
        line.Write(answer);
    }
    // _exit skips the exit handlers and static destructors the child inherited from the test
    // process. The scripts here hold at most ten answers, so the count fits the exit status.
    _exit(seen);
}

int PacketsPlayed(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    // -1 marks a child that did not end normally, for example one killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

class BoxLoaderRetry : public boxtest::LineTest {};

TEST_F(BoxLoaderRetry, TenAttemptsAndAWrongAnswerIsNeverSuccess)
{
    ASSERT_EQ(OpenPort(), 0);
    const unsigned char count = 1;
    // The packet size comes from MakeLoaderPacket, so the child reads exactly one packet per
    // attempt.
    const size_t packetSize = MakeLoaderPacket(LOADER_BLOCK_COUNT, &count, 1).size();
    // Ten answers acknowledging command 0 instead of command 4.
    pid_t box = PlayLoader(line, packetSize, std::vector<Bytes>(10, MakeLoaderAnswer(0)));
    ASSERT_GT(box, 0);
    const auto start = Clock::now();
    const int result = SendDownloadPackageGetAnswer(LOADER_BLOCK_COUNT, &count, 1);
    EXPECT_NE(result, 0);
    // Ten attempts with a pause of about a second between retries give at least nine pauses, hence
    // the 9000 ms bound.
    EXPECT_GE(MsSince(start), 9000);
    EXPECT_EQ(PacketsPlayed(box), 10) << "ten attempts";
    EXPECT_TRUE(line.Read(1, 300).empty()) << "and no eleventh";

    // The right answer on the third attempt ends the retries.
    box = PlayLoader(line, packetSize,
                     {MakeLoaderAnswer(0x84), {0x00, 0x02, 0x04, 0x07} /* checksum wrong */,
                      MakeLoaderAnswer(LOADER_BLOCK_COUNT), MakeLoaderAnswer(LOADER_BLOCK_COUNT)});
    // The first answer names a different command and the second has a wrong checksum, so only the
    // third is right. The child then waits 3 s for a fourth packet that never comes and exits with
    // 3.
    ASSERT_GT(box, 0);
    EXPECT_EQ(SendDownloadPackageGetAnswer(LOADER_BLOCK_COUNT, &count, 1), 0);
    EXPECT_EQ(PacketsPlayed(box), 3);
}
