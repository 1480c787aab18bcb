// showtext_gen: turns the UTF-8 message source (resources/ShowText.txt) into
// the C++ table ShowText, each text converted to its language's encoding and
// written as byte escapes.
//
//   showtext_gen <source.txt> <output.cpp>
//
// Source format (one UTF-8 file):
//   # comment                 lines starting with '#', and blank lines, are skipped
//   @ <row> <NAME> <limits>   starts a row; NAME is its ShowTextRow constant
//   XX "text"                 the row's text in language XX (EN, CN, ... AR)
// Limits: max=N (at most N bytes in every language), width=N (exactly N
// bytes), group=G (all rows of group G have the same byte length within each
// language: aligned report columns), same (only EN is given; every language
// repeats it).  Every row needs max= or width=.  Texts are quoted; inside the
// quotes \" is a quote and \\ a backslash.
//
// The build fails, naming the line, row and language, when a text cannot be
// represented in its language's encoding, breaks its row's limits, or has
// other printf conversions than the English text.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char *const kCodes[16] = {"EN", "CN", "JP", "DE", "HK", "FR", "PT", "RU",
                                "IT", "ES", "PL", "TR", "NL", "GR", "HU", "AR"};
// English must be plain ASCII; the others use their language's encoding.
const char *const kCharsets[16] = {"ASCII",      "GB2312",     "EUC-JP",     "ISO-8859-1",
                                   "BIG5",       "ISO-8859-1", "ISO-8859-1", "ISO-8859-5",
                                   "ISO-8859-1", "ISO-8859-1", "ISO-8859-2", "ISO-8859-9",
                                   "ISO-8859-1", "ISO-8859-7", "ISO-8859-2", "ISO-8859-6"};

struct Row {
    int number = -1;
    std::string name;
    int line = 0;
    int max = -1;
    int width = -1;
    std::string group;
    bool same = false;
    std::string utf8[16];
    int textLine[16] = {};
    bool have[16] = {};
    std::string bytes[16];
};

std::string g_source;
int g_errors = 0;

void Error(int line, const std::string &message)
{
    std::fprintf(stderr, "%s:%d: error: %s\n", g_source.c_str(), line, message.c_str());
    ++g_errors;
}

std::string Where(const Row &row, int lang)
{
    std::string s = "row " + std::to_string(row.number) + " (" + row.name + ")";
    if (lang >= 0)
        s += ", language " + std::string(kCodes[lang]) + " (" + std::to_string(lang) + ")";
    return s;
}

int LanguageIndex(const std::string &code)
{
    for (int i = 0; i < 16; ++i)
        if (code == kCodes[i])
            return i;
    return -1;
}

// Converts UTF-8 text to charset; false when some character has no encoding.
bool Convert(const std::string &text, const char *charset, std::string &out)
{
    iconv_t cd = iconv_open(charset, "UTF-8");
    if (cd == (iconv_t)-1)
        return false;
    std::vector<char> in(text.begin(), text.end());
    std::vector<char> buf(text.size() * 4 + 16);
    char *pin = in.data();
    size_t inLeft = in.size();
    char *pout = buf.data();
    size_t outLeft = buf.size();
    bool ok = iconv(cd, &pin, &inLeft, &pout, &outLeft) != (size_t)-1 && inLeft == 0;
    if (ok)
        ok = iconv(cd, nullptr, nullptr, &pout, &outLeft) != (size_t)-1;
    iconv_close(cd);
    if (ok)
        out.assign(buf.data(), (size_t)(pout - buf.data()));
    return ok;
}

// The printf conversions of a text ("%x%x" ...), "%%" left out.
std::string Conversions(const std::string &text)
{
    std::string conv;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        size_t j = i + 1;
        while (j < text.size() && std::strchr("-+ #0123456789.lhz", text[j]) != nullptr)
            ++j;
        if (j < text.size() && text[j] == '%') {
            i = j;
            continue;
        }
        conv += text.substr(i, j + 1 - i);
        i = j;
    }
    return conv;
}

// Parses a quoted text starting at pos; false on a syntax error.
bool ParseQuoted(const std::string &line, size_t pos, std::string &out)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    out.clear();
    for (size_t i = pos + 1; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\\') {
            if (i + 1 >= line.size() || (line[i + 1] != '"' && line[i + 1] != '\\'))
                return false;
            out += line[++i];
        } else if (c == '"') {
            return line.find_first_not_of(" \t\r", i + 1) == std::string::npos;
        } else {
            out += c;
        }
    }
    return false;
}

bool ParseHeader(const std::string &line, int lineNo, Row &row)
{
    std::istringstream in(line.substr(1));
    std::string number;
    if (!(in >> number >> row.name)) {
        Error(lineNo, "row header needs \"@ <row> <NAME> <limits>\"");
        return false;
    }
    row.number = std::atoi(number.c_str());
    row.line = lineNo;
    std::string word;
    while (in >> word) {
        if (word.rfind("max=", 0) == 0)
            row.max = std::atoi(word.c_str() + 4);
        else if (word.rfind("width=", 0) == 0)
            row.width = std::atoi(word.c_str() + 6);
        else if (word.rfind("group=", 0) == 0)
            row.group = word.substr(6);
        else if (word == "same")
            row.same = true;
        else {
            Error(lineNo, "unknown row attribute \"" + word + "\"");
            return false;
        }
    }
    if (row.max <= 0 && row.width <= 0) {
        Error(lineNo, Where(row, -1) + ": needs max=N or width=N");
        return false;
    }
    return true;
}

void CheckRow(Row &row)
{
    if (row.same) {
        for (int l = 1; l < 16; ++l) {
            if (row.have[l])
                Error(row.textLine[l], Where(row, l) + ": row is marked \"same\" but has a translation");
            row.utf8[l] = row.utf8[0];
            row.textLine[l] = row.textLine[0];
            row.have[l] = row.have[0];
        }
    }
    const std::string englishConv = Conversions(row.utf8[0]);
    for (int l = 0; l < 16; ++l) {
        if (!row.have[l]) {
            Error(row.line, Where(row, l) + ": text missing");
            continue;
        }
        const int line = row.textLine[l];
        if (!Convert(row.utf8[l], kCharsets[l], row.bytes[l])) {
            Error(line, Where(row, l) + ": text \"" + row.utf8[l] + "\" cannot be represented in " +
                            kCharsets[l]);
            continue;
        }
        const int len = (int)row.bytes[l].size();
        if (row.max > 0 && len > row.max)
            Error(line, Where(row, l) + ": " + std::to_string(len) + " bytes, longer than max=" +
                            std::to_string(row.max));
        if (row.width > 0 && len != row.width)
            Error(line, Where(row, l) + ": " + std::to_string(len) + " bytes, not width=" +
                            std::to_string(row.width));
        if (Conversions(row.utf8[l]) != englishConv)
            Error(line, Where(row, l) + ": printf conversions differ from the English text");
    }
}

void EmitBytes(std::ostream &out, const std::string &bytes)
{
    out << '"';
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out << (char)c;
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\%03o", c);  // octal: never swallows the next byte
            out << esc;
        }
    }
    out << '"';
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: showtext_gen <source.txt> <output.cpp>\n");
        return 2;
    }
    g_source = argv[1];
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "showtext_gen: cannot open %s\n", argv[1]);
        return 1;
    }

    std::vector<Row> rows;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#')
            continue;
        if (line[0] == '@') {
            Row row;
            if (ParseHeader(line, lineNo, row)) {
                if (row.number != (int)rows.size())
                    Error(lineNo, Where(row, -1) + ": expected row " + std::to_string(rows.size()));
                rows.push_back(row);
            } else {
                rows.push_back(Row{});  // keep counting rows after a bad header
            }
            continue;
        }
        if (rows.empty()) {
            Error(lineNo, "text before the first row header");
            continue;
        }
        Row &row = rows.back();
        int lang = line.size() >= 3 && line[2] == ' ' ? LanguageIndex(line.substr(0, 2)) : -1;
        std::string text;
        if (lang < 0 || !ParseQuoted(line, line.find_first_not_of(' ', 2), text)) {
            Error(lineNo, "expected <language code> \"text\"");
            continue;
        }
        if (row.have[lang]) {
            Error(lineNo, Where(row, lang) + ": given twice");
            continue;
        }
        row.utf8[lang] = text;
        row.have[lang] = true;
        row.textLine[lang] = lineNo;
    }

    std::map<std::string, std::vector<Row *>> groups;
    for (Row &row : rows) {
        if (row.number < 0)
            continue;
        CheckRow(row);
        if (!row.group.empty())
            groups[row.group].push_back(&row);
    }
    for (auto &[name, members] : groups) {
        for (int l = 0; l < 16; ++l) {
            for (Row *row : members) {
                if (row->bytes[l].size() != members.front()->bytes[l].size())
                    Error(row->textLine[l], Where(*row, l) + ": " + std::to_string(row->bytes[l].size()) +
                                                " bytes, but group " + name + " is " +
                                                std::to_string(members.front()->bytes[l].size()) +
                                                " bytes wide (row " + std::to_string(members.front()->number) + ")");
            }
        }
    }
    if (rows.empty())
        Error(lineNo, "no rows");
    if (g_errors > 0) {
        std::fprintf(stderr, "showtext_gen: %d error(s); %s not written\n", g_errors, argv[2]);
        std::remove(argv[2]);
        return 1;
    }

    std::ostringstream out;
    out << "// Generated by showtext_gen from ShowText.txt; do not edit.\n"
        << "#include \"resources/Language.h\"\n\n"
        << "static_assert(SHOWTEXT_ROWS == " << rows.size() << ", \"ShowTextRow and ShowText.txt differ\");\n";
    for (const Row &row : rows)
        out << "static_assert(" << row.name << " == " << row.number << ", \"row " << row.name << "\");\n";
    out << "\nconst char *const ShowText[SHOWTEXT_ROWS][LANGUAGE_COUNT] = {\n";
    for (const Row &row : rows) {
        out << "    {  // " << row.number << " " << row.name << "\n";
        for (int l = 0; l < 16; ++l) {
            out << "        ";
            EmitBytes(out, row.bytes[l]);
            out << ",  // " << kCodes[l] << "\n";
        }
        out << "    },\n";
    }
    out << "};\n\nconst unsigned short ShowTextMaxLen[SHOWTEXT_ROWS] = {\n";
    for (const Row &row : rows)
        out << "    " << (row.width > 0 ? row.width : row.max) << ",  // " << row.name << "\n";
    out << "};\n";

    const std::string temp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file << out.str();
        file.close();
        if (!file) {
            std::fprintf(stderr, "showtext_gen: cannot write %s\n", temp.c_str());
            std::remove(temp.c_str());
            return 1;
        }
    }
    if (std::rename(temp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "showtext_gen: cannot write %s: %s\n", argv[2], std::strerror(errno));
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
