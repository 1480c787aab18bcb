// Fuzz target: the text-library reader on arbitrary files.  The input is the
// whole library file.  It is opened and searched for fixed IDs, for IDs
// taken from the input and for the IDs its index holds, through a handle,
// through the open-search-close call and through the cache; single fields
// are deciphered; the whole index is read.  Besides the sanitizers, checks
// stop the run when a result breaks the lookup's promises.
#include "resources/GagFormat.h"
#include "resources/Language.h"
#include "resources/SearchID.h"
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <vector>

using fuzz::GetBE32;

namespace {

// IdSearch with a buffer of exactly iSize bytes (so a write past it is
// caught); the text found goes to *pText.
int Search(FileIssue *pHandle, uint32_t ulId, int iSize, std::vector<char> *pText = nullptr)
{
    unsigned char id[GAG_ID_SIZE];
    SearchIdMakeId(ulId, id);
    std::vector<char> buffer(static_cast<size_t>(std::max(iSize, 1)));
    const int r = IdSearch(id, buffer.data(), iSize, pHandle);
    FUZZ_CHECK(r == SEARCHID_FILE_ERROR || r == SEARCHID_NO_MEMORY || (r >= 0 && r <= std::max(iSize, 0)));
    if (pText != nullptr)
        pText->assign(buffer.begin(), buffer.begin() + std::max(r, 0));
    return r;
}

// The plain IDs of a few index entries (first, middle, last), so that
// mutated libraries still reach their records.
std::vector<uint32_t> IndexIds(FileIssue *pHandle)
{
    std::vector<uint32_t> ids;
    GagIndex index;
    if (GagReadIndexHeader(pHandle, &index) != 0 || index.iIdLength != GAG_ID_SIZE || index.ulCount == 0)
        return ids;
    for (uint32_t k : {0u, index.ulCount / 2, index.ulCount - 1}) {
        unsigned char stored[GAG_ID_SIZE];
        if (GagReadEntryId(pHandle, index, k, stored) != 0)
            continue;
        DecryptNumber(stored, GAG_ID_SIZE, pHandle);
        ids.push_back(GetBE32(stored));
    }
    return ids;
}

// When the index is in strictly ascending order of stored IDs and every
// entry reads, the binary search must find every entry with its text.
void CheckEveryEntryFound(FileIssue *pHandle)
{
    std::vector<GagEntry> entries;
    if (GagReadAllEntries(pHandle, entries) != 0)
        return;
    for (size_t k = 1; k < entries.size(); k++) {
        unsigned char a[GAG_ID_SIZE], b[GAG_ID_SIZE];
        SearchIdMakeId(entries[k - 1].ulId, a);
        SearchIdMakeId(entries[k].ulId, b);
        EncryptNumber(a, GAG_ID_SIZE, pHandle);
        EncryptNumber(b, GAG_ID_SIZE, pHandle);
        if (memcmp(a, b, GAG_ID_SIZE) >= 0)
            return;  // out of order: lookups may rightly miss
    }
    const size_t limit = std::min<size_t>(entries.size(), 64);
    for (size_t k = 0; k < limit; k++) {
        const GagEntry &entry = entries[k];
        const int iWant = static_cast<int>(std::min<size_t>(entry.text.size(), 32767));
        std::vector<char> text;
        const int r = Search(pHandle, entry.ulId, std::max(iWant, 1), &text);
        FUZZ_CHECK(r == iWant);
        FUZZ_CHECK(iWant == 0 || memcmp(text.data(), entry.text.data(), static_cast<size_t>(iWant)) == 0);
    }
}

// Deciphering is its own inverse, for every kind, length and place; invalid
// kinds and lengths leave the bytes alone.
void CheckFields(FileIssue *pHandle, const uint8_t *data, size_t size)
{
    if (size < 4)
        return;
    const long long llAt = GetBE32(data) % (static_cast<uint32_t>(size) + 8);
    const size_t len = std::min<size_t>(size, 64);
    std::vector<unsigned char> field(len);
    if (GagReadAt(pHandle, llAt, field.data(), len) != 0)
        return;
    for (int iKind : {-1, int(GAG_FIELD_LENGTH), int(GAG_FIELD_OFFSET), int(GAG_FIELD_TEXT), int(GAG_FIELD_KINDS), 200}) {
        for (int iLength : {-5, 0, 1, static_cast<int>(len)}) {
            std::vector<unsigned char> bytes = field;
            GagDecrypt(bytes.data(), iLength, iKind, pHandle);
            if (iLength <= 0 || iKind < 0 || iKind >= GAG_FIELD_KINDS)
                FUZZ_CHECK(bytes == field);
            GagDecrypt(bytes.data(), iLength, iKind, pHandle);
            FUZZ_CHECK(bytes == field);
        }
    }
    // The ID permutation is undone by its inverse, for every length.
    for (int iLength = 0; iLength <= GAG_ID_SIZE + 1; iLength++) {
        unsigned char id[GAG_ID_SIZE + 1];
        memcpy(id, field.data(), std::min(sizeof id, len));
        unsigned char copy[sizeof id];
        memcpy(copy, id, sizeof id);
        EncryptNumber(id, iLength, pHandle);
        DecryptNumber(id, iLength, pHandle);
        FUZZ_CHECK(memcmp(id, copy, std::min(sizeof id, len)) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = fuzz::WriteScratchFile(data, size, ".GAG");
    std::vector<uint32_t> ids = {0x00000000u, 0xFFFFFFFFu, 0x00000001u};
    if (size >= 4)
        ids.push_back(GetBE32(data + size - 4));

    FileIssue *pHandle = SearchIdOpenFile(path.c_str());
    if (pHandle != nullptr) {
        const std::vector<uint32_t> fromIndex = IndexIds(pHandle);
        ids.insert(ids.end(), fromIndex.begin(), fromIndex.end());
        for (uint32_t ulId : ids)
            for (int iSize : {-1, 0, 1, 7, 40000})
                Search(pHandle, ulId, iSize);
        CheckEveryEntryFound(pHandle);
        CheckFields(pHandle, data, size);
        SearchIdCloseFile(pHandle);
    }

    // Open, search and close; the same through the general text library
    // and its cache, whose answer must not change on the second asking.
    snprintf(FileName[FN_TEXT], FILENAME_SIZE, "%s", path.c_str());
    for (uint32_t ulId : ids) {
        unsigned char id[GAG_ID_SIZE];
        SearchIdMakeId(ulId, id);
        char buffer[64];
        const int r = FromIdGetBinaryString(id, buffer, sizeof buffer, path.c_str());
        FUZZ_CHECK(r <= static_cast<int>(sizeof buffer));
        char first[64], second[64];
        const int a = GetTextFromTextLib(ulId, first, sizeof first);
        const int b = GetTextFromTextLib(ulId, second, sizeof second);
        FUZZ_CHECK(a == r && (a <= 0 || b == a));
        FUZZ_CHECK(a <= 0 || memcmp(first, second, static_cast<size_t>(a)) == 0);
    }
    SetFixTextIdBuffer(2, ids[0], ids.back());
    DelIdBuffer();
    FileName[FN_TEXT][0] = '\0';
    unlink(path.c_str());
    return 0;
}
