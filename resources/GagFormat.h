// The text-library file format ("*.GAG"): the open library handle, the
// deciphering component used by the ID lookup, checked reads of the index and
// records, and the writer used by the textlib tool.  The layout and the
// cipher are described in docs/text-library-format.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Kinds of enciphered fields.  Each kind has its own keystream key.
enum GagFieldKind {
    GAG_FIELD_LENGTH = 0,  // index header (count and ID length), record length
    GAG_FIELD_OFFSET = 1,  // record offset of an index entry, header's index offset
    GAG_FIELD_TEXT = 2,    // the text bytes of a record
    GAG_FIELD_KINDS = 3
};

#define GAG_SIGNATURE_SIZE 3
#define GAG_HEADER_SIZE 18                 // version, key id, nonce, index offset
#define GAG_NONCE_SIZE 12
#define GAG_FORMAT_VERSION 1
#define GAG_PRODUCT_KEY_ID 1
#define GAG_INDEX_HEADER_SIZE 5            // entry count (4) and ID length (1)
#define GAG_ID_SIZE 4                      // text IDs are 4 bytes
#define GAG_MAX_TEXT 65533                 // record length counts its own 2 bytes
#define GAG_HEADER_END (GAG_SIGNATURE_SIZE + GAG_HEADER_SIZE)

// Deciphering state of one library, taken from its header.
struct GagState {
    bool bEnciphered = false;                        // false: stored plain
    unsigned char ucKeyId = 0;
    unsigned char aucNonce[GAG_NONCE_SIZE] = {};
    unsigned char aucStreamKey[GAG_FIELD_KINDS][32] = {};  // per field kind
    unsigned char aucIdKey[16] = {};                 // keys the ID permutation
};

// An open library (the handle of SearchIdOpenFile).
struct FileIssue {
    int iFd = -1;
    long long llFileSize = 0;
    unsigned long ulIndexOffset = 0;
    long long llFieldOffset = 0;   // file offset of the last field read
    GagState state;
};

// Prepares libsodium; false when it cannot be used.
bool GagInit(void);

// Derives the deciphering state for a key id and nonce.  False for an
// unknown key id.
bool GagMakeState(GagState *pState, unsigned char ucKeyId, const unsigned char *pNonce);

// Reads the header that follows signature "WCX" or "LAH" into the handle
// (state and index offset).  For "LAH" the values of the last "LAH" library
// opened are reused when the same unchanged file is opened again.
// 0, or -17 for a short, unknown or inconsistent header.
int GagReadHeader(FileIssue *pHandle, const char *pPath, const unsigned char *pSignature);

// Reads len bytes at offset into buf, checked against the file size.
// Remembers offset as the position of the field for GagDecrypt.
// 0, or -17 when the bytes are not all in the file or the read fails.
int GagReadAt(FileIssue *pHandle, long long llOffset, void *pBuffer, size_t len);

// Enciphers/deciphers (the same operation) len bytes of a field of the given
// kind stored at file offset llOffset.
void GagCryptAt(const GagState &state, int iKind, long long llOffset, unsigned char *pBytes, size_t len);

// Deciphers in place the field last read with GagReadAt (its first iLength
// bytes).  A plain library is left as it is.
void GagDecrypt(unsigned char *pBytes, int iLength, int iKind, FileIssue *pHandle);

// Turns a plain ID of iLength bytes (1 to 4) into its stored form, in place:
// a keyed permutation of the iLength-byte values.  Identity for plain libraries.
void EncryptNumber(unsigned char *pId, int iLength, FileIssue *pHandle);
// The inverse of EncryptNumber.
void DecryptNumber(unsigned char *pId, int iLength, FileIssue *pHandle);
void GagPermuteId(const GagState &state, unsigned char *pId, int iLength, bool bInverse);

// Index of an open library.
struct GagIndex {
    uint32_t ulCount = 0;       // entries
    int iIdLength = 0;          // stored ID bytes per entry
    long long llEntries = 0;    // file offset of entry 0
};

// Reads and deciphers the index header.  0, or -17 when it cannot be read or
// the entries it announces do not fit in the file.  The ID length is not
// judged here (0 and lengths above 4 are the caller's to refuse).
int GagReadIndexHeader(FileIssue *pHandle, GagIndex *pIndex);
// Reads the stored ID of entry k (iIdLength bytes).  0 or -17.
int GagReadEntryId(FileIssue *pHandle, const GagIndex &index, uint32_t k, unsigned char *pStoredId);
// Reads and deciphers the record offset of entry k.  0 or -17.
int GagReadEntryOffset(FileIssue *pHandle, const GagIndex &index, uint32_t k, uint32_t *pOffset);
// Reads the record at llOffset: deciphers its length, reads at most iSize
// text bytes into pBuffer and deciphers them.  Returns the count placed, or
// -17 when the record is not wholly inside the file or its length is below
// 2.  *pFullLength (when given) receives the record's whole text length.
int GagReadRecord(FileIssue *pHandle, long long llOffset, unsigned char *pBuffer, int iSize, int *pFullLength = nullptr);

// Test instrumentation: called with the offset and length of every read
// made through GagReadAt (null to remove).
typedef void (*GagReadHook)(long long llOffset, size_t len);
void GagSetReadHook(GagReadHook hook);

// ------------------------------------------------------------------ writer
struct GagEntry {
    uint32_t ulId = 0;                  // the ID as a number, bytes MSB first
    std::vector<unsigned char> text;    // at most GAG_MAX_TEXT bytes
};

struct GagWriteOptions {
    std::string szSignature;            // "" (plain, no header), "WCX" or "LAH"
    bool bRandomNonce = true;           // false: use aucNonce
    unsigned char aucNonce[GAG_NONCE_SIZE] = {};
};

// Builds a whole library file in memory.  Returns false with a message in
// error for duplicate IDs, texts too long, a bad signature or a file that
// would not fit 32-bit offsets.
bool GagBuildLibrary(const std::vector<GagEntry> &entries, const GagWriteOptions &options,
                     std::vector<unsigned char> &out, std::string &error);

// Reads every entry of an open library (plain IDs, whole texts) in index
// order.  0, or -17 for a corrupt library.
int GagReadAllEntries(FileIssue *pHandle, std::vector<GagEntry> &entries);
