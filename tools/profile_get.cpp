// profile_get: prints one value of a hand-written settings file, read by the
// profile module's rules for settings files (resources/PrivateProFile.h), for
// scripts such as sim/make_world.sh.
//
//   profile_get [--quiet] FILE SECTION [KEY [DEFAULT]]
//
// With KEY: prints the value of KEY in SECTION and a line feed.  Without KEY:
// checks that SECTION exists and prints nothing.  Section and key names
// compare without regard to case.
//
// The file is checked as a whole source file: a section header without ']'
// anywhere, and in SECTION a line that is not "key=value" or a key given
// twice, make it unusable, so that a faulty file is refused instead of half
// read.
//
// Exit status: 0 found (or DEFAULT printed for a missing section or key);
// 1 section or key missing and no DEFAULT given (with a message naming them,
// unless --quiet); 2 wrong arguments, or a file that cannot be read or is
// unusable (with a message naming the file and line).
#include <getopt.h>
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "resources/PrivateProFile.h"

namespace {

const char kUsage[] =
    "usage: profile_get [--quiet] FILE SECTION [KEY [DEFAULT]]\n"
    "Prints the value of KEY in [SECTION] of the settings file FILE, or, without\n"
    "KEY, checks that the section exists.  Names compare without regard to case.\n"
    "  -q, --quiet  no message for a missing section or key\n"
    "  -h, --help   this text\n"
    "Exit status: 0 found (or DEFAULT printed), 1 missing, 2 usage or file error.\n";

struct Query {
    const char *pFile;
    const char *pSection;
    const char *pKey;  // null: only the section is asked for
    bool bSection = false;
    bool bKey = false;
    std::string value;
    std::map<std::string, int> keyLines;  // keys of the section (lower case) and their lines
    std::string error;
};

std::string Lower(const char *p)
{
    std::string s(p);
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string At(const Query *q, int line)
{
    return std::string(q->pFile) + ":" + std::to_string(line);
}

int TakeLine(const ProFileLine *pLine, void *pContext)
{
    auto *q = static_cast<Query *>(pContext);
    if (pLine->iKind == PROFILE_LINE_BAD_HEADER) {
        q->error = At(q, pLine->iLine) + ": unterminated section header \"" + pLine->pText + "\"";
        return 1;
    }
    if (pLine->iKind == PROFILE_LINE_SECTION) {
        q->bSection = q->bSection || strcasecmp(pLine->pName, q->pSection) == 0;
        return 0;
    }
    if (pLine->pSection == nullptr || strcasecmp(pLine->pSection, q->pSection) != 0)
        return 0;
    if (pLine->iKind == PROFILE_LINE_BAD) {
        q->error = At(q, pLine->iLine) + ": expected key=value, found \"" + pLine->pText + "\"";
        return 1;
    }
    const std::string key = Lower(pLine->pName);
    const auto it = q->keyLines.find(key);
    if (it != q->keyLines.end()) {
        q->error = At(q, pLine->iLine) + ": key " + pLine->pName + " given twice (first on line " +
                   std::to_string(it->second) + ")";
        return 1;
    }
    q->keyLines[key] = pLine->iLine;
    if (q->pKey != nullptr && strcasecmp(pLine->pName, q->pKey) == 0) {
        q->bKey = true;
        q->value = pLine->pValue;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    static const option kOptions[] = {
        {"quiet", no_argument, nullptr, 'q'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    bool bQuiet = false;
    int c;
    while ((c = getopt_long(argc, argv, "+qh", kOptions, nullptr)) != -1) {
        switch (c) {
        case 'q':
            bQuiet = true;
            break;
        case 'h':
            std::fputs(kUsage, stdout);
            return 0;
        default:
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    const int nArgs = argc - optind;
    if (nArgs < 2 || nArgs > 4 || argv[optind][0] == '\0' || argv[optind + 1][0] == '\0' ||
        (nArgs >= 3 && argv[optind + 2][0] == '\0')) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    Query q;
    q.pFile = argv[optind];
    q.pSection = argv[optind + 1];
    q.pKey = nArgs >= 3 ? argv[optind + 2] : nullptr;
    const char *pDefault = nArgs == 4 ? argv[optind + 3] : nullptr;

    errno = 0;
    const int result = ScanProFileSettings(q.pFile, TakeLine, &q);
    if (result == PROFILE_ERR_FILE) {
        std::fprintf(stderr, "profile_get: %s: cannot be read%s%s\n", q.pFile, errno != 0 ? ": " : "",
                     errno != 0 ? std::strerror(errno) : "");
        return 2;
    }
    if (result == PROFILE_ERR_MEMORY) {
        std::fprintf(stderr, "profile_get: %s: too large for a settings file\n", q.pFile);
        return 2;
    }
    if (!q.error.empty()) {
        std::fprintf(stderr, "profile_get: %s\n", q.error.c_str());
        return 2;
    }
    if (q.bKey) {
        std::printf("%s\n", q.value.c_str());
        return 0;
    }
    if (q.bSection && q.pKey == nullptr)
        return 0;
    if (pDefault != nullptr) {
        std::printf("%s\n", pDefault);
        return 0;
    }
    if (!bQuiet) {
        if (!q.bSection)
            std::fprintf(stderr, "profile_get: %s: no [%s] section\n", q.pFile, q.pSection);
        else
            std::fprintf(stderr, "profile_get: %s: [%s] has no %s\n", q.pFile, q.pSection, q.pKey);
    }
    return 1;
}
