// A diagnostic program that does not use the display interface: it asks for
// the show channel with a fixed size of 2048 bytes and without creating it,
// as programs built elsewhere do, and then speaks the channel's frames by
// itself.  The shell starts it as DIAG.EXE; it announces itself, sends one
// menu request, then the exit request, and ends.  Its steps go to LOG.TXT in
// its directory, one line each:
//   attach <segment size>     (or "attach failed <errno text>")
//   start <language>
//   answer <code> <answer payload in hex>
//   exit <code>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "shell/CommunicationPacketFormat.h"

namespace {

constexpr size_t kRequestedSize = 2048;

volatile sig_atomic_t s_iWait = 0;

void OnSignal(int)
{
    s_iWait = 0;
}

void Log(const std::string &line)
{
    int fd = open("LOG.TXT", O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    std::string text = line + "\n";
    ssize_t written = write(fd, text.data(), text.size());
    (void)written;
    close(fd);
}

std::string Hex(const unsigned char *p, size_t n)
{
    std::string out;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        snprintf(two, sizeof two, "%02x", p[i]);
        out += two;
    }
    return out;
}

// Signals the peer and sleeps until it signals back.
bool Exchange(pid_t peer)
{
    return ChannelSignalWait(&s_iWait, SIGUSR1, true, peer) == 0;
}

// Sends a request to the show process and logs its answer.
bool Request(unsigned char *channel, pid_t show, unsigned char id, unsigned char code, const void *data,
             size_t len, const char *what)
{
    if (PacketWrite(channel, kRequestedSize, id, code, data, len) < 0 || !Exchange(show))
        return false;
    size_t size = 0;
    const unsigned char *answer = PacketPayload(channel, kRequestedSize, &size);
    Log(std::string(what) + " " + std::to_string(channel[PACKET_CODE]) + " " +
        (answer != nullptr ? Hex(answer, size) : std::string("malformed")));
    return answer != nullptr;
}

}  // namespace

int main()
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGUSR1, &action, nullptr) != 0)
        return 1;
    int id = shmget(ChannelKey(SHOW_CHANNEL_KEY), kRequestedSize, 0);
    if (id < 0) {
        Log(std::string("attach failed ") + strerror(errno));
        return 2;
    }
    void *address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) {
        Log(std::string("attach failed ") + strerror(errno));
        return 2;
    }
    unsigned char *channel = static_cast<unsigned char *>(address);
    struct shmid_ds ds;
    Log("attach " + std::to_string(shmctl(id, IPC_STAT, &ds) == 0 ? ds.shm_segsz : 0));

    // Ready, to the parent (the communication process), which answers with
    // the start information.
    PacketWrite(channel, kRequestedSize, 0, CPT_DIAGNOSE_READY, nullptr, 0);
    if (!Exchange(getppid()))
        return 3;
    StartInformation info;
    if (StartInformationRead(channel, kRequestedSize, &info) != 0 || info.iShowProcessID <= 1)
        return 4;
    Log("start " + std::to_string(info.iLanguage));

    // A menu: no selection, default first line, the title and one item.
    const unsigned char menu[] = {0xFF, 0xFF, 2, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    if (!Request(channel, info.iShowProcessID, 1, CPT_MENU, menu, sizeof menu, "answer"))
        return 5;
    if (!Request(channel, info.iShowProcessID, 2, CPT_EXIT, nullptr, 0, "exit"))
        return 6;
    shmdt(channel);
    return 0;
}
