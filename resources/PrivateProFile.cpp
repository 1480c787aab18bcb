// Profile (INI) files: reader and writer of the "[section]" / "key=value"
// format.  Each public call loads the whole file into cFileData, works on that
// copy, writes it back when it changed and frees it again.
#include "resources/PrivateProFile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Working copy of the file last loaded.  Positions are byte offsets into it;
// lFileDataLen is always cFileData.size().
std::string cFileData;
size_t lFileDataLen = 0;
// Offsets of the byte after each '[' that opens a section, in file order.
// Grows with the file, so every section of a file is reachable.
std::vector<size_t> IndexList;
size_t IndexNum = 0;
// Path of the file last loaded; used by save() when no path is given.
std::string IniFileName;

// Refuse files that cannot be a profile file rather than exhausting memory.
constexpr size_t kMaxFileSize = 16u * 1024u * 1024u;

void FreeData()
{
    std::string().swap(cFileData);
    lFileDataLen = 0;
    IndexList.clear();
    IndexNum = 0;
}

bool IsOneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

void InitIndex()
{
    IndexList.clear();
    for (size_t i = 0; i < lFileDataLen; ++i) {
        if (cFileData[i] == '[' && (i == 0 || cFileData[i - 1] == '\n'))
            IndexList.push_back(i + 1);
    }
    IndexNum = IndexList.size();
}

// Loads the file into cFileData; a file that cannot be opened for reading
// is created empty when bCreate is set.
int FileOpen(const char *pPath, bool bCreate = true)
{
    FreeData();
    IniFileName = pPath;
    int fd = open(pPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (!bCreate)
            return PROFILE_ERR_FILE;
        fd = open(pPath, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return PROFILE_ERR_FILE;
    }
    int result = PROFILE_OK;
    try {
        char chunk[4096];
        for (;;) {
            ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                result = PROFILE_ERR_FILE;
                break;
            }
            if (n == 0)
                break;
            if (cFileData.size() + (size_t)n > kMaxFileSize) {
                result = PROFILE_ERR_MEMORY;
                break;
            }
            cFileData.append(chunk, (size_t)n);
        }
    } catch (const std::bad_alloc &) {
        result = PROFILE_ERR_MEMORY;
    }
    close(fd);
    if (result != PROFILE_OK) {
        FreeData();
        return result;
    }
    lFileDataLen = cFileData.size();
    InitIndex();
    return PROFILE_OK;
}

// Position after the next LF at or after pos; the end of the data when there
// is none; pos itself when pos is at or past the end.
size_t GotoNextLine(size_t pos)
{
    if (pos >= lFileDataLen)
        return pos;
    size_t lf = cFileData.find('\n', pos);
    return lf == std::string::npos ? lFileDataLen : lf + 1;
}

// End of a section's body: the start of the first line after the header that
// begins with a space, a CR or a tab; else the end of the data.
size_t GotoLastLine(size_t sectionPos)
{
    for (size_t p = GotoNextLine(sectionPos); p < lFileDataLen; p = GotoNextLine(p)) {
        if (IsOneOf(cFileData[p], " \r\t"))
            return p;
    }
    return lFileDataLen;
}

// Bytes from pos up to the first byte of the stop set.  False when the data
// ends first (out then holds the bytes up to the end).
bool ReadUntil(size_t pos, std::string_view stops, std::string &out)
{
    if (pos > lFileDataLen)
        pos = lFileDataLen;
    size_t end = pos;
    while (end < lFileDataLen && !IsOneOf(cFileData[end], stops))
        ++end;
    out.assign(cFileData, pos, end - pos);
    return end < lFileDataLen;
}

// Section names, integer values and replaced values.
bool ReadText(size_t pos, std::string &out) { return ReadUntil(pos, std::string_view("\r]\n;", 4), out); }
// String values.
bool ReadText2(size_t pos, std::string &out) { return ReadUntil(pos, std::string_view(";\r\n", 3), out); }

// Position after the '[' of the first section called name; -1 when none.
long FindIndex(const char *pName)
{
    std::string name;
    for (size_t i = 0; i < IndexNum; ++i) {
        ReadText(IndexList[i], name);
        if (name == pName)
            return (long)IndexList[i];
    }
    return -1;
}

// Value start of key in the body of the section at sectionPos; -1 when none.
// Only a line whose name ends at an '=' is a key line: a line without '='
// is never taken for the key (a write would otherwise mangle it).
long FindData(size_t sectionPos, const char *pKey)
{
    const size_t keyLen = std::strlen(pKey);
    const size_t end = GotoLastLine(sectionPos);
    for (size_t p = GotoNextLine(sectionPos); p < end; p = GotoNextLine(p)) {
        size_t q = p;
        while (q < lFileDataLen && !IsOneOf(cFileData[q], std::string_view("=\r;\n", 4)))
            ++q;
        if (q < lFileDataLen && cFileData[q] == '=' && q - p == keyLen &&
            cFileData.compare(p, keyLen, pKey, keyLen) == 0)
            return (long)(q + 1);
    }
    return -1;
}

int AddIndex(const char *pName)
{
    try {
        cFileData.append("\r\n[").append(pName).append("]\r\n");
    } catch (const std::bad_alloc &) {
        return PROFILE_ERR_MEMORY;
    }
    lFileDataLen = cFileData.size();
    InitIndex();
    return PROFILE_OK;
}

// The line end that completes an unfinished last line: "" when the data is
// empty or ends with LF, "\n" after a lone CR, else CR LF.
const char *MissingLineEnd()
{
    if (lFileDataLen == 0 || cFileData[lFileDataLen - 1] == '\n')
        return "";
    return cFileData[lFileDataLen - 1] == '\r' ? "\n" : "\r\n";
}

// Inserts a key line at pos.  At the end of a file whose last line has no
// line end (a key line, or a section header such as "[S" or "[S]"), that
// line is ended first, so the new line never runs into it.
int AddData(size_t pos, const char *pKey, const char *pValue)
{
    if (pos > lFileDataLen)
        return PROFILE_ERR_FILE;
    try {
        std::string line = std::string(pos == lFileDataLen ? MissingLineEnd() : "") + pKey + "=" + pValue + "\r\n";
        cFileData.insert(pos, line);
    } catch (const std::bad_alloc &) {
        return PROFILE_ERR_MEMORY;
    }
    lFileDataLen = cFileData.size();
    InitIndex();
    return PROFILE_OK;
}

// Replaces the value at pos (up to the first CR, LF, ';' or ']', or the end of
// the data) by pValue; whatever follows on the line stays behind it.  When
// that line is the last one and has no line end, it gets one: a value that
// ran to the end of the file is replaced rather than refused, and the string
// reader, which takes a value without a line end for missing, then reads the
// value written.
int ModifyData(size_t pos, const char *pValue)
{
    if (pos > lFileDataLen)
        return PROFILE_ERR_FILE;
    std::string old;
    ReadText(pos, old);
    const bool bLastLine = cFileData.find('\n', pos) == std::string::npos;
    const char *pEnd = bLastLine ? MissingLineEnd() : "";
    if (old == pValue && pEnd[0] == '\0')
        return PROFILE_OK;
    try {
        cFileData.replace(pos, old.size(), pValue);
        cFileData.append(pEnd);
    } catch (const std::bad_alloc &) {
        return PROFILE_ERR_MEMORY;
    }
    lFileDataLen = cFileData.size();
    InitIndex();
    return PROFILE_OK;
}

bool WriteAll(int fd, const char *p, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= (size_t)w;
    }
    return true;
}

// Writes the whole data to path (IniFileName when null).  The data goes to a
// temporary file beside it that then replaces the file, so a failed write
// never leaves the file cut short.
int save(const char *pPath)
{
    const std::string path = pPath != nullptr ? pPath : IniFileName;
    if (path.empty())
        return PROFILE_ERR_FILE;
    const std::string temp = path + ".tmp" + std::to_string((long)getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return PROFILE_ERR_FILE;
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        fchmod(fd, st.st_mode & 07777);
    bool ok = WriteAll(fd, cFileData.data(), lFileDataLen) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) == 0)
        return PROFILE_OK;
    unlink(temp.c_str());
    return PROFILE_ERR_FILE;
}

bool NameFits(const char *pName) { return std::strlen(pName) <= PROFILE_MAX_NAME; }

// A section name must not contain what ends a section name or a line.
bool ValidSectionName(const char *pName)
{
    return NameFits(pName) && std::strpbrk(pName, "]\r\n;") == nullptr;
}

// A key must not contain what ends a key name or a line, and must not start
// with what would end the section's body or open a section.
bool ValidKeyName(const char *pName)
{
    return NameFits(pName) && std::strpbrk(pName, "=\r\n;") == nullptr && !IsOneOf(pName[0], " \t[");
}

bool CanRead(const char *pPath)
{
    int fd = open(pPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Loads the file and finds the value start of the key; -1 when not found.
long LocateValue(const char *pSection, const char *pKey, const char *pPath)
{
    if (pSection == nullptr || pKey == nullptr || pPath == nullptr)
        return -1;
    if (!NameFits(pSection) || !NameFits(pKey))
        return -1;
    if (!CanRead(pPath) || FileOpen(pPath) != PROFILE_OK)
        return -1;
    long section = FindIndex(pSection);
    if (section < 0)
        return -1;
    return FindData((size_t)section, pKey);
}

}  // namespace

int GetPrivateProFileInt(const char *pSection, const char *pKey, int iDefault, const char *pFileName)
{
    int result = iDefault;
    long pos = LocateValue(pSection, pKey, pFileName);
    if (pos >= 0) {
        std::string value;
        ReadText((size_t)pos, value);  // a value at the end of the data counts too
        if (!value.empty() && value[0] != ' ') {
            errno = 0;
            long long v = std::strtoll(value.c_str(), nullptr, 10);
            if (v > INT_MAX)
                v = INT_MAX;
            else if (v < INT_MIN)
                v = INT_MIN;
            result = (int)v;
        }
    }
    FreeData();
    return result;
}

char *GetPrivateProFileString(const char *pSection, const char *pKey, const char *pDefault,
                              char *pBuffer, int iSize, const char *pFileName)
{
    if (pBuffer == nullptr || iSize <= 0)
        return pBuffer;
    const size_t size = (size_t)iSize;
    long pos = LocateValue(pSection, pKey, pFileName);
    std::string value;
    if (pos >= 0 && ReadText2((size_t)pos, value) && !value.empty() && value[0] != ' ') {
        std::memcpy(pBuffer, value.data(), value.size() < size ? value.size() : size);
    } else {
        // The default with its terminating zero only when that fits in size
        // bytes; else its first size characters, like a value.
        const char *def = pDefault != nullptr ? pDefault : "";
        const size_t len = std::strlen(def);
        std::memcpy(pBuffer, def, len < size ? len + 1 : size);
    }
    FreeData();
    return pBuffer;
}

int SetPrivateProFileString(const char *pSection, const char *pKey, const char *pValue, const char *pFileName)
{
    if (pSection == nullptr || pKey == nullptr || pValue == nullptr || pFileName == nullptr)
        return PROFILE_ERR_FILE;
    if (!ValidSectionName(pSection) || !ValidKeyName(pKey) || std::strpbrk(pValue, "\r\n") != nullptr) {
        std::printf("SetPrivateProFileString: bad section, key or value for \"%s\"\n", pFileName);
        return PROFILE_ERR_FILE;
    }
    if (FileOpen(pFileName) != PROFILE_OK)
        return PROFILE_ERR_FILE;

    int result = PROFILE_OK;
    long section = FindIndex(pSection);
    long pos = section >= 0 ? FindData((size_t)section, pKey) : -1;
    if (pos >= 0) {
        if (ModifyData((size_t)pos, pValue) != PROFILE_OK || save(pFileName) != PROFILE_OK) {
            sync();
            result = PROFILE_ERR_FILE;
        }
    } else {
        if (section < 0) {
            if (AddIndex(pSection) != PROFILE_OK)
                result = PROFILE_ERR_FILE;
            else
                section = FindIndex(pSection);
        }
        if (result == PROFILE_OK && section >= 0 &&
            AddData(GotoLastLine((size_t)section), pKey, pValue) == PROFILE_OK)
            result = save(pFileName) == PROFILE_OK ? PROFILE_OK : PROFILE_ERR_FILE;
        else
            result = PROFILE_ERR_FILE;
    }
    FreeData();
    return result;
}

int SetPrivateProFileInt(const char *pSection, const char *pKey, int iValue, const char *pFileName)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", iValue);
    SetPrivateProFileString(pSection, pKey, text, pFileName);
    sync();
    return 0;
}

// ---------------------------------------------------------------- settings files
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

}  // namespace

int ScanProFileSettings(const char *pFileName, ProFileLineProc pProc, void *pContext)
{
    if (pFileName == nullptr || pProc == nullptr)
        return PROFILE_ERR_FILE;
    const int load = FileOpen(pFileName, false);
    // The text is taken out of the module's working copy, so that pProc may
    // call the profile functions itself.
    std::string text;
    text.swap(cFileData);
    FreeData();
    if (load != PROFILE_OK)
        return load;

    std::string section, name, value, line;
    bool bInSection = false;
    int iLine = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        ++iLine;
        const std::string_view t = TrimBlanks(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        line.assign(t);
        ProFileLine l{};
        l.iLine = iLine;
        l.pText = line.c_str();
        if (t[0] == '[') {
            const size_t close = t.find(']');
            if (close == std::string_view::npos) {
                // What follows belongs to no section until the next header.
                bInSection = false;
                l.iKind = PROFILE_LINE_BAD_HEADER;
            } else {
                section.assign(TrimBlanks(t.substr(1, close - 1)));
                bInSection = true;
                l.iKind = PROFILE_LINE_SECTION;
                l.pName = section.c_str();
            }
        } else {
            const size_t eq = t.find('=');
            l.pSection = bInSection ? section.c_str() : nullptr;
            if (eq == std::string_view::npos || TrimBlanks(t.substr(0, eq)).empty()) {
                l.iKind = PROFILE_LINE_BAD;
            } else {
                name.assign(TrimBlanks(t.substr(0, eq)));
                value.assign(TrimBlanks(t.substr(eq + 1)));
                l.iKind = PROFILE_LINE_KEY;
                l.pName = name.c_str();
                l.pValue = value.c_str();
            }
        }
        const int stop = pProc(&l, pContext);
        if (stop != 0)
            return stop;
    }
    return PROFILE_OK;
}

namespace {

struct SettingQuery {
    const char *pSection;
    const char *pKey;
    std::string value;
    bool bFound;
};

int FindSetting(const ProFileLine *pLine, void *pContext)
{
    auto *q = static_cast<SettingQuery *>(pContext);
    if (pLine->iKind != PROFILE_LINE_KEY || pLine->pSection == nullptr ||
        strcasecmp(pLine->pSection, q->pSection) != 0 || strcasecmp(pLine->pName, q->pKey) != 0)
        return 0;
    q->value = pLine->pValue;
    q->bFound = true;
    return 1;
}

}  // namespace

int GetProFileSetting(const char *pSection, const char *pKey, char *pBuffer, int iSize, const char *pFileName)
{
    if (pSection == nullptr || pKey == nullptr || pKey[0] == '\0')
        return PROFILE_NOT_FOUND;
    SettingQuery q{pSection, pKey, std::string(), false};
    const int result = ScanProFileSettings(pFileName, FindSetting, &q);
    if (result < 0)
        return result;
    if (!q.bFound)
        return PROFILE_NOT_FOUND;
    if (pBuffer != nullptr && iSize > 0) {
        const size_t n = std::min(q.value.size(), (size_t)iSize - 1);
        std::memcpy(pBuffer, q.value.data(), n);
        pBuffer[n] = '\0';
    }
    return q.value.size() > (size_t)INT_MAX ? INT_MAX : (int)q.value.size();
}
