// textlib: builds, lists and queries text libraries (*.GAG).
//
//   textlib build [--plain | --signature WCX|LAH] [--language LL | --encoding NAME] SOURCE.txt OUT.GAG
//   textlib dump [--language LL | --encoding NAME] IN.GAG
//   textlib get [--language LL | --encoding NAME] IN.GAG ID
//   textlib verify IN.GAG
//   textlib --help
//
// Exit status: 0 done; 1 a file cannot be read or written or a library is
// corrupt; 2 wrong arguments (said on standard error with a hint to --help).
//
// Source files are UTF-8, one entry per line: 8 hexadecimal digits of the ID,
// one TAB, the text.  A further TAB separates the strings of a record of
// several strings (code and description, name and unit): it is stored as a
// zero byte.  Escapes in texts: \n line feed, \t tab, \\ backslash, \0 zero
// byte, \xHH one byte stored as it is (not converted).  Empty lines and lines
// beginning with # are skipped.  See docs/text-library-format.md.
#include "resources/GagFormat.h"
#include "resources/Language.h"
#include "resources/SearchID.h"
#include "tools/ToolOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iconv.h>
#include <map>
#include <sstream>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char *const s_szUsage =
    "usage: textlib build [--plain | --signature WCX|LAH] [--language LL | --encoding NAME] SOURCE.txt OUT.GAG\n"
    "       textlib dump [--language LL | --encoding NAME] IN.GAG\n"
    "       textlib get [--language LL | --encoding NAME] IN.GAG ID\n"
    "       textlib verify IN.GAG\n"
    "       textlib --help\n"
    "LL is a language code (EN, CN, JP, DE, HK, ..., AR); it selects the language's encoding.\n";

const char *const s_szDefaultEncoding = "ISO-8859-1";
const char kProgram[] = "textlib";

// Unsigned bytes, so values of 0x80 and above stay positive in tests such as CharacterAt's (c &
// 0xC0) == 0x80 and in comparisons with control-character limits.
typedef std::vector<unsigned char> Bytes;

// An iconv descriptor that closes itself.
class Converter {
public:
    // iconv_open yields (iconv_t)-1 when the pair of encodings is unknown; the value is kept as it
    // is, so Ok() can report it and the destructor skips closing. Callers test Ok() before the
    // first Convert.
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
        // Resets the descriptor to its initial state, so each call starts fresh even after an
        // earlier call on the same descriptor failed halfway; EscapeText relies on this when it
        // converts again after a failure.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char *src = const_cast<char *>(reinterpret_cast<const char *>(in));
        size_t left = len;
        char chunk[256];
        for (;;) {
            char *dst = chunk;
            size_t room = sizeof chunk;
            // Output goes through a 256-byte chunk. For example, 600 input bytes that expand take
            // several passes of this loop, each one appending what the previous pass wrote.
            size_t r = iconv(m_cd, left > 0 ? &src : nullptr, left > 0 ? &left : nullptr, &dst, &room);
            // Appends whatever this pass wrote before the result is tested, so output made before
            // an E2BIG or an error is kept in out.
            out.insert(out.end(), chunk, dst);
            if (r != static_cast<size_t>(-1)) {
                if (left == 0)
                    break;
                continue;
            }
            // E2BIG only means the chunk is full; the loop goes on with an empty chunk and the
            // input still left.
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
    // True for bytes that came from \xHH escapes; ConvertText copies them unchanged instead of
    // passing them through the converter.
    bool bRaw = false;
    Bytes bytes;
};

// Returns -1 for any non-hexadecimal character; callers treat a negative result as a syntax error.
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

// Accepts exactly 8 hexadecimal digits in either case, read most significant first: "0000012a"
// gives 0x12A. A prefix such as "0x" or a shorter ID fails the length or digit test.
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

// Splits a source text into pieces, undoing the escapes.  A TAB separates
// two strings of a record: it becomes a zero byte.
bool ParseText(const std::string &text, std::vector<Piece> &pieces, std::string &error)
{
    pieces.clear();
    // Adjacent bytes of the same kind join one piece, and the pieces keep their order. For
    // example, "a\xFFb" becomes three pieces: text "a", raw FF, text "b".
    auto add = [&pieces](bool bRaw, unsigned char c) {
        if (pieces.empty() || pieces.back().bRaw != bRaw)
            pieces.push_back(Piece{bRaw, {}});
        pieces.back().bytes.push_back(c);
    };
    for (size_t i = 0; i < text.size(); i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A literal TAB in the source is a string separator and is stored as a zero byte; a TAB
        // that must stay in the text is written as \t.
        if (c == '\t') {
            // The separator is added as a text piece, so it goes through the converter together
            // with the text around it.
            add(false, '\0');
            continue;
        }
        if (c != '\\') {
            add(false, c);
            continue;
        }
        // A backslash as the last character has nothing to escape and is rejected.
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
        // Both digits are required. "\x4" at the end of a line fails, and "\xA9" stores the single
        // byte 0xA9 untouched, which lets the source give bytes of the target encoding directly.
        case 'x': {
            int hi = i + 1 < text.size() ? HexValue(static_cast<unsigned char>(text[i + 1])) : -1;
            int lo = i + 2 < text.size() ? HexValue(static_cast<unsigned char>(text[i + 2])) : -1;
            if (hi < 0 || lo < 0) {
                error = "\\x must be followed by two hexadecimal digits";
                return false;
            }
            add(true, static_cast<unsigned char>(hi * 16 + lo));
            // Skips the two digits; the loop's own i++ then moves past the second one.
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
    // Takes the lead byte plus up to three following continuation bytes (10xxxxxx). For example,
    // the "é" bytes C3 A9 give two bytes, enough to quote one whole character in a message.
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
        // The second conversion, to UTF-32LE, only tells malformed UTF-8 apart from a valid
        // character that the target encoding lacks. If that converter cannot be opened, the
        // "cannot be written" message is used.
        Converter check("UTF-32LE", "UTF-8");
        Bytes ignored;
        size_t bad = 0;
        if (check.Ok() && !check.Convert(piece.bytes.data(), piece.bytes.size(), ignored, &bad)) {
            error = "text is not valid UTF-8";
            return false;
        }
        // stop is an offset into this piece's bytes, so the message quotes the source character
        // that failed, not the position in the output.
        error = "character \"" + CharacterAt(piece.bytes, stop) + "\" cannot be written in " + encoding;
        return false;
    }
    return true;
}

bool ReadLines(const char *pPath, std::vector<std::string> &lines)
{
    // The file is opened in binary mode, so CRLF line ends reach the loop intact and the CR is
    // stripped there. Lines are appended to what the vector already holds.
    std::ifstream in(pPath, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    // The end of file ends getline with failbit set, which is normal; only badbit counts as a read
    // error.
    return !in.bad();
}

bool WriteFile(const std::string &path, const Bytes &data)
{
    // The data is written to path.tmp and then renamed, so an existing output file is replaced
    // only by a complete one. On any failure the temporary file is removed and the target is left
    // as it was.
    const std::string temp = path + ".tmp";
    FILE *fp = fopen(temp.c_str(), "wb");
    if (fp == nullptr)
        return false;
    bool ok = fwrite(data.data(), 1, data.size(), fp) == data.size();
    // fclose is checked too, because buffered data may be written only when the file is closed.
    ok = (fclose(fp) == 0) && ok;
    if (ok && rename(temp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok)
        remove(temp.c_str());
    return ok;
}

// Appends UTF-8 text with its backslashes doubled.
void AppendEscaped(std::string &out, const Bytes &utf8)
{
    for (unsigned char c : utf8) {
        if (c == '\\')
            out += '\\';
        out += static_cast<char>(c);
    }
}

// A library text in source syntax: converted to UTF-8 where it can be,
// escapes for control bytes and for bytes that do not convert.  A zero byte
// between two strings is written as the TAB that separates them; one that
// ends the text as \0, since a TAB at the end of a line is easily lost.
// Backslashes are escaped after the conversion: in Big5 the second byte of
// a character may be the backslash byte.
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
        if (c == '\n') { out += "\\n"; i++; continue; }
        if (c == '\t') { out += "\\t"; i++; continue; }
        // A zero byte between strings becomes the TAB that ParseText turns back into zero. One at
        // the end becomes \0: "V\0km/h" dumps as "V<TAB>km/h", while "abc\0" dumps as "abc\0".
        if (c == '\0') { out += i + 1 < len ? "\t" : "\\0"; i++; continue; }
        // Other control bytes and DEL become \xHH, so 0x1B is written as \x1B; these bytes never
        // reach the converter.
        if (c < 0x20 || c == 0x7F) { hex(c); i++; continue; }
        // A run of ordinary bytes.
        size_t end = i;
        // A run stops at the next control byte but includes bytes of 0x80 and above, so the bytes
        // of a multi-byte character (GB2312, Big5, EUC-JP) are converted together.
        while (end < len && text[end] >= 0x20 && text[end] != 0x7F)
            end++;
        while (i < end) {
            Bytes utf8;
            size_t stop = 0;
            if (toUtf8.Convert(text + i, end - i, utf8, &stop)) {
                AppendEscaped(out, utf8);
                i = end;
            } else {
                // Keep what converted, write the byte that did not as \xHH.
                Bytes good;
                size_t ignored = 0;
                // The failed call appended partial output to utf8, which is discarded; the prefix
                // before the failing byte is converted again into good. For example, with the run
                // "ab", bad byte, "c": stop is 2, "ab" is appended, the bad byte is written as
                // \xHH, and the next pass converts "c".
                if (stop > 0 && toUtf8.Convert(text + i, stop, good, &ignored))
                    AppendEscaped(out, good);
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
    // Overwritten by --encoding, or by the charset of --language in ParseOptions.
    std::string szEncoding = s_szDefaultEncoding;
    std::string szLanguage;        // as given, "" when none
    // Tells an explicit --encoding apart from the default. It is needed for the exclusion with
    // --language and for verify, which rejects any option.
    bool bEncodingGiven = false;
    // The operands, in order, after getopt has moved the options out of the way.
    std::vector<std::string> args;
};

// Language number of a two-letter code (either case), or -1.
int LanguageFromCode(const std::string &code)
{
    // strcasecmp lets "jp" match "JP".
    for (int i = 0; i < LANGUAGE_COUNT; i++)
        if (strcasecmp(code.c_str(), GetLanguageCode(i)) == 0)
            return i;
    return -1;
}

// Reads the options and operands of a command (argv[0] is the command).
// Returns -1 to go on, else the exit status (0 after --help, 2 for wrong
// arguments, said on standard error).
int ParseOptions(int argc, char **argv, Options &options)
{
    enum { OPT_PLAIN = TOOL_LONG_ONLY, OPT_SIGNATURE, OPT_ENCODING, OPT_LANGUAGE };
    static const struct option kOptions[] = {{"plain", no_argument, nullptr, OPT_PLAIN},
                                             {"signature", required_argument, nullptr, OPT_SIGNATURE},
                                             {"encoding", required_argument, nullptr, OPT_ENCODING},
                                             {"language", required_argument, nullptr, OPT_LANGUAGE},
                                             {"help", no_argument, nullptr, 'h'},
                                             {nullptr, 0, nullptr, 0}};
    // Setting optind to 0 makes glibc's getopt start over completely. This is needed because main
    // has already scanned another vector. argv[0] here is the command name, which getopt skips
    // like a program name.
    optind = 0;  // a fresh scan of this argument vector
    // opterr = 0 silences getopt's own messages. The leading ':' in the option string makes a
    // missing option argument return ':' rather than '?', and ToolOptionError reports both cases.
    // Without a leading '+', options may follow operands.
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":h", kOptions, nullptr)) != -1) {
        switch (c) {
        case 'h':
            fputs(s_szUsage, stdout);
            return 0;
        case OPT_PLAIN:
            options.bPlain = true;
            break;
        case OPT_SIGNATURE:
            options.szSignature = optarg;
            break;
        case OPT_ENCODING:
            options.szEncoding = optarg;
            options.bEncodingGiven = true;
            break;
        case OPT_LANGUAGE:
            options.szLanguage = optarg;
            break;
        default:
            return ToolOptionError(kProgram, c, argv);
        }
    }
    for (int i = optind; i < argc; i++)
        options.args.push_back(argv[i]);
    // The language is resolved after every option has been read, so the clash with --encoding is
    // found in either order.
    if (!options.szLanguage.empty()) {
        if (options.bEncodingGiven) {
            return ToolArgumentError(kProgram, "--language and --encoding exclude each other");
        }
        const int iLanguage = LanguageFromCode(options.szLanguage);
        if (iLanguage < 0) {
            std::string codes;
            for (int k = 0; k < LANGUAGE_COUNT; k++)
                codes += std::string(k ? " " : "") + GetLanguageCode(k);
            return ToolArgumentError(kProgram, "unknown language %s (one of: %s)", options.szLanguage.c_str(),
                                     codes.c_str());
        }
        options.szEncoding = GetLanguageCharset(iLanguage);
    }
    return -1;
}

// A command got too few or too many operands: names the first one missing
// or the first one too many.
int OperandError(const char *szCommand, const std::vector<std::string> &args,
                 const std::vector<const char *> &expected)
{
    // Assumes the counts differ. For example, build with one operand reports "missing OUT.GAG",
    // and with three it names the third operand as unexpected.
    if (args.size() < expected.size())
        return ToolArgumentError(kProgram, "%s: missing %s", szCommand, expected[args.size()]);
    return ToolArgumentError(kProgram, "%s: unexpected argument '%s'", szCommand, args[expected.size()].c_str());
}

int Build(const Options &options)
{
    if (options.args.size() != 2)
        return OperandError("build", options.args, {"SOURCE.txt", "OUT.GAG"});
    if (options.bPlain && !options.szSignature.empty()) {
        return ToolArgumentError(kProgram, "--plain and --signature exclude each other");
    }
    GagWriteOptions write;
    // The signature is empty with --plain, otherwise the one given, or WCX by default. Only a
    // signature the user gave can fail the test below, so naming options.szSignature in the
    // message is correct.
    write.szSignature = options.bPlain ? "" : (options.szSignature.empty() ? "WCX" : options.szSignature);
    if (!options.bPlain && write.szSignature != "WCX" && write.szSignature != "LAH") {
        return ToolArgumentError(kProgram, "signature must be WCX or LAH, not %s", options.szSignature.c_str());
    }
    const char *pSource = options.args[0].c_str();
    // The converter is opened before the source is read, so an unknown encoding is a usage error
    // (exit 2) and no file is touched.
    Converter toTarget(options.szEncoding.c_str(), "UTF-8");
    if (!toTarget.Ok()) {
        return ToolArgumentError(kProgram, "unknown encoding %s", options.szEncoding.c_str());
    }
    std::vector<std::string> lines;
    if (!ReadLines(pSource, lines)) {
        fprintf(stderr, "textlib: cannot read %s: %s\n", pSource, strerror(errno));
        return 1;
    }

    std::vector<GagEntry> entries;
    // Maps each ID to the line where it first appeared, so a duplicate can name that line.
    std::map<uint32_t, size_t> firstLine;
    int iErrors = 0;
    // Reports file:line: message and counts it. Every line is checked, so one run shows all
    // errors.
    auto fail = [&](size_t lineNo, const std::string &message) {
        fprintf(stderr, "%s:%zu: %s\n", pSource, lineNo, message.c_str());
        iErrors++;
    };
    for (size_t n = 0; n < lines.size(); n++) {
        const std::string &line = lines[n];
        const size_t lineNo = n + 1;
        // Only an empty line or a '#' in the first column is skipped; a line of spaces fails the
        // ID check.
        if (line.empty() || line[0] == '#')
            continue;
        // The first TAB ends the ID; any later TAB belongs to the text and becomes a string
        // separator.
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
        // The ID is recorded before its text is checked, so a later line with the same ID is still
        // reported as a duplicate even if this line's text fails.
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
        // The limit applies to the converted bytes, since the length changes with the encoding:
        // "é" takes 2 bytes in the UTF-8 source but 1 in ISO-8859-1.
        if (entry.text.size() > GAG_MAX_TEXT) {
            fail(lineNo, "text longer than " + std::to_string(GAG_MAX_TEXT) + " bytes");
            continue;
        }
        entries.push_back(std::move(entry));
    }
    // Any error stops the build before GagBuildLibrary, so an existing output file stays
    // unchanged.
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
    if (options.args.size() != 1)
        return OperandError("dump", options.args, {"IN.GAG"});
    // The converter goes from the library's encoding to UTF-8, the reverse of build's.
    Converter toUtf8("UTF-8", options.szEncoding.c_str());
    if (!toUtf8.Ok()) {
        return ToolArgumentError(kProgram, "unknown encoding %s", options.szEncoding.c_str());
    }
    const char *pPath = options.args[0].c_str();
    FileIssue *pHandle = SearchIdOpenFile(pPath);
    if (pHandle == nullptr) {
        fprintf(stderr, "textlib: cannot open %s as a text library\n", pPath);
        return 1;
    }
    std::vector<GagEntry> entries;
    const int iResult = GagReadAllEntries(pHandle, entries);
    // The handle is closed before the result is tested, so it is closed on success and on failure
    // alike.
    SearchIdCloseFile(pHandle);
    if (iResult != 0) {
        fprintf(stderr, "textlib: %s is corrupt\n", pPath);
        return 1;
    }
    // Entries are printed in ID order whatever their order in the file; stable_sort keeps entries
    // with equal IDs in the order they were read. Each line uses the ID-TAB-text layout that build
    // reads.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const GagEntry &a, const GagEntry &b) { return a.ulId < b.ulId; });
    for (const GagEntry &entry : entries)
        printf("%08X\t%s\n", entry.ulId, EscapeText(entry.text.data(), entry.text.size(), toUtf8).c_str());
    return 0;
}

int Get(const Options &options)
{
    if (options.args.size() != 2)
        return OperandError("get", options.args, {"IN.GAG", "ID"});
    uint32_t id = 0;
    if (!ParseId(options.args[1], &id)) {
        return ToolArgumentError(kProgram, "ID must be 8 hexadecimal digits, not %s", options.args[1].c_str());
    }
    Converter toUtf8("UTF-8", options.szEncoding.c_str());
    if (!toUtf8.Ok()) {
        return ToolArgumentError(kProgram, "unknown encoding %s", options.szEncoding.c_str());
    }
    const char *pPath = options.args[0].c_str();
    FileIssue *pHandle = SearchIdOpenFile(pPath);
    if (pHandle == nullptr) {
        fprintf(stderr, "textlib: cannot open %s as a text library\n", pPath);
        return 1;
    }
    unsigned char idBytes[GAG_ID_SIZE];
    // The numeric ID is turned into the byte form that IdSearch takes.
    SearchIdMakeId(id, idBytes);
    std::vector<char> buffer(32767);
    const int iLength = IdSearch(idBytes, buffer.data(), static_cast<int>(buffer.size()), pHandle);
    SearchIdCloseFile(pHandle);
    // A negative length is reported as corruption with its code, and zero as not found. An empty
    // text therefore also shows as not found, as verify's note says.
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

// ---------------------------------------------------------------- verify

std::string Format(const char *pFormat, ...) __attribute__((format(printf, 1, 2)));
// The message is cut at 255 characters by vsnprintf; every use here is a short single line.
std::string Format(const char *pFormat, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, pFormat);
    vsnprintf(buffer, sizeof buffer, pFormat, args);
    va_end(args);
    return buffer;
}

// The problems found in a library: the first ones are printed on standard
// error, all are counted.
class Problems {
public:
    explicit Problems(const std::string &path) : m_path(path) {}
    void Add(const std::string &message)
    {
        // The first s_kShown problems are printed, the next one prints a single notice, and all of
        // them are counted. For example, 25 problems give 20 lines, the notice, and a count of 25.
        if (m_count < s_kShown)
            fprintf(stderr, "%s: %s\n", m_path.c_str(), message.c_str());
        else if (m_count == s_kShown)
            fprintf(stderr, "%s: (further problems are only counted)\n", m_path.c_str());
        m_count++;
    }
    size_t Count() const { return m_count; }

private:
    static const size_t s_kShown = 20;
    std::string m_path;
    size_t m_count = 0;
};

// Reads up to len bytes from the start of a file; the count read, or -1.
long ReadFileStart(const char *pPath, unsigned char *pBuffer, size_t len, long long *pSize, std::string &error)
{
    const int fd = open(pPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open: ") + strerror(errno);
        return -1;
    }
    struct stat st;
    // Only regular files pass; the size from fstat is what the header checks compare against.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        close(fd);
        return -1;
    }
    *pSize = st.st_size;
    size_t done = 0;
    while (done < len) {
        // pread at the explicit offset done; an early end of file (n == 0) ends the loop, so a
        // short file returns fewer than len bytes.
        const ssize_t n = pread(fd, pBuffer + done, len - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::string("cannot read: ") + strerror(errno);
            close(fd);
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return static_cast<long>(done);
}

// Checks the header fields the reader relies on.  True when the rest of the
// library can be read.
bool VerifyHeader(const unsigned char *pStart, long lRead, long long llSize, bool *pbHeader, Problems &problems)
{
    *pbHeader = lRead >= GAG_SIGNATURE_SIZE && (memcmp(pStart, "WCX", GAG_SIGNATURE_SIZE) == 0 ||
                                                memcmp(pStart, "LAH", GAG_SIGNATURE_SIZE) == 0);
    // Without a WCX or LAH signature the file is taken as plain, with no header. It then needs
    // only room for an index header, and checking goes on.
    if (!*pbHeader) {
        if (llSize < GAG_INDEX_HEADER_SIZE) {
            problems.Add(Format("file of %lld bytes is too short for a library", llSize));
            return false;
        }
        return true;
    }
    if (llSize < GAG_HEADER_END) {
        problems.Add(Format("header incomplete: the file has %lld bytes, signature and header take %d",
                            llSize, GAG_HEADER_END));
        return false;
    }
    // The version byte follows the signature and the key id byte follows the version; either
    // unknown value stops verification, because the rest cannot be read reliably.
    if (pStart[GAG_SIGNATURE_SIZE] != GAG_FORMAT_VERSION) {
        problems.Add(Format("unknown format version %u (expected %d)", pStart[GAG_SIGNATURE_SIZE],
                            GAG_FORMAT_VERSION));
        return false;
    }
    if (pStart[GAG_SIGNATURE_SIZE + 1] != GAG_PRODUCT_KEY_ID) {
        problems.Add(Format("unknown key id %u (expected %d)", pStart[GAG_SIGNATURE_SIZE + 1],
                            GAG_PRODUCT_KEY_ID));
        return false;
    }
    return true;
}

// Checks the record of entry k: offset, length, place, readable text.
// Counts empty texts in *pEmpty.
void VerifyRecord(FileIssue *pHandle, uint32_t ulId, uint32_t k, uint32_t ulOffset, long long llProtectedEnd,
                  long long llIndexStart, long long llIndexEnd, std::vector<uint32_t> &empty, Problems &problems)
{
    const long long llSize = pHandle->llFileSize;
    const std::string who = Format("ID %08X (entry %u)", ulId, k);
    if (ulOffset < 1) {
        problems.Add(who + ": record offset 0");
        return;
    }
    // A record may not start inside the header (llProtectedEnd is 0 for plain files, so this part
    // never triggers for them) or inside the index table.
    if (ulOffset < llProtectedEnd || (ulOffset >= llIndexStart && ulOffset < llIndexEnd)) {
        problems.Add(who + Format(": record at offset %u lies inside the %s", ulOffset,
                                  ulOffset < llProtectedEnd ? "header" : "index"));
        return;
    }
    // At least the two length bytes must lie inside the file.
    if (static_cast<long long>(ulOffset) + 2 > llSize) {
        problems.Add(who + Format(": record offset %u is outside the file (%lld bytes)", ulOffset, llSize));
        return;
    }
    unsigned char lengthBytes[2];
    if (GagReadAt(pHandle, ulOffset, lengthBytes, sizeof lengthBytes) != 0) {
        problems.Add(who + ": record length cannot be read");
        return;
    }
    GagDecrypt(lengthBytes, sizeof lengthBytes, GAG_FIELD_LENGTH, pHandle);
    // The decrypted length is big-endian and counts its own two bytes. For example, length 7 means
    // 5 bytes of text, and length 2 means an empty text.
    const long long llLength = (lengthBytes[0] << 8) | lengthBytes[1];
    if (llLength < 2) {
        problems.Add(who + Format(": record length %lld at offset %u is below 2", llLength, ulOffset));
        return;
    }
    if (ulOffset + llLength > llSize) {
        problems.Add(who + Format(": record at offset %u of %lld bytes runs past the end of the file (%lld bytes)",
                                  ulOffset, llLength, llSize));
        return;
    }
    // A record that starts before the index must end at or before the index start.
    if (ulOffset < llIndexStart && ulOffset + llLength > llIndexStart) {
        problems.Add(who + Format(": record at offset %u of %lld bytes runs into the index", ulOffset, llLength));
        return;
    }
    // One spare byte keeps the buffer non-empty; for length 2, the buffer has 1 byte and 0 bytes
    // are read.
    std::vector<unsigned char> text(static_cast<size_t>(llLength - 2) + 1);
    int iFull = 0;
    const int iRead = GagReadRecord(pHandle, ulOffset, text.data(), static_cast<int>(llLength - 2), &iFull);
    // Both the count read and the full length reported must equal the length field minus 2.
    if (iRead != llLength - 2 || iFull != iRead) {
        problems.Add(who + ": text cannot be read");
        return;
    }
    // An empty text is not a problem; it is only listed in the notes printed after a clean run.
    if (iRead == 0)
        empty.push_back(ulId);
}

int Verify(const Options &options)
{
    if (options.args.size() != 1)
        return OperandError("verify", options.args, {"IN.GAG"});
    const std::string &path = options.args[0];
    Problems problems(path);
    // Big enough for the signature and header; ReadFileStart fills less of it for a short file.
    unsigned char start[GAG_HEADER_END];
    long long llSize = 0;
    std::string error;
    const long lRead = ReadFileStart(path.c_str(), start, sizeof start, &llSize, error);
    if (lRead < 0) {
        fprintf(stderr, "textlib: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    bool bHeader = false;
    // VerifyHeader has already recorded the problem, so this exits 1 without printing the problem
    // count.
    if (!VerifyHeader(start, lRead, llSize, &bHeader, problems))
        return 1;

    FileIssue *pHandle = SearchIdOpenFile(path.c_str());
    if (pHandle == nullptr) {
        fprintf(stderr, "%s: cannot be opened as a text library\n", path.c_str());
        return 1;
    }
    const long long llIndex = static_cast<long long>(pHandle->ulIndexOffset);
    const long long llProtectedEnd = bHeader ? GAG_HEADER_END : 0;
    GagIndex index;
    uint32_t ulEntries = 0;
    std::vector<uint32_t> empty;
    // An index offset inside the header is counted, but the index is still checked.
    if (llIndex < llProtectedEnd)
        problems.Add(Format("index offset %lld lies inside the header", llIndex));
    unsigned char indexHeader[GAG_INDEX_HEADER_SIZE];
    if (llIndex + GAG_INDEX_HEADER_SIZE > llSize ||
        GagReadAt(pHandle, llIndex, indexHeader, sizeof indexHeader) != 0) {
        problems.Add(Format("index header at offset %lld is outside the file (%lld bytes)", llIndex, llSize));
    } else {
        GagDecrypt(indexHeader, sizeof indexHeader, GAG_FIELD_LENGTH, pHandle);
        // The first four decrypted bytes hold the entry count, most significant byte first; byte 4
        // holds the ID length.
        const uint32_t ulCount = (uint32_t(indexHeader[0]) << 24) | (uint32_t(indexHeader[1]) << 16) |
                                 (uint32_t(indexHeader[2]) << 8) | uint32_t(indexHeader[3]);
        const int L = indexHeader[4];
        if (L != GAG_ID_SIZE) {
            problems.Add(Format("ID length %d in the index header (text IDs are %d bytes)", L, GAG_ID_SIZE));
        } else if (GagReadIndexHeader(pHandle, &index) != 0) {
            problems.Add(Format("index announces %u entries of %d bytes, but only %lld bytes follow its header",
                                ulCount, GAG_ID_SIZE + 4, llSize - llIndex - GAG_INDEX_HEADER_SIZE));
        } else {
            ulEntries = index.ulCount;
            // Each entry takes GAG_ID_SIZE ID bytes plus a 4-byte record offset; the table's end
            // bounds where records may not start.
            const long long llIndexEnd = index.llEntries + static_cast<long long>(ulEntries) * (GAG_ID_SIZE + 4);
            unsigned char previous[GAG_ID_SIZE] = {};
            uint32_t ulPreviousId = 0;
            for (uint32_t k = 0; k < ulEntries; k++) {
                unsigned char stored[GAG_ID_SIZE];
                uint32_t ulOffset = 0;
                if (GagReadEntryId(pHandle, index, k, stored) != 0 ||
                    GagReadEntryOffset(pHandle, index, k, &ulOffset) != 0) {
                    problems.Add(Format("entry %u cannot be read", k));
                    // After an unreadable entry the following ones are not tried.
                    break;
                }
                unsigned char plain[GAG_ID_SIZE];
                memcpy(plain, stored, sizeof plain);
                DecryptNumber(plain, GAG_ID_SIZE, pHandle);
                const uint32_t ulId = (uint32_t(plain[0]) << 24) | (uint32_t(plain[1]) << 16) |
                                      (uint32_t(plain[2]) << 8) | uint32_t(plain[3]);
                if (k > 0) {
                    // IDs are compared in their stored, enciphered form, not as decrypted numbers.
                    // Equal bytes are a duplicate, and smaller bytes are an order break.
                    const int cmp = memcmp(stored, previous, GAG_ID_SIZE);
                    if (cmp == 0)
                        problems.Add(Format("entries %u and %u hold the same ID %08X", k - 1, k, ulId));
                    else if (cmp < 0)
                        problems.Add(Format("index out of order at entry %u: ID %08X is stored before ID %08X "
                                            "of entry %u (lookups may miss them)",
                                            k, ulId, ulPreviousId, k - 1));
                }
                memcpy(previous, stored, sizeof previous);
                ulPreviousId = ulId;
                VerifyRecord(pHandle, ulId, k, ulOffset, llProtectedEnd, llIndex, llIndexEnd, empty, problems);
            }
        }
    }
    SearchIdCloseFile(pHandle);

    // Any problem means exit 1, with no OK line and no empty-text notes.
    if (problems.Count() > 0) {
        fprintf(stderr, "%s: %zu problem(s)\n", path.c_str(), problems.Count());
        return 1;
    }
    // At most 20 empty texts are named.
    for (size_t i = 0; i < empty.size() && i < 20; i++)
        printf("%s: note: ID %08X has an empty text (the lookup reads it as not found)\n", path.c_str(), empty[i]);
    // The first byte, 'L' or 'W', tells the two signatures apart, since bHeader guarantees one of
    // them.
    printf("%s: OK: %u entries, %s\n", path.c_str(), ulEntries,
           bHeader ? (start[0] == 'L' ? "signature LAH, enciphered" : "signature WCX, enciphered")
                   : "plain (no header)");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    static const struct option kOptions[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    opterr = 0;
    int c;
    // The leading '+' stops at the first operand, the command, so only --help is taken before it;
    // options after it are left to ParseOptions.
    while ((c = getopt_long(argc, argv, "+:h", kOptions, nullptr)) != -1) {
        if (c != 'h')
            return ToolOptionError(kProgram, c, argv);
        fputs(s_szUsage, stdout);
        return 0;
    }
    if (optind >= argc)
        return ToolArgumentError(kProgram, "missing command (build, dump, get or verify)");
    const std::string command = argv[optind];
    if (command != "build" && command != "dump" && command != "get" && command != "verify")
        return ToolArgumentError(kProgram, "unknown command '%s' (build, dump, get or verify)", command.c_str());
    Options options;
    // Passes the vector starting at the command, which ParseOptions sees as its argv[0].
    const int iParsed = ParseOptions(argc - optind, argv + optind, options);
    // A non-negative value is an exit status: 0 after --help, or a usage error.
    if (iParsed >= 0)
        return iParsed;
    if (command == "build")
        return Build(options);
    if (command == "dump" || command == "get") {
        if (options.bPlain || !options.szSignature.empty())
            return ToolArgumentError(kProgram, "--plain and --signature are options of build");
        return command == "dump" ? Dump(options) : Get(options);
    }
    // verify reads no encoding, so any option, even a valid one, is rejected.
    if (options.bPlain || !options.szSignature.empty() || options.bEncodingGiven || !options.szLanguage.empty())
        return ToolArgumentError(kProgram, "verify takes no options");
    return Verify(options);
}
