// The processes of a simulator world (see WorldProcesses.h).
#include "sim/WorldProcesses.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace {

// The environment is read up to this size; CORTALIX_ROOT stands early in it
// in every process the world starts, and a larger environment is no reason
// to read without bound.
constexpr size_t kMaxEnvironment = 1u << 20;

struct ProcStat {
    pid_t ppid = -1;
    char state = '?';
};

// Reads a small /proc file whole; false when it cannot be opened.
bool ReadProcFile(const std::string &path, size_t limit, std::string *out)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    out->clear();
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out->append(buf, static_cast<size_t>(n));
        if (out->size() >= limit)
            break;
    }
    close(fd);
    return true;
}

// "pid (name) S ppid ...": the name may itself hold blanks and brackets, so
// the fields after it are found from its last closing bracket.
bool ReadStat(pid_t pid, ProcStat *stat)
{
    std::string text;
    if (!ReadProcFile("/proc/" + std::to_string(pid) + "/stat", 4096, &text))
        return false;
    size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size())
        return false;
    char state = 0;
    int ppid = -1;
    if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) != 2)
        return false;
    stat->state = state;
    stat->ppid = static_cast<pid_t>(ppid);
    return true;
}

bool Ended(char state)
{
    return state == 'Z' || state == 'X' || state == 'x';
}

// A thread of the process that has not ended: the process itself while its
// main thread runs, else one of its other threads; -1 when none is left.
// The main thread of a process with threads may end first (a zombie in the
// table) while the others go on running, and still holding the process's
// memory, its shared-memory attachments among them: such a process has not
// ended.
pid_t LiveThread(pid_t pid, char leaderState)
{
    if (!Ended(leaderState))
        return pid;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (dir == nullptr)
        return -1;
    pid_t live = -1;
    while (struct dirent *entry = readdir(dir)) {
        char *end = nullptr;
        long tid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || tid <= 0 || tid == pid)
            continue;
        std::string text;
        if (!ReadProcFile(tasks + "/" + entry->d_name + "/stat", 4096, &text))
            continue;
        size_t close = text.rfind(')');
        char state = 0;
        if (close != std::string::npos && std::sscanf(text.c_str() + close + 1, " %c", &state) == 1 && !Ended(state)) {
            live = static_cast<pid_t>(tid);
            break;
        }
    }
    closedir(dir);
    return live;
}

// Every process of the table with its parent and state.
std::map<pid_t, ProcStat> ReadTable(void)
{
    std::map<pid_t, ProcStat> table;
    DIR *dir = opendir("/proc");
    if (dir == nullptr)
        return table;
    while (struct dirent *entry = readdir(dir)) {
        char *end = nullptr;
        long n = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || n <= 0)
            continue;
        ProcStat stat;
        if (ReadStat(static_cast<pid_t>(n), &stat))
            table[static_cast<pid_t>(n)] = stat;
    }
    closedir(dir);
    return table;
}

}  // namespace

pid_t WorldParentOf(pid_t pid)
{
    ProcStat stat;
    return ReadStat(pid, &stat) ? stat.ppid : -1;
}

bool WorldProcessAlive(pid_t pid)
{
    ProcStat stat;
    return pid > 0 && ReadStat(pid, &stat) && LiveThread(pid, stat.state) > 0;
}

bool WorldEnvironmentHasRoot(pid_t pid, const std::string &root)
{
    // The environment lies in the process's memory, which an ended main
    // thread no longer shows: it is read through a thread that runs.
    ProcStat stat;
    if (!ReadStat(pid, &stat))
        return false;
    const pid_t thread = LiveThread(pid, stat.state);
    if (thread <= 0)
        return false;
    std::string env;
    const std::string path = "/proc/" + std::to_string(pid) +
                             (thread == pid ? std::string() : "/task/" + std::to_string(thread)) + "/environ";
    if (!ReadProcFile(path, kMaxEnvironment, &env))
        return false;
    const std::string wanted = "CORTALIX_ROOT=" + root;
    size_t start = 0;
    while (start < env.size()) {
        size_t end = env.find('\0', start);
        if (end == std::string::npos)
            end = env.size();
        if (end - start == wanted.size() && env.compare(start, wanted.size(), wanted) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::vector<pid_t> WorldListProcesses(const std::string &root, pid_t self)
{
    const std::map<pid_t, ProcStat> table = ReadTable();

    // The launcher and the processes above it (whoever started it may well
    // carry the world's root in its own environment).
    std::set<pid_t> above;
    for (pid_t p = self; p > 0 && above.insert(p).second;) {
        auto it = table.find(p);
        if (it == table.end())
            break;
        p = it->second.ppid;
    }

    std::vector<pid_t> found;
    for (const auto &[pid, stat] : table) {
        if (above.count(pid) != 0 || LiveThread(pid, stat.state) <= 0)
            continue;
        // Below the launcher?  The chain is bounded by the table's size, so a
        // table read while processes come and go cannot loop for ever.
        bool below = false;
        pid_t p = stat.ppid;
        for (size_t steps = 0; p > 0 && steps <= table.size(); ++steps) {
            if (p == self) {
                below = true;
                break;
            }
            auto it = table.find(p);
            if (it == table.end())
                break;
            p = it->second.ppid;
        }
        if (!below && !WorldEnvironmentHasRoot(pid, root))
            continue;
        // Only what this user may signal.
        if (kill(pid, 0) != 0 && errno == EPERM)
            continue;
        found.push_back(pid);
    }
    return found;
}
