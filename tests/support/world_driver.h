// Driving a simulator world from a test: starting its programs with the
// world's environment, finding the processes of a world, and working the
// shell's screen through simctl (taps, idle, screen pictures) the way a
// finger and an eye would.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/internal.h"
#include "tests/support/program_runner.h"

namespace worlddriver {

namespace fs = std::filesystem;

using testsupport::ReadText;

// For a failed test: what the launcher printed (launcherOut) and every log
// of the world, each under its name.
std::string WorldReport(const fs::path &launcherOut, const fs::path &root);

// The process's environment holds CORTALIX_ROOT=<root>.
bool HasRootInEnvironment(pid_t pid, const std::string &root);

// The running (not ended) processes of a world: those whose environment
// holds CORTALIX_ROOT=<root>; this process is never one of them.
std::vector<pid_t> WorldProcesses(const fs::path &root);

// Programs of the world are started with the shared runner.
using testsupport::Spawn;
using testsupport::SpawnOptions;
using testsupport::WaitExit;

// A rectangle of the screen, edges included.
struct Rect {
    int left, top, right, bottom;
};

// The surface with the rectangles painted over (parts that move by
// themselves).
Surface Masked(Surface s, const std::vector<Rect> &masks);

// Rows y0 .. y1-1 of two pictures of the same width are the same; false for
// empty pictures and for pictures shorter than y1.
bool SameRows(const Surface &a, const Surface &b, int y0, int y1);

// The shell's screen as simctl reaches it through the world's control
// socket.
struct WorldScreen {
    fs::path simctl;           // the simctl program
    fs::path socket;           // the shell's control socket
    fs::path png;              // where pictures of the screen are written
    int timeoutSeconds = 0;    // simctl's wait for an answer (0: its own)
    bool bShowErrors = false;  // simctl's error messages go to the test's output

    // Runs "simctl --socket SOCKET COMMAND" (COMMAND split at blanks): its
    // exit status, -1 when it did not end normally.
    int Simctl(const std::string &command) const;
    // A tap, answered once the shell has handled it.
    bool Tap(int x, int y) const;
    // The screen now (also left in png); false when no picture came.
    bool Take(Surface *s) const;
};

// Takes pictures with `take` until one has stopped changing (outside
// `moving`: two pictures 100 ms apart are the same) and passes `wanted`;
// an empty surface when none comes in time.
Surface WaitForSettledScreen(const std::function<Surface()> &take, const std::function<bool(const Surface &)> &wanted,
                             int timeoutMs, const std::vector<Rect> &moving = {});

}  // namespace worlddriver
