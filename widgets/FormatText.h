// Text layout: wraps texts into rows of a fixed width in bytes and joins
// several wrapped texts side by side into table rows.  A laid-out text is one
// string whose row r is the bytes from r * (row width) on; every row is padded
// to its full width (blanks, or filler glyphs in Arabic), so list controls and
// the printer can take rows by position.
#pragma once

// ---------------------------------------------------------------- limits
#define FORMAT_MAX_COLUMNS 24      // columns of a table
#define FORMAT_COLUMN_SIZE 1024    // bytes of one laid-out column
#define FORMAT_JOIN_SIZE 2048      // join area: a joined table holds at most 2047 bytes

// Arabic filler glyphs, widest first; only used to pad Arabic rows.
#define ARABIC_FILL_0 0x84
#define ARABIC_FILL_1 0x83
#define ARABIC_FILL_2 0x82
#define ARABIC_FILL_3 0x81
#define ARABIC_FILL_4 0x80  // the narrowest, also the Arabic column separator

// ---------------------------------------------------------------- byte classes
// Break byte: every byte except '1'..'9', 'A'..'Z' and 'a'..'z'.
int IsReturnSymbol(unsigned char c);
// First or second byte of a double-byte character (0x80 or above).
int IsCChar(unsigned char c);
// The soft-break mark '/', dropped at the start of a row ...
int IsHeadDelSymbol(unsigned char c);
// ... and at its end.
int IsTailDelSymbol(unsigned char c);

// ---------------------------------------------------------------- wrapping
// Wraps pText into rows of exactly iWidth bytes written one after another into
// pOutput (no terminating zero) and returns the number of rows.  At most
// iOutputSize bytes are written: wrapping stops before the first row that
// would not fit whole.  In Arabic (language 15) the Arabic rules are used.
// InitColumn00 skips blanks after a full row and drops a '/' ending a row;
// InitColumn11 keeps both.
int InitColumn00(const char *pText, int iWidth, char *pOutput, int iOutputSize);
int InitColumn11(const char *pText, int iWidth, char *pOutput, int iOutputSize);
// The Arabic rules: widths measured in pixels of the device's Arabic
// rendering (iWidth * the system character width), rows padded with filler
// glyphs.
int ArabicInitColumn00(const char *pText, int iWidth, char *pOutput, int iOutputSize);
int ArabicInitColumn11(const char *pText, int iWidth, char *pOutput, int iOutputSize);

// ---------------------------------------------------------------- tables
// Table descriptor, filled by the row builders and read by FormatTable.
typedef struct TABLEFORMAT {
    int iMode;                                 // 0 to 3: wrapping rule selection
    int iColumnNum;                            // 1 to FORMAT_MAX_COLUMNS
    int iColumnKind[FORMAT_MAX_COLUMNS];       // 0 or 1 per column
    int iColumnWidth[FORMAT_MAX_COLUMNS];      // bytes, separator included with more than one column
} TABLEFORMAT, *PTABLEFORMAT;

// Lays out one text per column (the texts follow as const char * arguments,
// one per column; a null text counts as empty) and writes the joined rows,
// zero-terminated, into pDest of iSize bytes (cut to iSize - 1 bytes when
// longer).  Column 0's text is trimmed of leading and trailing blanks first.
// Returns pDest.  A descriptor with a column count outside 1 to 24 gives an
// empty text.
char *FormatTable(const TABLEFORMAT *pFormat, char *pDest, int iSize, ...);
// The same with the texts in an array of pFormat->iColumnNum entries.
char *FormatTableArray(const TABLEFORMAT *pFormat, char *pDest, int iSize, const char *const *ppTexts);

// ---------------------------------------------------------------- helpers
// Removes leading and trailing blanks and tabs in place; returns pText.
char *trim(char *pText);
// Replaces each backslash + 'n' pair by a blank and a line feed, in place;
// returns the text's length.
int ChangeChar(char *pText);
// Rows of a laid-out text: its length / iWidth rounded up (0 for an empty
// text or a width below 1).
int ListCtrlGetTextRowNum(const char *pText, int iWidth);
// Copies row iRow of a laid-out text (at most iWidth bytes, fewer for a last
// partial row, none beyond the text) into pBuffer, which the caller cleared;
// at most iBufferSize - 1 bytes so the buffer stays terminated.  Returns the
// number of bytes copied.
int ListCtrlGetRowText(const char *pText, char *pBuffer, int iBufferSize, int iRow, int iWidth);

// ---------------------------------------------------------------- Arabic
// Pixel width of the first n bytes of a text as the device draws Arabic.
int GetArabicTextWidth(const char *pText, int n);
// Pixel width of a whole text.
int GetArabicStringDotNumber(const char *pText);
// Pads a zero-terminated Arabic row with filler glyphs up to iWidth bytes; the
// row's buffer must hold iWidth + 1 bytes.
void FillArabicSpace(char *pRow, int iWidth);
