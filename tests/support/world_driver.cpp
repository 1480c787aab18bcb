/*
 * Lets tests watch and steer a simulator world. It gathers the launcher output and the world's
 * logs into one report and finds the world's processes by the CORTALIX_ROOT entry in their /proc
 * environment. It works the shell's screen by running simctl against the control socket, reading
 * each screen picture back from a PNG file. WaitForSettledScreen uses these pictures, masking the
 * moving parts, to wait until the screen stops changing.
 */
#include "tests/support/world_driver.h"

#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "tests/support/ProcessTestSupport.h"
#include "tests/support/screen_compare.h"

namespace worlddriver {

std::string WorldReport(const fs::path &launcherOut, const fs::path &root)
{
    std::string report = "---- world launcher\n" + ReadText(launcherOut);
    std::error_code ec;
    // Because of the error_code overload, a missing sim/log directory adds no sections instead of
    // throwing.
    for (const auto &log : fs::directory_iterator(root / "sim/log", ec))
        report += "---- " + log.path().filename().string() + "\n" + ReadText(log.path());
    return report;
}

bool HasRootInEnvironment(pid_t pid, const std::string &root)
{
    const std::string env = ReadText("/proc/" + std::to_string(pid) + "/environ");
    const std::string wanted = "CORTALIX_ROOT=" + root;
    size_t start = 0;
    // The environment is a sequence of NUL-separated entries, and each entry is compared whole:
    // with root "/a", an entry "CORTALIX_ROOT=/a/b" does not match.
    while (start < env.size()) {
        size_t end = env.find('\0', start);
        if (end == std::string::npos)
            end = env.size();
        if (env.compare(start, end - start, wanted) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::vector<pid_t> WorldProcesses(const fs::path &root)
{
    std::vector<pid_t> found;
    for (pid_t pid : testproc::AllProcesses())
        if (pid != getpid() && testproc::IsRunning(pid) && HasRootInEnvironment(pid, root.string()))
            found.push_back(pid);
    return found;
}

Surface Masked(Surface s, const std::vector<Rect> &masks)
{
    for (const Rect &r : masks)
        MaskImageRect(&s, r.left, r.top, r.right, r.bottom);
    return s;
}

bool SameRows(const Surface &a, const Surface &b, int y0, int y1)
{
    // A width of 0 is rejected, so two empty pictures never count as the same.
    if (a.w != b.w || a.h < y1 || b.h < y1 || a.w == 0)
        return false;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < a.w; ++x)
            if (a.px[static_cast<size_t>(y) * a.w + x] != b.px[static_cast<size_t>(y) * b.w + x])
                return false;
    return true;
}

int WorldScreen::Simctl(const std::string &command) const
{
    std::vector<std::string> args = {simctl.string(), "--socket", socket.string()};
    if (timeoutSeconds > 0) {
        args.push_back("--timeout");
        args.push_back(std::to_string(timeoutSeconds));
    }
    // Each blank-separated word becomes its own argument, so "tap 10 20" adds three.
    std::istringstream words(command);
    for (std::string word; words >> word;)
        args.push_back(word);
    SpawnOptions options;
    options.bErrorsToOut = false;
    const testsupport::ProgramResult run = testsupport::RunProgram(args, options);
    if (bShowErrors)
        std::fputs(run.err.c_str(), stderr);
    return run.exitCode;
}

bool WorldScreen::Tap(int x, int y) const
{
    // idle runs only when tap exited 0.
    return Simctl("tap " + std::to_string(x) + " " + std::to_string(y)) == 0 && Simctl("idle") == 0;
}

bool WorldScreen::Take(Surface *s) const
{
    std::error_code ec;
    // The old file is removed first, so a failed png command cannot leave a stale picture for
    // ReadPngRgb565 to read as the current screen.
    fs::remove(png, ec);
    return Simctl("png " + png.string()) == 0 && ReadPngRgb565(png.string(), s);
}

Surface WaitForSettledScreen(const std::function<Surface()> &take, const std::function<bool(const Surface &)> &wanted,
                             int timeoutMs, const std::vector<Rect> &moving)
{
    Surface settled;
    testproc::WaitFor(
        [&] {
            const Surface first = Masked(take(), moving);
            usleep(100 * 1000);
            const Surface second = take();
            // Only the comparison uses masked pixels; settled and wanted get the unmasked second
            // picture. A width of 0 means take produced no picture.
            if (second.w == 0 || first.h != second.h || !SameRows(first, Masked(second, moving), 0, second.h) ||
                !wanted(second))
                return false;
            settled = second;
            return true;
        },
        timeoutMs);
    return settled;
}

}  // namespace worlddriver
