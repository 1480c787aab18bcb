// The four built-in 24-dot Arabic printer fonts (ISO 8859-6), one per letter
// form.  Their tables are generated at build time (tools/arabic_font_gen).
#pragma once

// A variable-width bitmap font.  Glyph rows are ceil(width / 8) bytes, most
// significant bit leftmost, `height` rows per glyph.
struct ARABIC_PRINTER_FONT {
    const char *name;
    unsigned char max_width;
    unsigned char ave_width;
    int height;
    int descent;
    unsigned char first_char;
    unsigned char last_char;
    unsigned char def_char;
    const unsigned short *offset;  // byte offset of each glyph in bits (null: fixed layout)
    const unsigned char *width;    // width of each glyph in dots (null: max_width)
    const unsigned char *bits;
    int font_size;
    unsigned int bits_size;        // bytes in bits: every glyph read is checked against it
};

// Letter forms, the index into pincore_vbfonts plus one.
enum {
    ARABIC_FORM_ISOLATED = 1,
    ARABIC_FORM_INITIAL = 2,
    ARABIC_FORM_MEDIAL = 3,
    ARABIC_FORM_FINAL = 4
};

extern const ARABIC_PRINTER_FONT vbf_8859_6_24_a;  // isolated
extern const ARABIC_PRINTER_FONT vbf_8859_6_24_f;  // initial
extern const ARABIC_PRINTER_FONT vbf_8859_6_24_m;  // medial
extern const ARABIC_PRINTER_FONT vbf_8859_6_24_e;  // final
extern const ARABIC_PRINTER_FONT *const pincore_vbfonts[4];

// Lam-alef ligatures: lam followed by alef with madda, hamza above, hamza
// below or plain alef (k = 1 to 4) is one byte, 241 + 2k isolated and
// 242 + 2k final (0xF3 to 0xFA).
#define ARABIC_LAM_ALEF_FIRST 0xF3
#define ARABIC_LAM_ALEF_LAST 0xFA
