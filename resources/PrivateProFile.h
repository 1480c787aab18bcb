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
// counts as missing.  (The settings files of the PC tools are read by looser
// rules: see "settings files" at the end.)
//
// The module depends on nothing but the C and C++ libraries, so that every
// part of the project, the tools included, reads its settings through it.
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

// ---------------------------------------------------------------- settings files
// Hand-written settings files of the PC side (the simulator world's
// sim/settings.ini, the demo makes' make.ini) are read by looser rules than
// the device's profile files above:
//
// - a line ends at LF; blanks (spaces, tabs, CRs) round a line, a name and a
//   value are dropped;
// - empty lines and lines whose first character is ';' or '#' are comments;
// - a line starting with '[' is a section header, the section's name being
//   the text up to the first ']' (text after the ']' is ignored); a section
//   runs to the next header, across empty lines;
// - any other line is a key line "name = value": the name is the text before
//   the first '=', the value all text after it (';' or '#' inside a value
//   belong to it);
// - names compare without regard to case (GetProFileSetting);
// - there are no length limits for names and values.

// Result of GetProFileSetting for a missing section or key.
#define PROFILE_NOT_FOUND (-1)

// Kinds of the lines ScanProFileSettings reports.
#define PROFILE_LINE_SECTION 1     // "[name]": pName is the section's name
#define PROFILE_LINE_KEY 2         // "name=value": pName, pValue
#define PROFILE_LINE_BAD_HEADER 3  // a '[' without ']'; the lines after it are in no section
#define PROFILE_LINE_BAD 4         // no '=', or nothing before it

// One line of a settings file.  The texts are valid during the call only.
typedef struct {
    int iKind;             // PROFILE_LINE_...
    int iLine;             // line number, from 1
    const char *pSection;  // key lines and bad lines: their section; null before
                           // the first header or after a bad header
    const char *pName;     // section or key name (null for bad lines)
    const char *pValue;    // key lines: the value (null otherwise)
    const char *pText;     // the whole line without its surrounding blanks
} ProFileLine;

// Called for each line; a non-zero (positive) result stops the scan.
typedef int (*ProFileLineProc)(const ProFileLine *pLine, void *pContext);

// Reports every line of the file that is not a comment, in file order, to
// pProc.  Returns 0 when every line was reported, pProc's non-zero result
// when it stopped the scan, -17 when the file cannot be read, -3 when it is
// too large to be a settings file.  Never creates the file.  pProc may call
// the other functions of this module.
int ScanProFileSettings(const char *pFileName, ProFileLineProc pProc, void *pContext);

// The value of the first key called pKey in the sections called pSection
// (names compared without regard to case).  Copies at most iSize - 1
// characters and a terminating zero into pBuffer and returns the value's
// whole length (a result of iSize or more means the value was cut short);
// PROFILE_NOT_FOUND when the section or the key is missing, -17 or -3 as
// ScanProFileSettings.  Never creates the file.
int GetProFileSetting(const char *pSection, const char *pKey, char *pBuffer, int iSize, const char *pFileName);
