// Fuzz target: the text-library writer and reader together.  The input
// describes a library: byte 0 picks the layout (plain, "WCX", "LAH"), the
// next 12 bytes are the nonce, then entries follow as a 4-byte ID, a 1-byte
// length and that many text bytes (texts are made longer by repeating them
// when the length byte's top bit is set).  Every entry written must be found
// with its exact text; IDs that were not written must not be found.
#include "resources/GagFormat.h"
#include "resources/SearchID.h"
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unistd.h>
#include <vector>

using fuzz::GetBE32;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 + GAG_NONCE_SIZE)
        return 0;
    static const char *const signatures[] = {"", "WCX", "LAH"};
    GagWriteOptions options;
    options.szSignature = signatures[data[0] % 3];
    options.bRandomNonce = false;
    memcpy(options.aucNonce, data + 1, GAG_NONCE_SIZE);

    std::vector<GagEntry> entries;
    std::map<uint32_t, size_t> byId;  // first entry of each ID
    bool bDuplicate = false;
    size_t at = 1 + GAG_NONCE_SIZE;
    while (at + 5 <= size && entries.size() < 512) {
        GagEntry entry;
        entry.ulId = GetBE32(data + at);
        const size_t len = std::min<size_t>(data[at + 4] & 0x7F, size - at - 5);
        const size_t repeat = (data[at + 4] & 0x80) ? 600 : 1;  // up to 76,200 bytes
        for (size_t r = 0; r < repeat; r++)
            entry.text.insert(entry.text.end(), data + at + 5, data + at + 5 + len);
        at += 5 + len;
        if (byId.count(entry.ulId) != 0)
            bDuplicate = true;
        else
            byId[entry.ulId] = entries.size();
        entries.push_back(std::move(entry));
    }

    std::vector<unsigned char> library;
    std::string error;
    const bool bTooLong = std::any_of(entries.begin(), entries.end(),
                                      [](const GagEntry &e) { return e.text.size() > GAG_MAX_TEXT; });
    const bool bBuilt = GagBuildLibrary(entries, options, library, error);
    // The writer refuses duplicate IDs and texts too long, and only those.
    FUZZ_CHECK(bBuilt == (!bDuplicate && !bTooLong));
    FUZZ_CHECK(bBuilt || !error.empty());
    if (!bBuilt)
        return 0;

    const std::string path = fuzz::WriteScratchFile(library.data(), library.size(), ".GAG");
    for (int pass = 0; pass < (options.szSignature == "LAH" ? 2 : 1); pass++) {
        // A second pass over an "LAH" library takes its header from memory.
        FileIssue *pHandle = SearchIdOpenFile(path.c_str());
        FUZZ_CHECK(pHandle != nullptr);
        std::vector<char> buffer(32767 + 1);
        for (const GagEntry &entry : entries) {
            unsigned char id[GAG_ID_SIZE];
            SearchIdMakeId(entry.ulId, id);
            const int r = IdSearch(id, buffer.data(), 32767, pHandle);
            const size_t want = std::min<size_t>(entry.text.size(), 32767);
            FUZZ_CHECK(r == static_cast<int>(want));
            FUZZ_CHECK(want == 0 || memcmp(buffer.data(), entry.text.data(), want) == 0);
            // Neighbouring IDs that were not written are not found.
            for (uint32_t ulOther : {entry.ulId + 1, entry.ulId - 1, ~entry.ulId}) {
                if (byId.count(ulOther) != 0)
                    continue;
                SearchIdMakeId(ulOther, id);
                FUZZ_CHECK(IdSearch(id, buffer.data(), 32767, pHandle) == 0);
            }
        }
        std::vector<GagEntry> read;
        FUZZ_CHECK(GagReadAllEntries(pHandle, read) == 0);
        FUZZ_CHECK(read.size() == entries.size());
        for (const GagEntry &entry : read) {
            auto it = byId.find(entry.ulId);
            FUZZ_CHECK(it != byId.end() && entries[it->second].text == entry.text);
        }
        SearchIdCloseFile(pHandle);
    }
    unlink(path.c_str());
    return 0;
}
