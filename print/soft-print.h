// Printing text as bit images: every line is rendered with the soft fonts of
// the device's system language into a 24-dot-high image and sent with the
// printer's bit-image commands (PrintInterface.h).
//
// Font modes by language (GetLanguage's mapping of the device's value):
//   Chinese simplified, English: 12x24.bin below 0x80, two-byte GB2312 from
//     gb24song.bin; plain text when gb24song.bin is missing;
//   Chinese traditional: 12x24.bin and two-byte Big5 from b524ming.bin;
//   Japanese: 12x24.bin and two-byte EUC-JP from jp24.bin;
//   the ISO 8859 languages: their 12x24ISO8859-n.bin for every byte;
//   Arabic: the built-in fonts (ArabicFonts.h), right to left.
#pragma once

#include "print/PrintInterface.h"

// Folder of the font files (a device path, mapped with DevicePath).
#define PRINTER_FONT_DIR "/usr/local/lib/minigui/fonts/"

// Bytes of one glyph in the font files, and of a 12x24 glyph as a bit stream.
#define CN_GLYPH_BYTES 72  // 24 rows of 3 bytes
#define EN_GLYPH_BYTES 48  // 24 rows of 2 bytes (12 dots in the high bits)
#define EN_GLYPH_BITS_BYTES 36  // 24 rows of 12 bits, one after the other

// pprintf's text: at most this many characters.
#define PPRINTF_MAX_TEXT 255

// Formats the text (at most 255 characters; a longer one is cut there, never
// inside a two-byte character, with a console line) and prints it with
// string_print.  Returns 0; -1 (with the missing-printer tone) when there is
// no printer.
int pprintf(PRINTER *pPrinter, const char *szFormat, ...) __attribute__((format(printf, 2, 3)));

// Renders and prints the text.  Returns 0; -1 (with the missing-printer tone)
// when there is no printer.
int string_print(PRINTER *pPrinter, const char *szText);

// 1 when the GB2312 font file exists, else 0.
int have_gb_soft_font(void);

// Reads the 24x24 glyph of a two-byte character (pChar: lead and trail byte)
// from a font file (a host path).  iMode: CN_INDEX_ROW_CELL (GB2312, EUC-JP:
// (lead - 0xA1) * 94 + (trail - 0xA1)) or CN_INDEX_BIG5 (trail bytes below
// 0x80 in the block after the 94 x 94 one).  The glyph (iGlyphSize >= 72
// bytes) is cleared first and stays blank when the character is not one of
// the file's or the file cannot be read (console line).  Returns 0 or -1.
#define CN_INDEX_ROW_CELL 0
#define CN_INDEX_BIG5 1
int get_cnchar_data(const unsigned char *pChar, unsigned char *pGlyph, int iGlyphSize, const char *szFontPath,
                    int iMode);

// Reads the 12x24 glyph of byte *pChar from a font file (a host path) whose
// first glyph is that of byte iMode (0 for 12x24.bin, 1 for
// 12x24ISO8859-2.bin, 32 for the other ISO 8859 files) and packs its rows
// into a bit stream of 36 bytes (iGlyphSize >= 36).  Blank as above.
int get_enchar_data(const unsigned char *pChar, unsigned char *pGlyph, int iGlyphSize, const char *szFontPath,
                    int iMode);

// Turns a row-major bit stream of iWidth x iHeight dots, in place, into
// columns of iHeight / 8 bytes, most significant bit the topmost dot.
void chardata2picdata(unsigned char *pGlyph, int iWidth, int iHeight);

// Copies a glyph of iWidth columns into the line image at iPosition (from the
// right edge in the Arabic mode) and returns iPosition + iWidth; copies
// nothing and returns iPosition when it does not fit into 384 dots.
int link_char_data(unsigned char *pLine, int iLineSize, const unsigned char *pGlyph, int iPosition, int iWidth,
                   int iHeight);

// ---- right-to-left helpers (ISO 8859-6 texts) ----
// Letter form (ArabicFonts.h: 1 isolated, 2 initial, 3 medial, 4 final) of
// the byte at index i of a text of n bytes.
int pr_panaly_char_pos_int_word(const unsigned char *pText, int i, int n);
// Replaces lam + alef by the lam-alef ligature bytes in a run of iLen bytes;
// the rest of the run moves left and its freed last bytes become 0.  Returns
// the number of replacements.
int pr_replaceArabStr(unsigned char *pRun, int iLen);
// A leading number followed by "." before Arabic text ("12. " + Arabic): the
// "." moves in front of the number (".12 "), so that the number reads left to
// right with the "." on its left once the line is laid out from the right.
void pr_swap_num_dot(unsigned char *pText, int n);
// Reorders a text of n bytes for printing from the right edge: ligatures in
// the Arabic runs (the text gets shorter, freed bytes become 0), left-to-right
// runs reversed.  Returns the new length.
int pr_swapArabStr(unsigned char *pText, int n);
