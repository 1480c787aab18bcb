// Profile (INI) files: reader and writer of the "[section]" / "key=value"
// format.  Each public call loads the whole file into cFileData, works on that
// copy, writes it back when it changed and frees it again.
#include "resources/PrivateProFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

int FileOpen(const char *pPath)
{
    FreeData();
    IniFileName = pPath;
    int fd = open(pPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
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

int AddData(size_t pos, const char *pKey, const char *pValue)
{
    if (pos > lFileDataLen)
        return PROFILE_ERR_FILE;
    try {
        std::string line = std::string(pKey) + "=" + pValue + "\r\n";
        cFileData.insert(pos, line);
    } catch (const std::bad_alloc &) {
        return PROFILE_ERR_MEMORY;
    }
    lFileDataLen = cFileData.size();
    InitIndex();
    return PROFILE_OK;
}

// Replaces the value at pos (up to the first CR, LF, ';' or ']', or the end of
// the data) by pValue; whatever follows on the line stays behind it.
int ModifyData(size_t pos, const char *pValue)
{
    if (pos > lFileDataLen)
        return PROFILE_ERR_FILE;
    std::string old;
    ReadText(pos, old);
    if (old == pValue)
        return PROFILE_OK;
    try {
        cFileData.replace(pos, old.size(), pValue);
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
