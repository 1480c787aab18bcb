// Running programs from a test: one started in the background (Spawn, then
// WaitExit or a kill), or one run to its end with what it printed
// (RunProgram).  Everything goes through fork and execv: no shell parses the
// arguments.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// How a program is started.
struct SpawnOptions {
    // Sent to the program when the test process ends (a test that dies must
    // not leave its programs running); 0: none.
    int deathSignal = 0;
    std::vector<std::string> unset;                        // variables removed
    std::vector<std::pair<std::string, std::string>> set;  // variables set
    bool bNullInput = false;                               // standard input from /dev/null
    bool bErrorsToOut = true;                              // standard error goes where standard output goes
    std::filesystem::path workDir;                         // working directory (empty: the test's); 126 when it fails
    std::string argv0;                                     // the name it is started under (empty: args[0])
    bool bUnblockSignals = false;                          // starts with no signal blocked
    bool bNewSession = false;                              // in a session (and process group) of its own
    std::vector<int> ignoredSignals;                       // signals the program starts ignoring
};

// Starts args[0] with args; its standard output (and error, see options)
// goes to the file `out` (empty: the test's own).  The child ends at once (127) when the test
// process is already gone, when `out` cannot be opened or the program cannot
// be run.  -1 when args is empty or fork fails.
pid_t Spawn(const std::vector<std::string> &args, const std::filesystem::path &out, const SpawnOptions &options = {});

// The wait status of a child, or -1 when it does not end within timeoutMs
// (it is reaped when it ended, left running when not).
int WaitExit(pid_t pid, int timeoutMs);

// What a program run to its end left.
struct ProgramResult {
    int exitCode = -1;  // its exit status; -1 when it was killed or did not end in time
    std::string out;    // standard output
    std::string err;    // standard error (empty when options.bErrorsToOut merged it into out)
};

// Runs args[0] with args and waits up to timeoutMs for its end (it is
// killed after that).  Standard input is /dev/null; an exit status of 127
// means the program could not be run.
ProgramResult RunProgram(const std::vector<std::string> &args, const SpawnOptions &options = SpawnOptions{},
                         int timeoutMs = 120000);

// Runs fn in a child process and returns the raw wait status (-1 when the
// fork failed); the child ends with fn's value.  With pOutput, what the
// child writes to its standard output is collected there; env is set in
// the child first.
int RunInChild(const std::function<int()> &fn, std::string *pOutput = nullptr,
               const std::vector<std::pair<std::string, std::string>> &env = {});

// The whole file; empty when it cannot be read.
std::string ReadText(const std::filesystem::path &path);

}  // namespace testsupport
