// The command-line programs answer their arguments alike: --help and -h give
// the usage on standard output with status 0; a wrong option, a missing value
// or a missing argument gives a line on standard error that names it and a
// hint to --help, with status 2 and nothing on standard output.  Programs
// whose operands may look like options (simctl's command, the shell's
// arguments after the launcher's "--") must not read them as their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/ProcessTestSupport.h"

#if !defined(WORLD_LAUNCHER_PROG) || !defined(BOX_SIM_PROG) || !defined(PRINTER_SIM_PROG) || \
    !defined(TEXTLIB_PROG) || !defined(SIMCTL_PROG) || !defined(MAKE_ICON_PROG) || !defined(SHOWCASE_PROG)
#error "the seven programs must be named"
#endif

namespace {

using testproc::ProgramRun;
using testproc::RunProgram;

struct Tool {
    const char *name;
    const char *path;
    std::vector<std::string> missing;  // arguments that leave out a required one
    const char *missingSays;           // what the error says then
};

void PrintTo(const Tool &tool, std::ostream *os)
{
    *os << tool.name;
}

ProgramRun RunTool(const Tool &tool, std::vector<std::string> args)
{
    args.insert(args.begin(), tool.path);
    return RunProgram(args);
}

std::string Shown(const ProgramRun &run)
{
    return "exit " + std::to_string(run.exitCode) + "\n--- stdout\n" + run.out + "--- stderr\n" + run.err;
}

const std::string kHint = "--help' for more information.";

class ToolOptions : public ::testing::TestWithParam<Tool> {};

TEST_P(ToolOptions, HelpPrintsTheUsageAndSucceeds)
{
    const Tool &tool = GetParam();
    for (const char *help : {"--help", "-h"}) {
        const ProgramRun run = RunTool(tool, {help});
        EXPECT_EQ(run.exitCode, 0) << help << "\n" << Shown(run);
        EXPECT_NE(run.out.find(std::string("usage: ") + tool.name), std::string::npos) << help << "\n" << Shown(run);
        EXPECT_EQ(run.err, "") << help;
    }
}

TEST_P(ToolOptions, UnknownOptionIsNamedWithAHint)
{
    const Tool &tool = GetParam();
    struct {
        const char *arg;
        const char *named;
    } cases[] = {{"--no-such-option", "'--no-such-option'"}, {"--no-such=1", "'--no-such'"}, {"-Q", "'-Q'"}};
    for (const auto &c : cases) {
        const ProgramRun run = RunTool(tool, {c.arg});
        EXPECT_EQ(run.exitCode, 2) << c.arg << "\n" << Shown(run);
        EXPECT_NE(run.err.find(std::string(tool.name) + ": "), std::string::npos) << c.arg << "\n" << Shown(run);
        EXPECT_NE(run.err.find(c.named), std::string::npos) << c.arg << "\n" << Shown(run);
        EXPECT_NE(run.err.find(std::string("Try '") + tool.name + " " + kHint), std::string::npos) << Shown(run);
        EXPECT_EQ(run.out, "") << c.arg;
    }
}

TEST_P(ToolOptions, MissingArgumentIsNamedWithAHint)
{
    const Tool &tool = GetParam();
    const ProgramRun run = RunTool(tool, tool.missing);
    EXPECT_EQ(run.exitCode, 2) << Shown(run);
    EXPECT_NE(run.err.find(tool.missingSays), std::string::npos) << Shown(run);
    EXPECT_NE(run.err.find(kHint), std::string::npos) << Shown(run);
    // The error is one line, then the hint.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << Shown(run);
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    AllPrograms, ToolOptions,
    ::testing::Values(Tool{"world_launcher", WORLD_LAUNCHER_PROG, {"--headless", "--world"}, "'--world' needs a value"},
                      Tool{"box_sim", BOX_SIM_PROG, {"--quiet", "--port"}, "'--port' needs a value"},
                      Tool{"printer_sim", PRINTER_SIM_PROG, {"--root"}, "'--root' needs a value"},
                      Tool{"showcase", SHOWCASE_PROG, {"--shot"}, "'--shot' needs a value"},
                      Tool{"simctl", SIMCTL_PROG, {"--timeout", "3"}, "missing COMMAND"},
                      Tool{"textlib", TEXTLIB_PROG, {"get", "X.GAG"}, "missing ID"},
                      Tool{"make_icon", MAKE_ICON_PROG, {"--name", "X", "make.ini"}, "missing OUT.BMP"}),
    [](const ::testing::TestParamInfo<Tool> &info) { return std::string(info.param.name); });

// Arguments that are not the program's own, though they look like options,
// pass through; what the program then says is about them as operands.
TEST(ToolOperands, OptionLookingOperandsAreNotTakenAsOptions)
{
    testproc::TempDir dir;
    const std::string socket = (dir.path / "no.sock").string();
    struct {
        const char *name;
        std::vector<std::string> args;
        int exitCode;
        const char *errSays;
    } cases[] = {
        // The command's arguments: simctl tries to reach the screen.
        {"simctl command argument", {SIMCTL_PROG, "--socket", socket, "key", "-1"}, 2, "no.sock"},
        {"simctl option after the command", {SIMCTL_PROG, "--socket", socket, "png", "--help"}, 2, "no.sock"},
        // After "--" everything is the shell's: the launcher goes on to its
        // own checks (this world is refused before anything starts).
        {"launcher shell arguments", {WORLD_LAUNCHER_PROG, "--world", "/", "--", "--bogus", "-x"}, 2,
         "cannot be a world"},
        // Before "--" an operand is not the shell's.
        {"launcher operand without --", {WORLD_LAUNCHER_PROG, "--headless", "stray", "--", "x"}, 2,
         "unexpected argument 'stray'"},
        // textlib's options may follow the operands of its command.
        {"textlib option after operands", {TEXTLIB_PROG, "get", "X.GAG", "00000001", "--bogus"}, 2,
         "unrecognised option '--bogus'"},
        {"textlib extra operand", {TEXTLIB_PROG, "verify", "A.GAG", "B.GAG"}, 2, "unexpected argument 'B.GAG'"},
        {"textlib unknown command", {TEXTLIB_PROG, "frobnicate"}, 2, "unknown command 'frobnicate'"},
    };
    for (const auto &c : cases) {
        const ProgramRun run = RunProgram(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << Shown(run);
        EXPECT_NE(run.err.find(c.errSays), std::string::npos) << c.name << "\n" << Shown(run);
        if (std::string(c.errSays).find("unrecognised") == std::string::npos) {
            EXPECT_EQ(run.err.find("unrecognised"), std::string::npos) << c.name << "\n" << Shown(run);
        }
    }
}

}  // namespace
