// Text lookup by ID: library handles, binary search of the index, and the
// process-wide cache of recently used texts.
#include "resources/SearchID.h"

#include "resources/Language.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One cached text: the ID bytes it is looked up by, the number of text bytes and its own copy of
// them; a length of 0 with no bytes stands for an ID the library did not hold.
struct SearchIdEntry {
    unsigned char aucId[GAG_ID_SIZE] = {};
    unsigned short usLength = 0;
    std::vector<char> text;
};

// The cache: usFixCount fixed slots, then usCacheSize recently used slots,
// most recent first.  No slots until the first use.
struct SearchIdBuffer {
    // Number of ID bytes SearchIdFromBuffer compares; nothing here changes it from GAG_ID_SIZE.
    unsigned short usIdLength = GAG_ID_SIZE;
    // SEARCHID_CACHE_SIZE once slots exist (first AddIdToBuffer or SetFixTextIdBuffer), 0 again
    // after DelIdBuffer.
    unsigned short usCacheSize = 0;
    // Slots 0 to usFixCount - 1 are fixed: AddIdToBuffer inserts at index usFixCount and never
    // replaces or moves them.
    unsigned short usFixCount = 0;
    // A null pointer is an empty slot; AddIdToBuffer fills recent slots from index usFixCount
    // onward without gaps.
    std::vector<std::unique_ptr<SearchIdEntry>> slots;
};

SearchIdBuffer s_SearchIdBuffer;

const int s_iMaxSize = 32767;  // sizes are signed 16-bit values
// Fixed plus recent slots stay countable in an unsigned short: 65505 + 30 = 65535 with a cache
// size of 30.
const int s_iMaxFixed = 65535 - SEARCHID_CACHE_SIZE;

// Copies GAG_ID_SIZE bytes of pID and iLength text bytes; callers keep iLength within 0 to 0xFFFF
// because the length is stored as unsigned short.
std::unique_ptr<SearchIdEntry> MakeEntry(const unsigned char *pID, const char *pText, int iLength)
{
    auto entry = std::make_unique<SearchIdEntry>();
    memcpy(entry->aucId, pID, GAG_ID_SIZE);
    entry->usLength = static_cast<unsigned short>(iLength);
    if (iLength > 0)
        entry->text.assign(pText, pText + iLength);
    return entry;
}

} // namespace

// Most significant byte first: 0x01020304 gives the bytes 01 02 03 04.
void SearchIdMakeId(unsigned int uiID, unsigned char *pID)
{
    if (pID == nullptr)
        return;
    pID[0] = static_cast<unsigned char>(uiID >> 24);
    pID[1] = static_cast<unsigned char>(uiID >> 16);
    pID[2] = static_cast<unsigned char>(uiID >> 8);
    pID[3] = static_cast<unsigned char>(uiID);
}

// Opens regular files only, read-only.  A recognised signature at offset 0 makes GagReadHeader
// parse the header, and a bad header closes the file.  A failed signature read or an unknown
// signature leaves the index at offset 0.
FileIssue *OpenFileIssueSearchID(const char *pPath)
{
    if (pPath == nullptr)
        return nullptr;
    int fd = open(pPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    FileIssue *pHandle = new (std::nothrow) FileIssue;
    if (pHandle == nullptr) {
        close(fd);
        return nullptr;
    }
    pHandle->iFd = fd;
    pHandle->llFileSize = st.st_size;
    pHandle->ulIndexOffset = 0;

    unsigned char signature[GAG_SIGNATURE_SIZE];
    if (GagReadAt(pHandle, 0, signature, sizeof signature) == 0 &&
        (memcmp(signature, "WCX", GAG_SIGNATURE_SIZE) == 0 || memcmp(signature, "LAH", GAG_SIGNATURE_SIZE) == 0)) {
        if (GagReadHeader(pHandle, pPath, signature) != 0) {
            printf("Bad text library header: %s\n", pPath);
            CloseFileIssueSearchID(pHandle);
            return nullptr;
        }
    }
    // Otherwise the library has no header: its index is at offset 0.
    return pHandle;
}

void CloseFileIssueSearchID(FileIssue *pHandle)
{
    if (pHandle == nullptr)
        return;
    if (pHandle->iFd >= 0)
        close(pHandle->iFd);
    delete pHandle;
}

FileIssue *SearchIdOpenFile(const char *pPath)
{
    return OpenFileIssueSearchID(pPath);
}

void SearchIdCloseFile(FileIssue *pHandle)
{
    CloseFileIssueSearchID(pHandle);
}

// The key is passed through EncryptNumber first, so it is compared with the index entries as they
// are stored; the entries must be sorted in memcmp order.  Returns 0 for a null ID or handle, or
// when the ID is absent.
int IdSearch(const unsigned char *pID, char *pBuffer, int iSize, FileIssue *pHandle)
{
    if (pID == nullptr || pHandle == nullptr || pHandle->iFd < 0)
        return 0;
    iSize = std::min(iSize, s_iMaxSize);

    GagIndex index;
    if (GagReadIndexHeader(pHandle, &index) != 0) {
        printf("Bad text library index!\n");
        return SEARCHID_FILE_ERROR;
    }
    const int L = index.iIdLength;
    // IDs are 4 bytes: a longer stored ID cannot be compared with them.
    if (L == 0 || L > GAG_ID_SIZE) {
        printf("Wrong ID length!\n");
        return SEARCHID_FILE_ERROR;
    }

    unsigned char *pKey = static_cast<unsigned char *>(malloc(static_cast<size_t>(L)));
    if (pKey == nullptr) {
        printf("No enough mem for pIDBuffer to allocate!\n");
        return SEARCHID_NO_MEMORY;
    }
    unsigned char *pEntry = static_cast<unsigned char *>(malloc(static_cast<size_t>(L)));
    if (pEntry == nullptr) {
        free(pKey);
        printf("No enough mem for pIDBuffer to allocate!\n");
        return SEARCHID_NO_MEMORY;
    }
    memcpy(pKey, pID, static_cast<size_t>(L));
    EncryptNumber(pKey, L, pHandle);

    int iResult = 0;
    bool bFound = false;
    uint32_t lo = 0, hi = index.ulCount, mid = 0;
    while (lo < hi) {
        // Sum in 64 bits so lo + hi cannot wrap for counts near 2^32.
        mid = static_cast<uint32_t>((static_cast<uint64_t>(lo) + hi) / 2);
        if (GagReadEntryId(pHandle, index, mid, pEntry) != 0) {
            printf("Error in reading file to pIDBuffer!\n");
            iResult = SEARCHID_FILE_ERROR;
            break;
        }
        const int cmp = memcmp(pKey, pEntry, static_cast<size_t>(L));
        if (cmp == 0) {
            bFound = true;
            break;
        }
        if (cmp > 0) {
            // lo only moves to mid, not past it, so a key above every entry of a two-entry range
            // ends here: lo 3, hi 4 gives mid 3, which equals lo, and the search stops with
            // nothing found.
            if (lo == mid)
                break;
            lo = mid;
        } else {
            if (hi == mid)
                break;
            hi = mid;
        }
    }
    free(pEntry);
    free(pKey);
    // iResult is still 0 when nothing was found, or -17 after a read error.
    if (!bFound)
        return iResult;

    uint32_t *pLinePos = static_cast<uint32_t *>(malloc(sizeof(uint32_t)));
    if (pLinePos == nullptr) {
        printf("No enough mem for pLinePos to allocate!\n");
        return SEARCHID_NO_MEMORY;
    }
    // mid is the index of the matching entry, so its record offset is read.
    if (GagReadEntryOffset(pHandle, index, mid, pLinePos) != 0) {
        printf("Error in reading file to pIDBuffer!\n");
        free(pLinePos);
        return SEARCHID_FILE_ERROR;
    }
    const uint32_t ulRecord = *pLinePos;
    free(pLinePos);
    // Offset 0 is rejected as a record position.
    if (ulRecord < 1) {
        printf("WARNING:wrong string length!\n");
        return SEARCHID_FILE_ERROR;
    }
    // On success the byte count of the record, at most iSize.
    iResult = GagReadRecord(pHandle, ulRecord, reinterpret_cast<unsigned char *>(pBuffer), iSize);
    if (iResult < 0) {
        printf("Bad text record!\n");
        return SEARCHID_FILE_ERROR;
    }
    return iResult;
}

// Opens and closes the library on each call; a library that cannot be opened gives 0, like a
// missing ID.
int FromIdGetBinaryString(const unsigned char *pID, char *pBuffer, int iSize, const char *pPath)
{
    FileIssue *pHandle = SearchIdOpenFile(pPath);
    if (pHandle == nullptr)
        return 0;
    int iResult = IdSearch(pID, pBuffer, iSize, pHandle);
    SearchIdCloseFile(pHandle);
    return iResult;
}

// Linear scan.  A fixed entry of length 0 matches and returns 0, the same result as an ID that is
// not cached, so GetTextFromTextLib then asks the library.
int SearchIdFromBuffer(const unsigned char *pID, char *pBuffer, int iSize)
{
    SearchIdBuffer &cache = s_SearchIdBuffer;
    if (pID == nullptr || pBuffer == nullptr)
        return 0;
    const size_t F = cache.usFixCount;
    for (size_t i = 0; i < cache.slots.size(); i++) {
        SearchIdEntry *pEntry = cache.slots[i].get();
        if (pEntry == nullptr) {
            // Recent entries are packed from slot F onward, so nothing can follow the first empty
            // slot there.
            if (i + 1 >= F)  // at or after slot F - 1
                break;
            continue;
        }
        if (memcmp(pEntry->aucId, pID, cache.usIdLength) != 0)
            continue;
        // A negative iSize copies nothing.
        const int iCount = std::max(0, std::min(iSize, static_cast<int>(pEntry->usLength)));
        if (iCount > 0)
            memcpy(pBuffer, pEntry->text.data(), static_cast<size_t>(iCount));
        // Fixed slots never move.  Example with F 2 and a hit at slot 5: slots 2 to 4 move to 3 to
        // 5, and the hit moves to slot 2.
        if (i > F)  // a recent entry becomes the most recent
            std::rotate(cache.slots.begin() + static_cast<long>(F), cache.slots.begin() + static_cast<long>(i),
                        cache.slots.begin() + static_cast<long>(i) + 1);
        return iCount;
    }
    return 0;
}

// Does not look for an existing entry of the same ID.
int AddIdToBuffer(const unsigned char *pID, const char *pText, int iLength)
{
    SearchIdBuffer &cache = s_SearchIdBuffer;
    if (pID == nullptr || pText == nullptr || iLength < 1 || iLength > 0xFFFF)
        return -1;
    try {
        if (cache.slots.empty()) {
            cache.usCacheSize = SEARCHID_CACHE_SIZE;
            cache.slots.resize(cache.usFixCount + cache.usCacheSize);
        }
        // Built before any slot changes, so a failed allocation leaves the cache as it was.
        auto entry = MakeEntry(pID, pText, iLength);
        const long F = cache.usFixCount;
        cache.slots.back().reset();  // the least recently used goes
        // With F 0 and 30 slots: slot 29 has just been emptied, slots 0 to 28 move to 1 to 29, and
        // slot 0 takes the new entry.
        std::move_backward(cache.slots.begin() + F, cache.slots.end() - 1, cache.slots.end());
        cache.slots[static_cast<size_t>(F)] = std::move(entry);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

// All IDs are taken from the argument list before the library is opened.  The new slot vector is
// built apart and swapped in only when complete, so on failure the cache is unchanged.  The old
// fixed entries are dropped.
int SetFixTextIdBuffer(int n, ...)
{
    SearchIdBuffer &cache = s_SearchIdBuffer;
    if (n < 1 || n > s_iMaxFixed)
        return 0;
    std::vector<unsigned int> ids;
    va_list args;
    va_start(args, n);
    for (int i = 0; i < n; i++)
        ids.push_back(va_arg(args, unsigned int));
    va_end(args);

    FileIssue *pHandle = SearchIdOpenFile(FileName[FN_TEXT]);
    if (pHandle == nullptr)
        return 0;
    try {
        std::vector<std::unique_ptr<SearchIdEntry>> slots;
        slots.reserve(static_cast<size_t>(n) + SEARCHID_CACHE_SIZE);
        std::vector<char> text(SEARCHID_FIX_BUFFER);
        for (unsigned int uiID : ids) {
            unsigned char id[GAG_ID_SIZE];
            SearchIdMakeId(uiID, id);
            std::fill(text.begin(), text.end(), 0);
            // IDs missing from the library, or failing reads, become fixed entries of length 0.
            int iLength = IdSearch(id, text.data(), SEARCHID_FIX_BUFFER, pHandle);
            slots.push_back(MakeEntry(id, text.data(), std::max(iLength, 0)));
        }
        // Keep the recently used slots behind the new fixed ones.
        const size_t oldFix = cache.usFixCount;
        // With no cache yet, 30 empty recent slots are added behind the fixed ones.  Otherwise the
        // old recent slots keep their number and order.
        if (cache.slots.empty())
            slots.resize(static_cast<size_t>(n) + SEARCHID_CACHE_SIZE);
        else
            for (size_t i = oldFix; i < cache.slots.size(); i++)
                slots.push_back(std::move(cache.slots[i]));
        cache.slots = std::move(slots);
        cache.usFixCount = static_cast<unsigned short>(n);
        cache.usCacheSize = SEARCHID_CACHE_SIZE;
    } catch (const std::bad_alloc &) {
        SearchIdCloseFile(pHandle);
        return 0;
    }
    SearchIdCloseFile(pHandle);
    return n;
}

// Afterwards AddIdToBuffer recreates the recent slots, with no fixed ones.
void DelIdBuffer(void)
{
    s_SearchIdBuffer.slots.clear();
    s_SearchIdBuffer.slots.shrink_to_fit();
    s_SearchIdBuffer.usFixCount = 0;
    s_SearchIdBuffer.usCacheSize = 0;
}

// Cache first, then the library.  Negative library results are returned unchanged and are not
// cached.
int GetTextFromTextLib(unsigned int uiID, char *pBuffer, int iSize)
{
    if (pBuffer == nullptr || iSize <= 0)
        return 0;
    unsigned char id[GAG_ID_SIZE];
    SearchIdMakeId(uiID, id);
    int iLength = SearchIdFromBuffer(id, pBuffer, iSize);
    if (iLength > 0)
        return iLength;
    iLength = FromIdGetBinaryString(id, pBuffer, iSize, FileName[FN_TEXT]);
    // A text that fills the whole buffer may have been cut: it is not
    // cached, so a later caller with a larger buffer gets all of it.
    if (iLength > 0 && iLength < iSize)
        AddIdToBuffer(id, pBuffer, iLength);
    return iLength;
}
