// A stand-in for the shell's show side, for tests of diagnostic programs and
// of the display interface.  The test process owns the show channel under
// its private IPC keys, starts its peer (a program, or client code in a
// forked child) as the communication process would, answers the peer's ready
// signal with the start information, reads each request from the channel and
// writes the answer back.
//
// Header only: the channel frames come with the library of the program under
// test (the test support library does not link them).
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "resources/SearchID.h"
#include "shell/CommunicationPacketFormat.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/program_runner.h"

namespace showside {

typedef std::vector<unsigned char> Bytes;

// An ID as eight hex digits, for messages.
inline std::string Hex(uint32_t id)
{
    char text[16];
    snprintf(text, sizeof text, "%08X", id);
    return text;
}

inline long long MonotonicMs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The record of an ID in the text library at `path`, as the shell reads it
// to show a request; empty when the ID is not there.
inline std::string LibraryRecord(const std::string &path, uint32_t id)
{
    unsigned char key[4];
    SearchIdMakeId(id, key);
    char buffer[4096] = {0};
    const int n = FromIdGetBinaryString(key, buffer, sizeof buffer - 1, path.c_str());
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// CPU time a process has used so far (user + system) in clock ticks; -1
// when its status cannot be read.
inline long CpuTicksOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 > line.size())
        return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k) {
        if (k == 14)
            utime = std::stol(field);
        if (k == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

// Reads the fields of a request payload, never past its end.  A read that
// does not fit fails the reader for good (Ok() false, nothing left) and
// yields 0 or an empty text; the overloads with an out parameter say
// whether the reader is still sound after the read.
class PayloadReader {
public:
    explicit PayloadReader(const Bytes &payload) : m_bytes(payload) {}
    bool Ok() const { return m_ok; }
    size_t Left() const { return m_pos <= m_bytes.size() ? m_bytes.size() - m_pos : 0; }
    // Every byte read and none failed.
    bool AtEnd() const { return m_ok && Left() == 0; }

    unsigned U8()
    {
        if (Left() < 1)
            return Fail();
        return m_bytes[m_pos++];
    }
    unsigned U16()
    {
        if (Left() < 2)
            return Fail();
        return Advance(2, GetBigEndian16(&m_bytes[m_pos]));
    }
    uint32_t ID()
    {
        if (Left() < 4)
            return Fail();
        return Advance(4, GetBigEndian32(&m_bytes[m_pos]));
    }
    // A zero-terminated text (the zero is read, not returned).
    std::string Text()
    {
        size_t end = m_pos;
        while (end < m_bytes.size() && m_bytes[end] != 0)
            ++end;
        if (end >= m_bytes.size()) {
            Fail();
            return std::string();
        }
        std::string text(m_bytes.begin() + static_cast<long>(m_pos), m_bytes.begin() + static_cast<long>(end));
        m_pos = end + 1;
        return text;
    }
    // The bytes not read yet.
    Bytes Rest()
    {
        Bytes rest(m_bytes.begin() + static_cast<long>(std::min(m_pos, m_bytes.size())), m_bytes.end());
        m_pos = m_bytes.size();
        return rest;
    }

    bool U8(unsigned &value) { return Store(value, U8()); }
    bool U16(unsigned &value) { return Store(value, U16()); }
    bool ID(uint32_t &value) { return Store(value, ID()); }
    bool Text(std::string &text) { return Store(text, Text()); }

private:
    uint32_t Advance(size_t n, uint32_t value)
    {
        m_pos += n;
        return value;
    }
    unsigned Fail()
    {
        m_ok = false;
        m_pos = m_bytes.size();
        return 0;
    }
    template <typename T, typename V>
    bool Store(T &target, V value)
    {
        if (m_ok)
            target = value;
        return m_ok;
    }
    const Bytes &m_bytes;
    size_t m_pos = 0;
    bool m_ok = true;
};

// Payload bytes built field by field.
class Payload {
public:
    Payload &U8(unsigned value)
    {
        m_bytes.push_back(static_cast<unsigned char>(value));
        return *this;
    }
    Payload &U16(unsigned value) { return U8(value >> 8).U8(value & 0xFF); }
    Payload &ID(uint32_t id) { return U8(id >> 24).U8((id >> 16) & 0xFF).U8((id >> 8) & 0xFF).U8(id & 0xFF); }
    // A text and its zero.
    Payload &Text(const std::string &text)
    {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return U8(0);
    }
    // Bytes without a zero.
    Payload &Raw(const std::string &text)
    {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    Payload &Native32(uint32_t value)
    {
        unsigned char bytes[4];
        memcpy(bytes, &value, sizeof bytes);
        m_bytes.insert(m_bytes.end(), bytes, bytes + 4);
        return *this;
    }
    operator Bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// The fixture: owns the show channel for the test and the peer process.
// SIGUSR1 stays blocked in the test process, so that no signal of the peer
// is lost between two waits.
class ShowSideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testproc::UsePrivateKeys();
        // A segment left under this process's keys by an earlier process.
        testproc::RemoveSegments();
        m_id = shmget(ChannelKey(SHOW_CHANNEL_KEY), SHOW_CHANNEL_SIZE, CHANNEL_SHM_FLAGS);
        ASSERT_GE(m_id, 0);
        void *address = shmat(m_id, nullptr, 0);
        ASSERT_NE(address, reinterpret_cast<void *>(-1));
        m_channel = static_cast<unsigned char *>(address);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGUSR1);
        sigprocmask(SIG_BLOCK, &set, nullptr);
    }

    void TearDown() override
    {
        EndPeer();
        if (m_channel != nullptr)
            shmdt(m_channel);
        m_channel = nullptr;
        testproc::RemoveSegments();
    }

    // Kills and reaps the peer, if it runs.
    void EndPeer()
    {
        if (m_peer > 0) {
            kill(m_peer, SIGKILL);
            waitpid(m_peer, nullptr, 0);
        }
        m_peer = -1;
    }

    // Starts a program as the peer, with no signal blocked, as DIAG.EXE.
    void StartProgram(const char *program)
    {
        testsupport::SpawnOptions options;
        options.deathSignal = SIGKILL;
        options.argv0 = "DIAG.EXE";
        options.bUnblockSignals = true;
        m_peer = testsupport::Spawn({program}, std::filesystem::path(), options);
        ASSERT_GT(m_peer, 0);
    }

    // Waits for the peer's next signal.
    bool Signalled(int timeoutMs = 3000)
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGUSR1);
        struct timespec timeout = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
        return sigtimedwait(&set, nullptr, &timeout) == SIGUSR1;
    }

    // The start information for a peer started in `path`.
    StartInformation Information(const std::string &path, int iLanguage)
    {
        StartInformation info;
        info.iShowProcessID = getpid();
        info.iDiagnosticProcessID = m_peer;
        info.iLanguage = iLanguage;
        strncpy(info.szPath, path.c_str(), sizeof info.szPath - 1);
        return info;
    }

    // Writes the start information and wakes the peer.
    void SendStartInformation(const StartInformation &info)
    {
        ASSERT_EQ(StartInformationWrite(m_channel, SHOW_CHANNEL_SIZE, info), 0);
        kill(m_peer, SIGUSR1);
    }

    // The ready handshake of a started program: its ready request, then the
    // start information for its version directory in the given language.
    void AdmitProgram(const std::string &path, int iLanguage, int timeoutMs)
    {
        ASSERT_TRUE(Signalled(timeoutMs)) << "no ready signal";
        ASSERT_EQ(m_channel[PACKET_CODE], CPT_DIAGNOSE_READY);
        ASSERT_LT(path.size(), sizeof(StartInformation::szPath));
        SendStartInformation(Information(path, iLanguage));
    }

    // Writes an answer and wakes the peer.
    void Answer(unsigned code, const Bytes &data)
    {
        ASSERT_GE(PacketWrite(m_channel, SHOW_CHANNEL_SIZE, 0, static_cast<unsigned char>(code), data.data(),
                              data.size()),
                  0);
        kill(m_peer, SIGUSR1);
    }

    // The request in the channel, header included (empty for a bad frame).
    Bytes RequestBytes()
    {
        int length = PacketLength(m_channel, SHOW_CHANNEL_SIZE);
        if (length < 0)
            return Bytes();
        return Bytes(m_channel, m_channel + length);
    }

    // Waits for the peer to end; its wait status in *status.  False (and the
    // peer left running) when it does not end in time.
    bool WaitPeerEnd(int timeoutMs, int *status)
    {
        int got = -1;
        if (!testproc::WaitFor([&] { return waitpid(m_peer, &got, WNOHANG) == m_peer; }, timeoutMs))
            return false;
        m_peer = -1;
        *status = got;
        return true;
    }

    int m_id = -1;
    unsigned char *m_channel = nullptr;
    pid_t m_peer = -1;
};

}  // namespace showside
