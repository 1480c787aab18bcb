// textlib: builds, lists and queries text libraries (*.GAG).
//
//   textlib build [--plain | --signature WCX|LAH] [--encoding NAME] SOURCE.txt OUT.GAG
//   textlib dump [--encoding NAME] IN.GAG
//   textlib get [--encoding NAME] IN.GAG ID
//
// Source files are UTF-8, one text per line: 8 hexadecimal digits of the ID,
// one TAB, the text.  Escapes in texts: \n line feed, \t tab, \\ backslash,
// \0 zero byte, \xHH one byte stored as it is (not converted).  Empty lines
// and lines beginning with # are skipped.  See docs/text-library-format.md.
#include "resources/GagFormat.h"
#include "resources/SearchID.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iconv.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char *const s_szUsage =
    "usage: textlib build [--plain | --signature WCX|LAH] [--encoding NAME] SOURCE.txt OUT.GAG\n"
    "       textlib dump [--encoding NAME] IN.GAG\n"
    "       textlib get [--encoding NAME] IN.GAG ID\n";

const char *const s_szDefaultEncoding = "ISO-8859-1";

typedef std::vector<unsigned char> Bytes;

// An iconv descriptor that closes itself.
class Converter {
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (Ok())
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts in[0..len) appending to out.  On failure returns false and
    // the offset in the input where conversion stopped.
    bool Convert(const unsigned char *in, size_t len, Bytes &out, size_t *pStop)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char *src = const_cast<char *>(reinterpret_cast<const char *>(in));
        size_t left = len;
        char chunk[256];
        for (;;) {
            char *dst = chunk;
            size_t room = sizeof chunk;
            size_t r = iconv(m_cd, left > 0 ? &src : nullptr, left > 0 ? &left : nullptr, &dst, &room);
            out.insert(out.end(), chunk, dst);
            if (r != static_cast<size_t>(-1)) {
                if (left == 0)
                    break;
                continue;
            }
            if (errno == E2BIG)
                continue;
            *pStop = len - left;
            return false;
        }
        return true;
    }

private:
    iconv_t m_cd;
};

// A piece of a source text: UTF-8 text to convert, or bytes kept as they are.
struct Piece {
    bool bRaw = false;
    Bytes bytes;
};

int HexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ParseId(const std::string &text, uint32_t *pId)
{
    if (text.size() != 8)
        return false;
    uint32_t v = 0;
    for (char c : text) {
        int h = HexValue(static_cast<unsigned char>(c));
        if (h < 0)
            return false;
        v = (v << 4) | static_cast<uint32_t>(h);
    }
    *pId = v;
    return true;
}

// Splits a source text into pieces, undoing the escapes.
bool ParseText(const std::string &text, std::vector<Piece> &pieces, std::string &error)
{
    pieces.clear();
    auto add = [&pieces](bool bRaw, unsigned char c) {
        if (pieces.empty() || pieces.back().bRaw != bRaw)
            pieces.push_back(Piece{bRaw, {}});
        pieces.back().bytes.push_back(c);
    };
    for (size_t i = 0; i < text.size(); i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c != '\\') {
            add(false, c);
            continue;
        }
        if (i + 1 >= text.size()) {
            error = "a backslash ends the text (write \\\\ for a backslash)";
            return false;
        }
        const char e = text[++i];
        switch (e) {
        case 'n': add(false, '\n'); break;
        case 't': add(false, '\t'); break;
        case '\\': add(false, '\\'); break;
        case '0': add(false, '\0'); break;
        case 'x': {
            int hi = i + 1 < text.size() ? HexValue(static_cast<unsigned char>(text[i + 1])) : -1;
            int lo = i + 2 < text.size() ? HexValue(static_cast<unsigned char>(text[i + 2])) : -1;
            if (hi < 0 || lo < 0) {
                error = "\\x must be followed by two hexadecimal digits";
                return false;
            }
            add(true, static_cast<unsigned char>(hi * 16 + lo));
            i += 2;
            break;
        }
        default:
            error = std::string("unknown escape \\") + e;
            return false;
        }
    }
    return true;
}

// The UTF-8 character starting at text[at], for messages.
std::string CharacterAt(const Bytes &text, size_t at)
{
    size_t end = at + 1;
    while (end < text.size() && (text[end] & 0xC0) == 0x80 && end - at < 4)
        end++;
    return std::string(text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(end));
}

// Converts the pieces of a text to the target encoding.
bool ConvertText(const std::vector<Piece> &pieces, Converter &toTarget, const std::string &encoding, Bytes &out,
                 std::string &error)
{
    out.clear();
    for (const Piece &piece : pieces) {
        if (piece.bRaw) {
            out.insert(out.end(), piece.bytes.begin(), piece.bytes.end());
            continue;
        }
        size_t stop = 0;
        if (toTarget.Convert(piece.bytes.data(), piece.bytes.size(), out, &stop))
            continue;
        Converter check("UTF-32LE", "UTF-8");
        Bytes ignored;
        size_t bad = 0;
        if (check.Ok() && !check.Convert(piece.bytes.data(), piece.bytes.size(), ignored, &bad)) {
            error = "text is not valid UTF-8";
            return false;
        }
        error = "character \"" + CharacterAt(piece.bytes, stop) + "\" cannot be written in " + encoding;
        return false;
    }
    return true;
}

bool ReadLines(const char *pPath, std::vector<std::string> &lines)
{
    std::ifstream in(pPath, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return !in.bad();
}

bool WriteFile(const std::string &path, const Bytes &data)
{
    const std::string temp = path + ".tmp";
    FILE *fp = fopen(temp.c_str(), "wb");
    if (fp == nullptr)
        return false;
    bool ok = fwrite(data.data(), 1, data.size(), fp) == data.size();
    ok = (fclose(fp) == 0) && ok;
    if (ok && rename(temp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok)
        remove(temp.c_str());
    return ok;
}

// A library text in source syntax: converted to UTF-8 where it can be,
// escapes for control bytes and for bytes that do not convert.
std::string EscapeText(const unsigned char *text, size_t len, Converter &toUtf8)
{
    std::string out;
    auto hex = [&out](unsigned char c) {
        char buf[8];
        snprintf(buf, sizeof buf, "\\x%02X", c);
        out += buf;
    };
    size_t i = 0;
    while (i < len) {
        const unsigned char c = text[i];
        if (c == '\\') { out += "\\\\"; i++; continue; }
        if (c == '\n') { out += "\\n"; i++; continue; }
        if (c == '\t') { out += "\\t"; i++; continue; }
        if (c == '\0') { out += "\\0"; i++; continue; }
        if (c < 0x20 || c == 0x7F) { hex(c); i++; continue; }
        // A run of ordinary bytes.
        size_t end = i;
        while (end < len && text[end] >= 0x20 && text[end] != 0x7F && text[end] != '\\')
            end++;
        while (i < end) {
            Bytes utf8;
            size_t stop = 0;
            if (toUtf8.Convert(text + i, end - i, utf8, &stop)) {
                out.append(utf8.begin(), utf8.end());
                i = end;
            } else {
                // Keep what converted, write the byte that did not as \xHH.
                Bytes good;
                size_t ignored = 0;
                if (stop > 0 && toUtf8.Convert(text + i, stop, good, &ignored))
                    out.append(good.begin(), good.end());
                hex(text[i + stop]);
                i += stop + 1;
            }
        }
    }
    return out;
}

struct Options {
    bool bPlain = false;
    std::string szSignature;
    std::string szEncoding = s_szDefaultEncoding;
    std::vector<std::string> args;
};

bool ParseOptions(int argc, char **argv, Options &options)
{
    for (int i = 2; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--plain") {
            options.bPlain = true;
        } else if (arg == "--signature" || arg == "--encoding") {
            if (i + 1 >= argc) {
                fprintf(stderr, "textlib: %s needs a value\n", arg.c_str());
                return false;
            }
            (arg == "--signature" ? options.szSignature : options.szEncoding) = argv[++i];
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            fprintf(stderr, "textlib: unknown option %s\n", arg.c_str());
            return false;
        } else {
            options.args.push_back(arg);
        }
    }
    return true;
}

int Build(const Options &options)
{
    if (options.args.size() != 2) {
        fputs(s_szUsage, stderr);
        return 2;
    }
    if (options.bPlain && !options.szSignature.empty()) {
        fprintf(stderr, "textlib: --plain and --signature exclude each other\n");
        return 2;
    }
    GagWriteOptions write;
    write.szSignature = options.bPlain ? "" : (options.szSignature.empty() ? "WCX" : options.szSignature);
    if (!options.bPlain && write.szSignature != "WCX" && write.szSignature != "LAH") {
        fprintf(stderr, "textlib: signature must be WCX or LAH, not %s\n", options.szSignature.c_str());
        return 2;
    }
    const char *pSource = options.args[0].c_str();
    Converter toTarget(options.szEncoding.c_str(), "UTF-8");
    if (!toTarget.Ok()) {
        fprintf(stderr, "textlib: unknown encoding %s\n", options.szEncoding.c_str());
        return 2;
    }
    std::vector<std::string> lines;
    if (!ReadLines(pSource, lines)) {
        fprintf(stderr, "textlib: cannot read %s: %s\n", pSource, strerror(errno));
        return 1;
    }

    std::vector<GagEntry> entries;
    std::map<uint32_t, size_t> firstLine;
    int iErrors = 0;
    auto fail = [&](size_t lineNo, const std::string &message) {
        fprintf(stderr, "%s:%zu: %s\n", pSource, lineNo, message.c_str());
        iErrors++;
    };
    for (size_t n = 0; n < lines.size(); n++) {
        const std::string &line = lines[n];
        const size_t lineNo = n + 1;
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        uint32_t id = 0;
        if (tab == std::string::npos || !ParseId(line.substr(0, tab), &id)) {
            fail(lineNo, "expected 8 hexadecimal digits of an ID, a TAB and the text");
            continue;
        }
        auto seen = firstLine.find(id);
        if (seen != firstLine.end()) {
            char message[96];
            snprintf(message, sizeof message, "duplicate ID %08X (first on line %zu)", id, seen->second);
            fail(lineNo, message);
            continue;
        }
        firstLine[id] = lineNo;
        std::vector<Piece> pieces;
        std::string error;
        GagEntry entry;
        entry.ulId = id;
        if (!ParseText(line.substr(tab + 1), pieces, error) ||
            !ConvertText(pieces, toTarget, options.szEncoding, entry.text, error)) {
            fail(lineNo, error);
            continue;
        }
        if (entry.text.size() > GAG_MAX_TEXT) {
            fail(lineNo, "text longer than " + std::to_string(GAG_MAX_TEXT) + " bytes");
            continue;
        }
        entries.push_back(std::move(entry));
    }
    if (iErrors > 0) {
        fprintf(stderr, "textlib: %d error(s), %s not written\n", iErrors, options.args[1].c_str());
        return 1;
    }

    Bytes library;
    std::string error;
    if (!GagBuildLibrary(entries, write, library, error)) {
        fprintf(stderr, "textlib: %s\n", error.c_str());
        return 1;
    }
    if (!WriteFile(options.args[1], library)) {
        fprintf(stderr, "textlib: cannot write %s: %s\n", options.args[1].c_str(), strerror(errno));
        return 1;
    }
    return 0;
}

int Dump(const Options &options)
{
    if (options.args.size() != 1) {
        fputs(s_szUsage, stderr);
        return 2;
    }
    Converter toUtf8("UTF-8", options.szEncoding.c_str());
    if (!toUtf8.Ok()) {
        fprintf(stderr, "textlib: unknown encoding %s\n", options.szEncoding.c_str());
        return 2;
    }
    const char *pPath = options.args[0].c_str();
    FileIssue *pHandle = SearchIdOpenFile(pPath);
    if (pHandle == nullptr) {
        fprintf(stderr, "textlib: cannot open %s as a text library\n", pPath);
        return 1;
    }
    std::vector<GagEntry> entries;
    const int iResult = GagReadAllEntries(pHandle, entries);
    SearchIdCloseFile(pHandle);
    if (iResult != 0) {
        fprintf(stderr, "textlib: %s is corrupt\n", pPath);
        return 1;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const GagEntry &a, const GagEntry &b) { return a.ulId < b.ulId; });
    for (const GagEntry &entry : entries)
        printf("%08X\t%s\n", entry.ulId, EscapeText(entry.text.data(), entry.text.size(), toUtf8).c_str());
    return 0;
}

int Get(const Options &options)
{
    if (options.args.size() != 2) {
        fputs(s_szUsage, stderr);
        return 2;
    }
    uint32_t id = 0;
    if (!ParseId(options.args[1], &id)) {
        fprintf(stderr, "textlib: ID must be 8 hexadecimal digits, not %s\n", options.args[1].c_str());
        return 2;
    }
    Converter toUtf8("UTF-8", options.szEncoding.c_str());
    if (!toUtf8.Ok()) {
        fprintf(stderr, "textlib: unknown encoding %s\n", options.szEncoding.c_str());
        return 2;
    }
    const char *pPath = options.args[0].c_str();
    FileIssue *pHandle = SearchIdOpenFile(pPath);
    if (pHandle == nullptr) {
        fprintf(stderr, "textlib: cannot open %s as a text library\n", pPath);
        return 1;
    }
    unsigned char idBytes[GAG_ID_SIZE];
    SearchIdMakeId(id, idBytes);
    std::vector<char> buffer(32767);
    const int iLength = IdSearch(idBytes, buffer.data(), static_cast<int>(buffer.size()), pHandle);
    SearchIdCloseFile(pHandle);
    if (iLength < 0) {
        fprintf(stderr, "textlib: %s is corrupt (error %d)\n", pPath, iLength);
        return 1;
    }
    if (iLength == 0) {
        fprintf(stderr, "textlib: ID %08X not found in %s\n", id, pPath);
        return 1;
    }
    printf("%s\n", EscapeText(reinterpret_cast<unsigned char *>(buffer.data()), static_cast<size_t>(iLength), toUtf8)
                       .c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fputs(s_szUsage, stderr);
        return 2;
    }
    Options options;
    if (!ParseOptions(argc, argv, options))
        return 2;
    const std::string command = argv[1];
    if (command == "build")
        return Build(options);
    if (command == "dump" || command == "get") {
        if (options.bPlain || !options.szSignature.empty()) {
            fprintf(stderr, "textlib: --plain and --signature are options of build\n");
            return 2;
        }
        return command == "dump" ? Dump(options) : Get(options);
    }
    fputs(s_szUsage, stderr);
    return 2;
}
