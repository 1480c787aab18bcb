// Option handling shared by the command-line programs of the world and the
// tools: every program parses with getopt_long and answers the same way.
//
//   --help, -h         usage text on standard output, exit status 0
//   a wrong argument   one line "PROGRAM: what is wrong" on standard error,
//                      then "Try 'PROGRAM --help' for more information.",
//                      exit status TOOL_EXIT_USAGE (2)
//
// Callers pass an option string that starts with ':' (after a '+' where
// parsing stops at the first operand) and set opterr to 0, so that getopt_long
// reports through its result and the message is worded here.  Long options
// without a one-letter form carry values of TOOL_LONG_ONLY and above.
#pragma once

#include <getopt.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

constexpr int TOOL_EXIT_USAGE = 2;
constexpr int TOOL_LONG_ONLY = 256;

// Prints "PROGRAM: MESSAGE" and the hint to --help on standard error;
// returns TOOL_EXIT_USAGE.
inline int ToolArgumentError(const char *szProgram, const char *szFormat, ...) __attribute__((format(printf, 2, 3)));
inline int ToolArgumentError(const char *szProgram, const char *szFormat, ...)
{
    std::fprintf(stderr, "%s: ", szProgram);
    va_list args;
    va_start(args, szFormat);
    std::vfprintf(stderr, szFormat, args);
    va_end(args);
    std::fprintf(stderr, "\nTry '%s --help' for more information.\n", szProgram);
    return TOOL_EXIT_USAGE;
}

// The option getopt_long has just complained about, as the user wrote it:
// "--name" for a long option (without "=VALUE"), "-c" for a letter.
inline std::string ToolOffendingOption(char *const argv[])
{
    const bool bLong = optopt == 0 || optopt >= TOOL_LONG_ONLY;
    if (bLong && optind > 0) {
        const char *element = argv[optind - 1];
        if (element != nullptr && std::strncmp(element, "--", 2) == 0) {
            const char *equals = std::strchr(element, '=');
            return equals != nullptr ? std::string(element, static_cast<size_t>(equals - element)) : element;
        }
    }
    if (optopt > 0 && optopt < TOOL_LONG_ONLY)
        return std::string("-") + static_cast<char>(optopt);
    return optind > 0 && argv[optind - 1] != nullptr ? argv[optind - 1] : "?";
}

// Reports what getopt_long returned ':' (a value is missing) or '?' (an
// unknown option, or a value given to an option that takes none) for;
// returns TOOL_EXIT_USAGE.
inline int ToolOptionError(const char *szProgram, int iResult, char *const argv[])
{
    const std::string option = ToolOffendingOption(argv);
    if (iResult == ':')
        return ToolArgumentError(szProgram, "option '%s' needs a value", option.c_str());
    if (optopt >= TOOL_LONG_ONLY)
        return ToolArgumentError(szProgram, "option '%s' takes no value", option.c_str());
    return ToolArgumentError(szProgram, "unrecognised option '%s'", option.c_str());
}
