// The text-library file format: header, deciphering, checked reads, writer.
// See docs/text-library-format.md for the byte layout and the cipher.
#include "resources/GagFormat.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Product key of the libraries.  It is compiled into every reader, so the
// cipher only keeps the data files from being read or edited casually.
const unsigned char s_aucProductKey[32] = {
    0xc2, 0x3a, 0xf4, 0x3b, 0x51, 0xbc, 0x8b, 0x17, 0xdd, 0xdd, 0x9f, 0x98, 0x1f, 0xa6, 0x8d, 0x46,
    0xff, 0x3b, 0x13, 0x08, 0x5d, 0xfc, 0xee, 0x55, 0xbf, 0xc1, 0x10, 0xa0, 0xe1, 0x01, 0xd1, 0x6d,
};
// The eight characters fill the crypto_kdf context exactly, plus the terminator. GagMakeState
// derives one stream key per field kind under this context, with subkey ids kind + 1.
const char s_szKdfContext[crypto_kdf_CONTEXTBYTES + 1] = "GAGFIELD";
// Even rounds change the right half and odd rounds the left, so with four rounds each half is
// changed twice.
const int s_iIdRounds = 4;

// GagReadAt calls this with the offset and length of every read that passes its range checks,
// before reading; null means no call.
GagReadHook s_ReadHook = nullptr;

// The values of the last library opened with signature "LAH".
struct LahMemory {
    // Stays false until a LAH header has been read successfully; SameFile never matches before
    // that.
    bool bValid = false;
    std::string szPath;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {};
    GagState state;
    unsigned long ulIndexOffset = 0;
};
// Lets GagReadHeader skip the header read and the key derivation when the same LAH file is opened
// again unchanged.
LahMemory s_LastLah;

// Reads four bytes as a big-endian number; for example, bytes 00 00 01 02 give 258.
uint32_t GetBE32(const unsigned char *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Inverse of GetBE32: the most significant byte goes first.
void PutBE32(unsigned char *p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Writes only the low 16 bits of v, high byte first.
void PutBE16(unsigned char *p, unsigned v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

// Round function of the ID permutation: keyed SipHash of round, length and
// the half, truncated to outLen (at most 8) bytes.
void IdRound(const GagState &state, int iRound, int iLength, const unsigned char *pIn, size_t inLen,
             unsigned char *pOut, size_t outLen)
{
    // Holds the round, the length and at most GAG_ID_SIZE bytes of a half. Adding round and length
    // to the hash input makes equal halves hash differently in different rounds and at different
    // ID lengths.
    unsigned char in[2 + GAG_ID_SIZE];
    in[0] = static_cast<unsigned char>(iRound);
    in[1] = static_cast<unsigned char>(iLength);
    if (inLen > 0)
        memcpy(in + 2, pIn, inLen);
    unsigned char hash[crypto_shorthash_BYTES];
    crypto_shorthash(hash, in, 2 + inLen, state.aucIdKey);
    // crypto_shorthash yields crypto_shorthash_BYTES bytes, and no more than that is copied.
    memcpy(pOut, hash, std::min(outLen, sizeof hash));
}

// Path, device, inode, size and nanosecond modification time must all match the remembered values.
// Replacing or rewriting the file changes at least one of them in most cases, which forces a fresh
// header read.
bool SameFile(const LahMemory &memory, const char *pPath, const struct stat &st)
{
    return memory.bValid && memory.szPath == pPath && memory.dev == st.st_dev && memory.ino == st.st_ino &&
           memory.size == st.st_size && memory.mtime.tv_sec == st.st_mtim.tv_sec &&
           memory.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

} // namespace

bool GagInit(void)
{
    // The outcome of the first sodium_init call is kept. A failure is never retried, so every
    // later call returns false.
    static int s_iSodium = 0;  // 0 untried, 1 ready, -1 unusable
    if (s_iSodium == 0)
        s_iSodium = sodium_init() < 0 ? -1 : 1;
    return s_iSodium > 0;
}

// Only GAG_PRODUCT_KEY_ID is accepted. The stream keys come from the product key alone, so they
// are the same in every library; the nonce enters only the ID key and the ChaCha20 nonce.
bool GagMakeState(GagState *pState, unsigned char ucKeyId, const unsigned char *pNonce)
{
    if (pState == nullptr || pNonce == nullptr || ucKeyId != GAG_PRODUCT_KEY_ID || !GagInit())
        return false;
    pState->bEnciphered = true;
    pState->ucKeyId = ucKeyId;
    memcpy(pState->aucNonce, pNonce, GAG_NONCE_SIZE);
    for (int kind = 0; kind < GAG_FIELD_KINDS; kind++)
        crypto_kdf_derive_from_key(pState->aucStreamKey[kind], sizeof pState->aucStreamKey[kind],
                                   static_cast<uint64_t>(kind + 1), s_szKdfContext, s_aucProductKey);
    // The ID key depends on the nonce, so each library orders its index
    // differently.
    crypto_generichash(pState->aucIdKey, sizeof pState->aucIdKey, pNonce, GAG_NONCE_SIZE, s_aucProductKey,
                       sizeof s_aucProductKey);
    return true;
}

void GagSetReadHook(GagReadHook hook)
{
    s_ReadHook = hook;
}

int GagReadAt(FileIssue *pHandle, long long llOffset, void *pBuffer, size_t len)
{
    // Rejects a negative offset, an offset past llFileSize, or fewer than len bytes between the
    // offset and llFileSize. The size checked is the one stored in the handle.
    if (pHandle == nullptr || pHandle->iFd < 0 || llOffset < 0 || llOffset > pHandle->llFileSize ||
        static_cast<unsigned long long>(pHandle->llFileSize - llOffset) < len)
        return -17;
    if (s_ReadHook != nullptr)
        s_ReadHook(llOffset, len);
    // GagDecrypt takes the keystream position from this value. A field must therefore be
    // deciphered before the next read, and from its first byte.
    pHandle->llFieldOffset = llOffset;
    unsigned char *p = static_cast<unsigned char *>(pBuffer);
    size_t done = 0;
    // pread may return fewer bytes than asked, so the loop continues until len bytes are in. EINTR
    // retries the read; an error or an early end of file gives -17 and leaves the buffer partly
    // filled.
    while (done < len) {
        ssize_t n = pread(pHandle->iFd, p + done, len - done, static_cast<off_t>(llOffset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -17;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// The operation is an XOR with the keystream, so the same call both enciphers and deciphers.
// Writer and reader must use the same kind and the same file offset for each field.
void GagCryptAt(const GagState &state, int iKind, long long llOffset, unsigned char *pBytes, size_t len)
{
    if (!state.bEnciphered || pBytes == nullptr || len == 0 || iKind < 0 || iKind >= GAG_FIELD_KINDS ||
        llOffset < 0)
        return;
    // The keystream of the field is the stretch of the kind's ChaCha20
    // stream that starts at the field's file offset.
    const unsigned long long block = static_cast<unsigned long long>(llOffset) / 64;
    const size_t skip = static_cast<size_t>(llOffset % 64);
    // Zero-filled so that XOR-ing the stream into it leaves the raw keystream.
    std::vector<unsigned char> keystream(skip + len, 0);
    crypto_stream_chacha20_ietf_xor_ic(keystream.data(), keystream.data(), keystream.size(), state.aucNonce,
                                       static_cast<uint32_t>(block), state.aucStreamKey[iKind]);
    for (size_t i = 0; i < len; i++)
        pBytes[i] ^= keystream[skip + i];
}

// Deciphers a field that starts at the offset of the last GagReadAt on this handle.
void GagDecrypt(unsigned char *pBytes, int iLength, int iKind, FileIssue *pHandle)
{
    if (pHandle == nullptr || iLength <= 0)
        return;
    GagCryptAt(pHandle->state, iKind, pHandle->llFieldOffset, pBytes, static_cast<size_t>(iLength));
}

// A keyed bijection on IDs of 1 to GAG_ID_SIZE bytes. The inverse runs the same rounds in reverse
// order, and each round undoes itself because it is an XOR.
void GagPermuteId(const GagState &state, unsigned char *pId, int iLength, bool bInverse)
{
    if (!state.bEnciphered || pId == nullptr || iLength < 1 || iLength > GAG_ID_SIZE)
        return;
    // One byte cannot be split into halves, so it is XOR-ed with a mask hashed from round 0 and
    // length 1.
    if (iLength == 1) {
        unsigned char mask;
        IdRound(state, 0, 1, nullptr, 0, &mask, 1);
        pId[0] ^= mask;
        return;
    }
    // Feistel network on the two halves: every round adds to one half a
    // keyed function of the other, so each round, and the whole, is
    // invertible whatever the round function.
    const size_t leftLen = static_cast<size_t>(iLength) / 2;
    const size_t rightLen = static_cast<size_t>(iLength) - leftLen;
    unsigned char *left = pId;
    unsigned char *right = pId + leftLen;
    for (int step = 0; step < s_iIdRounds; step++) {
        // The inverse runs rounds 3, 2, 1, 0.
        const int round = bInverse ? s_iIdRounds - 1 - step : step;
        unsigned char f[GAG_ID_SIZE];
        if (round % 2 == 0) {
            IdRound(state, round, iLength, left, leftLen, f, rightLen);
            for (size_t i = 0; i < rightLen; i++)
                right[i] ^= f[i];
        } else {
            IdRound(state, round, iLength, right, rightLen, f, leftLen);
            for (size_t i = 0; i < leftLen; i++)
                left[i] ^= f[i];
        }
    }
}

// With a null handle the ID stays as it is.
void EncryptNumber(unsigned char *pId, int iLength, FileIssue *pHandle)
{
    if (pHandle != nullptr)
        GagPermuteId(pHandle->state, pId, iLength, false);
}

void DecryptNumber(unsigned char *pId, int iLength, FileIssue *pHandle)
{
    if (pHandle != nullptr)
        GagPermuteId(pHandle->state, pId, iLength, true);
}

// The signature has already been read by the caller. The header follows it at offset
// GAG_SIGNATURE_SIZE, and only LAH files go through the cache.
int GagReadHeader(FileIssue *pHandle, const char *pPath, const unsigned char *pSignature)
{
    if (pHandle == nullptr || pPath == nullptr || pSignature == nullptr)
        return -17;
    const bool bLah = memcmp(pSignature, "LAH", GAG_SIGNATURE_SIZE) == 0;
    struct stat st;
    if (fstat(pHandle->iFd, &st) != 0)
        return -17;
    // A cache hit copies state and index offset without reading. llFieldOffset is not updated
    // here.
    if (bLah && SameFile(s_LastLah, pPath, st)) {
        pHandle->state = s_LastLah.state;
        pHandle->ulIndexOffset = s_LastLah.ulIndexOffset;
        return 0;
    }

    unsigned char header[GAG_HEADER_SIZE];
    if (GagReadAt(pHandle, GAG_SIGNATURE_SIZE, header, sizeof header) != 0) {
        printf("Text library header incomplete!\n");
        return -17;
    }
    // Header layout: version byte, key id, nonce, then the 4-byte index offset.
    if (header[0] != GAG_FORMAT_VERSION) {
        printf("Unknown text library version %u!\n", header[0]);
        return -17;
    }
    GagState state;
    if (!GagMakeState(&state, header[1], header + 2)) {
        printf("Unknown text library key %u!\n", header[1]);
        return -17;
    }
    unsigned char *pIndexOffset = header + 2 + GAG_NONCE_SIZE;
    // The index offset is enciphered with the offset stream at its own file position, which is the
    // same position GagBuildLibrary uses.
    GagCryptAt(state, GAG_FIELD_OFFSET, GAG_SIGNATURE_SIZE + 2 + GAG_NONCE_SIZE, pIndexOffset, 4);
    pHandle->state = state;
    pHandle->ulIndexOffset = GetBE32(pIndexOffset);

    // The cache is refreshed only after the whole header has been accepted.
    if (bLah) {
        s_LastLah.bValid = true;
        s_LastLah.szPath = pPath;
        s_LastLah.dev = st.st_dev;
        s_LastLah.ino = st.st_ino;
        s_LastLah.size = st.st_size;
        s_LastLah.mtime = st.st_mtim;
        s_LastLah.state = pHandle->state;
        s_LastLah.ulIndexOffset = pHandle->ulIndexOffset;
    }
    return 0;
}

int GagReadIndexHeader(FileIssue *pHandle, GagIndex *pIndex)
{
    if (pHandle == nullptr || pIndex == nullptr)
        return -17;
    unsigned char header[GAG_INDEX_HEADER_SIZE];
    const long long llIndex = static_cast<long long>(pHandle->ulIndexOffset);
    if (GagReadAt(pHandle, llIndex, header, sizeof header) != 0)
        return -17;
    // The whole index header, count and ID length alike, is deciphered with the length stream.
    GagDecrypt(header, sizeof header, GAG_FIELD_LENGTH, pHandle);
    pIndex->ulCount = GetBE32(header);
    pIndex->iIdLength = header[4];
    pIndex->llEntries = llIndex + GAG_INDEX_HEADER_SIZE;
    // Every announced entry must lie inside the file.
    const unsigned long long entrySize = static_cast<unsigned long long>(pIndex->iIdLength) + 4;
    // The successful read above puts llEntries at or before llFileSize, so room is not negative.
    const unsigned long long room = static_cast<unsigned long long>(pHandle->llFileSize - pIndex->llEntries);
    // Dividing instead of multiplying cannot overflow. For example, an ID length of 4 and 100
    // bytes of room allow at most 12 entries.
    if (pIndex->ulCount > room / entrySize)
        return -17;
    return 0;
}

// Returns the ID in its permuted, stored form, which DecryptNumber turns back into the plain ID.
int GagReadEntryId(FileIssue *pHandle, const GagIndex &index, uint32_t k, unsigned char *pStoredId)
{
    if (k >= index.ulCount || index.iIdLength < 1)
        return -17;
    // Entry k starts at llEntries + k * (ID length + 4).
    const long long llEntry = index.llEntries + static_cast<long long>(k) * (index.iIdLength + 4);
    return GagReadAt(pHandle, llEntry, pStoredId, static_cast<size_t>(index.iIdLength));
}

int GagReadEntryOffset(FileIssue *pHandle, const GagIndex &index, uint32_t k, uint32_t *pOffset)
{
    if (k >= index.ulCount || index.iIdLength < 1 || pOffset == nullptr)
        return -17;
    const long long llEntry = index.llEntries + static_cast<long long>(k) * (index.iIdLength + 4);
    unsigned char bytes[4];
    if (GagReadAt(pHandle, llEntry + index.iIdLength, bytes, sizeof bytes) != 0)
        return -17;
    // The offset follows the ID and is deciphered with the offset stream at its own position.
    GagDecrypt(bytes, sizeof bytes, GAG_FIELD_OFFSET, pHandle);
    *pOffset = GetBE32(bytes);
    return 0;
}

// A record is a 2-byte big-endian length that counts the two length bytes, followed by the text.
// Returns the number of bytes copied, without a terminator.
int GagReadRecord(FileIssue *pHandle, long long llOffset, unsigned char *pBuffer, int iSize, int *pFullLength)
{
    unsigned char lengthBytes[2];
    // Offset 0 is refused.
    if (llOffset < 1 || GagReadAt(pHandle, llOffset, lengthBytes, sizeof lengthBytes) != 0)
        return -17;
    GagDecrypt(lengthBytes, sizeof lengthBytes, GAG_FIELD_LENGTH, pHandle);
    const int iRecordLength = (lengthBytes[0] << 8) | lengthBytes[1];
    // For example, length 7 gives 5 bytes of text, and the record must lie inside the file.
    if (iRecordLength < 2 || pHandle->llFileSize - llOffset < iRecordLength)
        return -17;
    const int iTextLength = iRecordLength - 2;
    if (pFullLength != nullptr)
        *pFullLength = iTextLength;
    // A null buffer or a zero size only reports the text length and returns 0. A shorter buffer
    // gets the text truncated, which still deciphers correctly because the keystream starts at the
    // same offset.
    const int iCount = (pBuffer == nullptr || iSize <= 0) ? 0 : std::min(iTextLength, iSize);
    if (iCount == 0)
        return 0;
    if (GagReadAt(pHandle, llOffset + 2, pBuffer, static_cast<size_t>(iCount)) != 0)
        return -17;
    GagDecrypt(pBuffer, iCount, GAG_FIELD_TEXT, pHandle);
    return iCount;
}

// Entries come back in index order, which is ascending stored ID, not ascending plain ID. A
// failure returns -17 with the entries read so far.
int GagReadAllEntries(FileIssue *pHandle, std::vector<GagEntry> &entries)
{
    entries.clear();
    GagIndex index;
    // Only indexes with IDs of GAG_ID_SIZE bytes are accepted.
    if (GagReadIndexHeader(pHandle, &index) != 0 || index.iIdLength != GAG_ID_SIZE)
        return -17;
    entries.reserve(index.ulCount);  // bounded by the file size
    for (uint32_t k = 0; k < index.ulCount; k++) {
        unsigned char id[GAG_ID_SIZE];
        uint32_t ulOffset = 0;
        if (GagReadEntryId(pHandle, index, k, id) != 0 || GagReadEntryOffset(pHandle, index, k, &ulOffset) != 0)
            return -17;
        int iFull = 0;
        // The first read only learns the text length, so the second can fill a text of exactly
        // that size.
        if (GagReadRecord(pHandle, ulOffset, nullptr, 0, &iFull) != 0)
            return -17;
        GagEntry entry;
        entry.text.resize(static_cast<size_t>(iFull));
        if (iFull > 0 && GagReadRecord(pHandle, ulOffset, entry.text.data(), iFull) != iFull)
            return -17;
        DecryptNumber(id, GAG_ID_SIZE, pHandle);
        entry.ulId = GetBE32(id);
        entries.push_back(std::move(entry));
    }
    return 0;
}

// An empty signature produces a library without a header, with the index at offset 0. Errors leave
// a message in error and return false.
bool GagBuildLibrary(const std::vector<GagEntry> &entries, const GagWriteOptions &options,
                     std::vector<unsigned char> &out, std::string &error)
{
    out.clear();
    const bool bHeader = !options.szSignature.empty();
    if (bHeader && options.szSignature != "WCX" && options.szSignature != "LAH") {
        error = "signature must be WCX or LAH";
        return false;
    }

    std::vector<uint32_t> ids;
    ids.reserve(entries.size());
    for (const GagEntry &entry : entries) {
        if (entry.text.size() > GAG_MAX_TEXT) {
            char message[96];
            snprintf(message, sizeof message, "text of ID %08X is %zu bytes, more than %d", entry.ulId,
                     entry.text.size(), GAG_MAX_TEXT);
            error = message;
            return false;
        }
        ids.push_back(entry.ulId);
    }
    // Sorting the plain IDs makes duplicates adjacent. Because the permutation is a bijection, the
    // stored IDs are then unique too.
    std::sort(ids.begin(), ids.end());
    auto dup = std::adjacent_find(ids.begin(), ids.end());
    if (dup != ids.end()) {
        char message[64];
        snprintf(message, sizeof message, "duplicate ID %08X", *dup);
        error = message;
        return false;
    }

    GagState state;
    if (bHeader) {
        unsigned char nonce[GAG_NONCE_SIZE];
        if (!GagInit()) {
            error = "libsodium cannot be initialised";
            return false;
        }
        // A fixed nonce from the options gives the same output bytes on every build.
        if (options.bRandomNonce)
            randombytes_buf(nonce, sizeof nonce);
        else
            memcpy(nonce, options.aucNonce, sizeof nonce);
        if (!GagMakeState(&state, GAG_PRODUCT_KEY_ID, nonce)) {
            error = "cannot derive the library keys";
            return false;
        }
    }

    // Layout: [signature, header] index header, entries, records.
    const unsigned long long ullIndex = bHeader ? GAG_HEADER_END : 0;
    const unsigned long long ullEntries = ullIndex + GAG_INDEX_HEADER_SIZE;
    const unsigned long long ullEntrySize = GAG_ID_SIZE + 4;
    unsigned long long ullTotal = ullEntries + entries.size() * ullEntrySize;
    std::vector<uint32_t> recordOffsets(entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        // Each record offset is taken before its record is added. Every total is checked against
        // 32 bits, so each offset stored fits into a uint32_t.
        recordOffsets[i] = static_cast<uint32_t>(ullTotal);
        ullTotal += 2 + entries[i].text.size();
        if (ullTotal > 0xFFFFFFFFull) {
            error = "library would be larger than 4 GiB";
            return false;
        }
    }

    // Index order: ascending stored IDs, compared as unsigned bytes (a
    // big-endian number compares the same way).
    std::vector<std::pair<uint32_t, size_t>> order;
    order.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        unsigned char stored[GAG_ID_SIZE];
        PutBE32(stored, entries[i].ulId);
        // Without a header, state stays default-constructed; GagPermuteId changes the ID only if
        // bEnciphered is set.
        GagPermuteId(state, stored, GAG_ID_SIZE, false);
        order.emplace_back(GetBE32(stored), i);
    }
    // The pairs sort by stored ID, which is unique, so the index order is fully determined.
    std::sort(order.begin(), order.end());

    // The buffer is zero-filled, so no byte is left undefined.
    out.assign(static_cast<size_t>(ullTotal), 0);
    if (bHeader) {
        memcpy(out.data(), options.szSignature.data(), GAG_SIGNATURE_SIZE);
        unsigned char *header = out.data() + GAG_SIGNATURE_SIZE;
        header[0] = GAG_FORMAT_VERSION;
        header[1] = state.ucKeyId;
        memcpy(header + 2, state.aucNonce, GAG_NONCE_SIZE);
        const long long llField = GAG_SIGNATURE_SIZE + 2 + GAG_NONCE_SIZE;
        // Written and enciphered at the same offset from which GagReadHeader deciphers it.
        PutBE32(out.data() + llField, static_cast<uint32_t>(ullIndex));
        GagCryptAt(state, GAG_FIELD_OFFSET, llField, out.data() + llField, 4);
    }
    unsigned char *pIndex = out.data() + ullIndex;
    PutBE32(pIndex, static_cast<uint32_t>(entries.size()));
    pIndex[4] = GAG_ID_SIZE;
    // Enciphered with the length stream, matching GagReadIndexHeader.
    GagCryptAt(state, GAG_FIELD_LENGTH, static_cast<long long>(ullIndex), pIndex, GAG_INDEX_HEADER_SIZE);

    for (size_t k = 0; k < order.size(); k++) {
        const size_t llEntry = static_cast<size_t>(ullEntries + k * ullEntrySize);
        // The stored ID is written as it is, because it is already permuted; only the offset after
        // it is enciphered.
        PutBE32(out.data() + llEntry, order[k].first);
        PutBE32(out.data() + llEntry + GAG_ID_SIZE, recordOffsets[order[k].second]);
        GagCryptAt(state, GAG_FIELD_OFFSET, static_cast<long long>(llEntry + GAG_ID_SIZE),
                   out.data() + llEntry + GAG_ID_SIZE, 4);
    }
    for (size_t i = 0; i < entries.size(); i++) {
        const size_t record = recordOffsets[i];
        const std::vector<unsigned char> &text = entries[i].text;
        // The length includes its own two bytes, which matches the reader's minimum of 2.
        PutBE16(out.data() + record, static_cast<unsigned>(text.size() + 2));
        GagCryptAt(state, GAG_FIELD_LENGTH, static_cast<long long>(record), out.data() + record, 2);
        if (!text.empty()) {
            memcpy(out.data() + record + 2, text.data(), text.size());
            GagCryptAt(state, GAG_FIELD_TEXT, static_cast<long long>(record + 2), out.data() + record + 2,
                       text.size());
        }
    }
    return true;
}
