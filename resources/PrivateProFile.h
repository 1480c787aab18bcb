// Profile (INI) files: the one reader and writer of "key=value" files split
// into "[section]" blocks.  Every call loads the whole file, works on the copy,
// writes the whole file back when it changed something and frees the copy.
//
// Format as read here: bytes, no charset conversion, comparisons are
// case-sensitive and blanks are never trimmed.  A section header is a '[' at
// the start of the file or right after a line feed; its body ends before the
// first line that starts with a space, a tab or a CR (an empty line in a
// CR LF file).  A key name runs up to the first '=', ';' or CR; the value
// starts right after the '='.  A value that is empty or starts with a space
// counts as missing.
#pragma once

// Result codes.
#define PROFILE_OK 0
#define PROFILE_ERR_MEMORY (-3)  // memory exhausted (internal; writers report -17)
#define PROFILE_ERR_FILE (-17)   // cannot open/read/create/write, bad value or name

// Section and key names have at most 32 characters.  Longer names are never
// found (readers give the default) and never written (writers give -17); the
// writers also refuse names holding the bytes that end a name or a line and
// values holding CR or LF.  Files may hold any number of sections, values and
// paths may have any length.
#define PROFILE_MAX_NAME 32

// Integer value of key in section, converted like strtol (leading digits with
// an optional sign; a value that is no number gives 0).  Missing file, section,
// key or value gives iDefault.  Never creates the file.
int GetPrivateProFileInt(const char *pSection, const char *pKey, int iDefault, const char *pFileName);

// Copies the value of key in section into pBuffer and returns pBuffer.  A value
// found is copied with at most iSize characters and no terminating zero after
// them (pass a buffer cleared to zeros).  Otherwise pDefault is copied: whole
// with its terminating zero when it is at most iSize characters long, else its
// first iSize characters.  Never creates the file.
char *GetPrivateProFileString(const char *pSection, const char *pKey, const char *pDefault,
                              char *pBuffer, int iSize, const char *pFileName);

// Sets key in section to pValue, creating the file, the section or the key as
// needed.  0 on success, -17 on failure.
int SetPrivateProFileString(const char *pSection, const char *pKey, const char *pValue, const char *pFileName);

// Sets key in section to iValue ("%d") and forces the data to storage with
// sync().  Always returns 0.
int SetPrivateProFileInt(const char *pSection, const char *pKey, int iValue, const char *pFileName);
