// Rendering text into bit images for the printer.
#include "print/soft-print.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/gui.h"
#include "print/ArabicFonts.h"
#include "resources/Language.h"

namespace {

// Chosen again for each text from the device language by choose_fonts; it picks the glyph source
// and the line direction in string_print.
enum PrintMode {
    PM_PLAIN,   // no soft font: the text goes to the printer as it is
    PM_GB,      // two-byte GB2312
    PM_BIG5,    // two-byte Big5
    PM_JIS,     // two-byte EUC-JP
    PM_SINGLE,  // one byte, one 12x24 glyph
    PM_ARABIC   // built-in Arabic fonts, right to left
};

// The mode of the text being printed (link_char_data places glyphs from the
// right edge in the Arabic mode).
int s_iPrintMode = PM_SINGLE;

// For the one-byte file, iSingleBase is subtracted from the byte to get the glyph number;
// get_enchar_data receives it as its iMode.
struct FontChoice {
    int iMode;
    const char *szSingleFont;  // 12x24 file (name in PRINTER_FONT_DIR)
    int iSingleBase;           // its first byte
    const char *szDoubleFont;  // 24x24 file of the two-byte modes
    int iDoubleIndex;          // CN_INDEX_*
};

FontChoice choose_fonts(void)
{
    // English shares the Chinese case: it prints through the GB font set when that font file
    // exists, otherwise as plain text.
    switch (DeviceLanguageToLanguage(getLanguage(0))) {
    case LANG_EN:
    case LANG_CN:
        if (!have_gb_soft_font())
            return {PM_PLAIN, nullptr, 0, nullptr, 0};
        return {PM_GB, "12x24.bin", 0, "gb24song.bin", CN_INDEX_ROW_CELL};
    case LANG_HK:
        return {PM_BIG5, "12x24.bin", 0, "b524ming.bin", CN_INDEX_BIG5};
    case LANG_JP:
        return {PM_JIS, "12x24.bin", 0, "jp24.bin", CN_INDEX_ROW_CELL};
    case LANG_RU:
        // Base 32: byte 0x41 reads glyph 0x41 - 32 = 33, and bytes below 32 have no glyph.
        return {PM_SINGLE, "12x24ISO8859-5.bin", 32, nullptr, 0};
    case LANG_PL:
    case LANG_HU:
        return {PM_SINGLE, "12x24ISO8859-2.bin", 1, nullptr, 0};
    case LANG_TR:
        return {PM_SINGLE, "12x24ISO8859-3.bin", 32, nullptr, 0};
    case LANG_GR:
        return {PM_SINGLE, "12x24ISO8859-7.bin", 32, nullptr, 0};
    case LANG_AR:
        // No file names: Arabic glyphs come from the built-in tables through arabic_glyph.
        return {PM_ARABIC, nullptr, 0, nullptr, 0};
    default:  // German, French, Italian, Spanish, Portuguese, Dutch
        return {PM_SINGLE, "12x24ISO8859-1.bin", 32, nullptr, 0};
    }
}

bool is_double_byte(int iMode)
{
    return iMode == PM_GB || iMode == PM_BIG5 || iMode == PM_JIS;
}

// The name is appended directly to PRINTER_FONT_DIR, and DevicePath then maps the result.
std::string font_path(const char *szName)
{
    return DevicePath((std::string(PRINTER_FONT_DIR) + szName).c_str());
}

// Reads glyph iIndex of iSize bytes from a font file into pGlyph (already
// cleared).  Every read is checked against the file's size.
int read_glyph(const char *szFontPath, long iIndex, int iSize, unsigned char *pGlyph)
{
    int fd = open(szFontPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        printf("open font %s: %s\n", szFontPath, strerror(errno));
        return -1;
    }
    struct stat st;
    // The product is computed in long long so that a large index cannot overflow int before it is
    // compared with the file size.
    const long long llOffset = static_cast<long long>(iIndex) * iSize;
    // A glyph that would reach past the end of the file is refused before any read, leaving pGlyph
    // as the caller cleared it.
    if (fstat(fd, &st) != 0 || llOffset + iSize > static_cast<long long>(st.st_size)) {
        printf("lseek %s: glyph %ld lies beyond the end of the file\n", szFontPath, iIndex);
        close(fd);
        return -1;
    }
    if (lseek(fd, static_cast<off_t>(llOffset), SEEK_SET) < 0) {
        printf("lseek %s: %s\n", szFontPath, strerror(errno));
        close(fd);
        return -1;
    }
    int iDone = 0;
    while (iDone < iSize) {
        ssize_t r = read(fd, pGlyph + iDone, static_cast<size_t>(iSize - iDone));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        iDone += static_cast<int>(r);
    }
    close(fd);
    // A short read clears the buffer again, so a partial glyph is never printed.
    if (iDone < iSize) {
        printf("read %s: glyph %ld cut short\n", szFontPath, iIndex);
        memset(pGlyph, 0, static_cast<size_t>(iSize));
        return -1;
    }
    return 0;
}

// The glyph of a byte in one of the built-in Arabic fonts, copied into
// iWidth columns of 3 bytes; columns beyond the glyph's own width stay blank.
void arabic_glyph(int iForm, unsigned char ch, int iWidth, unsigned char *pColumns)
{
    // Forms outside 1 to 4 are clamped, so form 0 uses the isolated font and form 7 the final
    // font.
    const ARABIC_PRINTER_FONT *font = pincore_vbfonts[std::clamp(iForm, 1, 4) - 1];
    if (ch < font->first_char || ch > font->last_char)
        ch = font->def_char;
    const int iGlyphWidth = font->width ? font->width[ch] : font->max_width;
    const int iStride = (iGlyphWidth + 7) / 8;
    // Without an offset table, glyphs are stored in fixed-size blocks from first_char: with height
    // 24 and max_width 20 (3 bytes per row), glyph 5 starts at 5 * 24 * 3 = 360.
    const long lOffset = font->offset ? font->offset[ch]
                                      : static_cast<long>(ch - font->first_char) * font->height *
                                            ((font->max_width + 7) / 8);
    const int iRows = std::min(font->height, PRINTER_LINE_HEIGHT);
    const int iColumns = std::min(iWidth, iGlyphWidth);
    // Every glyph byte that the loop reads lies inside bits_size; when the glyph does not fit, the
    // columns stay blank.
    if (lOffset < 0 || lOffset + static_cast<long>(iRows) * iStride > static_cast<long>(font->bits_size))
        return;
    for (int x = 0; x < iColumns; ++x) {
        for (int y = 0; y < iRows; ++y) {
            // Transposes row-major bits into columns of 3 bytes: dot x=9, y=10 is read at byte
            // lOffset + 10 * iStride + 1 with mask 0x40 and is set in byte 9 * 3 + 1 = 28 with
            // mask 0x20.
            if (font->bits[lOffset + y * iStride + x / 8] & (0x80 >> (x % 8)))
                pColumns[x * 3 + y / 8] |= static_cast<unsigned char>(0x80 >> (y % 8));
        }
    }
}

// Applies the same clamping and default-character rule as arabic_glyph, so the width it returns
// matches the glyph drawn.
int arabic_width(int iForm, unsigned char ch)
{
    const ARABIC_PRINTER_FONT *font = pincore_vbfonts[std::clamp(iForm, 1, 4) - 1];
    if (ch < font->first_char || ch > font->last_char)
        ch = font->def_char;
    return font->width ? font->width[ch] : font->max_width;
}

void print_line(PRINTER *pPrinter, unsigned char *pLine, int iPosition)
{
    // Arabic lines are right-aligned, so all 48 bytes are sent; other modes send only the columns
    // used, rounded up: position 100 gives (100 + 7) / 8 = 13, that is 104 columns.
    const int x = s_iPrintMode == PM_ARABIC ? PRINTER_LINE_DOTS / 8 : (iPosition + 7) / 8;
    picprint(pPrinter, x, PRINTER_LINE_HEIGHT / 8, pLine);
    // Clears the line for the next row of glyphs.
    memset(pLine, 0, PRINTER_LINE_BYTES);
}

bool joins_to_left(unsigned char c)
{
    // Bytes up to 0x9F are not Arabic letters and never join; the listed letters join the letter
    // before them but not the one after.
    if (c <= 0x9F)
        return false;
    switch (c) {
    case 0xC3: case 0xC5: case 0xC7: case 0xCF: case 0xD0: case 0xD2: case 0xE8:
        return false;
    default:
        return true;
    }
}

// Letters after which a lam-alef takes its final form.
bool joins_lam_alef(unsigned char c)
{
    // Used only by pr_replaceArabStr to choose between the isolated and the final lam-alef byte.
    return c == 0xC6 || c == 0xC8 || (c >= 0xCA && c <= 0xCE) || (c >= 0xD3 && c <= 0xDA) ||
           (c >= 0xE0 && c <= 0xE7) || c == 0xE9 || c == 0xEA;
}

// Both ends are inclusive indices.
void reverse_bytes(unsigned char *p, int iFrom, int iTo)
{
    for (; iFrom < iTo; ++iFrom, --iTo)
        std::swap(p[iFrom], p[iTo]);
}

}  // namespace

int have_gb_soft_font(void)
{
    return access(font_path("gb24song.bin").c_str(), F_OK) == 0 ? 1 : 0;
}

// On every failure the glyph is left cleared, which prints as a blank cell.
int get_cnchar_data(const unsigned char *pChar, unsigned char *pGlyph, int iGlyphSize, const char *szFontPath,
                    int iMode)
{
    if (pGlyph == nullptr || iGlyphSize < CN_GLYPH_BYTES)
        return -1;
    memset(pGlyph, 0, CN_GLYPH_BYTES);
    if (pChar == nullptr || szFontPath == nullptr)
        return -1;
    const int L = pChar[0];
    const int T = pChar[1];
    long lIndex = -1;
    // Row-cell index, 94 cells per row: A1 A1 gives 0 and B0 A1 gives 15 * 94 = 1410; Big5 trail
    // bytes 0x40 to 0x7E follow the 8836 (94 * 94) row-cell slots with 63 per lead byte, so A4 40
    // gives 8836 + 3 * 63 = 9025.
    if (L >= 0xA1 && L <= 0xFE) {
        if (T >= 0xA1 && T <= 0xFE)
            lIndex = (L - 0xA1) * 94L + (T - 0xA1);
        else if (iMode == CN_INDEX_BIG5 && T >= 0x40 && T <= 0x7E)
            lIndex = 8836L + (L - 0xA1) * 63L + (T - 0x40);
    }
    if (lIndex < 0) {
        printf("no glyph for the character %02X %02X\n", L, T);
        return -1;
    }
    return read_glyph(szFontPath, lIndex, CN_GLYPH_BYTES, pGlyph);
}

int get_enchar_data(const unsigned char *pChar, unsigned char *pGlyph, int iGlyphSize, const char *szFontPath,
                    int iMode)
{
    if (pGlyph == nullptr || iGlyphSize < EN_GLYPH_BITS_BYTES)
        return -1;
    memset(pGlyph, 0, EN_GLYPH_BITS_BYTES);
    if (pChar == nullptr || szFontPath == nullptr)
        return -1;
    // iMode is the font's first byte, so a byte below it has no glyph.
    const long lIndex = static_cast<long>(pChar[0]) - iMode;
    if (lIndex < 0) {
        printf("no glyph for the character %02X\n", pChar[0]);
        return -1;
    }
    unsigned char rows[EN_GLYPH_BYTES] = {0};
    if (read_glyph(szFontPath, lIndex, EN_GLYPH_BYTES, rows) != 0)
        return -1;
    // Row r's 12 dots go to bits 12r to 12r + 11 of the stream.
    for (int r = 0; r < PRINTER_LINE_HEIGHT; ++r) {
        // Each file row holds its 12 dots left-aligned in two bytes: 8 bits come from the first
        // byte and the top 4 bits from the second.
        const unsigned int bits = (static_cast<unsigned int>(rows[2 * r]) << 4) | (rows[2 * r + 1] >> 4);
        for (int b = 0; b < 12; ++b) {
            if (bits & (0x800u >> b)) {
                const int iBit = r * 12 + b;
                pGlyph[iBit / 8] |= static_cast<unsigned char>(0x80 >> (iBit % 8));
            }
        }
    }
    return 0;
}

// Converts a row-major bit stream into columns of iHeight / 8 bytes, top dot in the high bit, the
// layout that link_char_data copies; the copy in rows allows the work to happen in place.
void chardata2picdata(unsigned char *pGlyph, int iWidth, int iHeight)
{
    if (pGlyph == nullptr || iWidth <= 0 || iHeight <= 0 || iHeight % 8 != 0)
        return;
    const int iBytes = iWidth * iHeight / 8;
    std::vector<unsigned char> rows(pGlyph, pGlyph + iBytes);
    memset(pGlyph, 0, static_cast<size_t>(iBytes));
    const int iColumnBytes = iHeight / 8;
    for (int y = 0; y < iHeight; ++y) {
        for (int x = 0; x < iWidth; ++x) {
            const int iBit = y * iWidth + x;
            if (rows[static_cast<size_t>(iBit / 8)] & (0x80 >> (iBit % 8)))
                pGlyph[x * iColumnBytes + y / 8] |= static_cast<unsigned char>(0x80 >> (y % 8));
        }
    }
}

int link_char_data(unsigned char *pLine, int iLineSize, const unsigned char *pGlyph, int iPosition, int iWidth,
                   int iHeight)
{
    // A glyph that would pass dot 384, or any bad argument, is dropped and the position returned
    // unchanged.
    if (pLine == nullptr || pGlyph == nullptr || iPosition < 0 || iWidth < 0 || iHeight <= 0 ||
        iPosition + iWidth > PRINTER_LINE_DOTS)
        return iPosition;
    const int iColumnBytes = iHeight / 8;
    // Arabic positions count from the right edge: position 0 and width 12 give column 372.
    const int iColumn = s_iPrintMode == PM_ARABIC ? PRINTER_LINE_DOTS - iWidth - iPosition : iPosition;
    if ((iColumn + iWidth) * iColumnBytes > iLineSize)
        return iPosition;
    memcpy(pLine + iColumn * iColumnBytes, pGlyph, static_cast<size_t>(iWidth * iColumnBytes));
    return iPosition + iWidth;
}

int pr_panaly_char_pos_int_word(const unsigned char *pText, int i, int n)
{
    // A one-byte word, a null text or an index outside the text takes the isolated form.
    if (pText == nullptr || n < 2 || i < 0 || i >= n)
        return ARABIC_FORM_ISOLATED;
    const unsigned char prev = i > 0 ? pText[i - 1] : 0;
    const unsigned char next = i + 1 < n ? pText[i + 1] : 0;
    // The last byte is final after an Arabic letter (0xA0 or higher), otherwise isolated.
    if (i == n - 1)  // i > 0 here, since n >= 2
        return prev < 0xA0 ? ARABIC_FORM_ISOLATED : ARABIC_FORM_FINAL;
    // After a letter that joins to the left, the byte is medial when an Arabic byte follows and
    // final when none does; otherwise it is initial or isolated.
    if (i > 0 && joins_to_left(prev))
        return next > 0x9F ? ARABIC_FORM_MEDIAL : ARABIC_FORM_FINAL;
    return next > 0x9F ? ARABIC_FORM_INITIAL : ARABIC_FORM_ISOLATED;
}

// Replaces lam (0xE4) and a following alef variant with one ligature byte, shifts the rest of the
// run left and zeroes its last byte; returns the number of ligatures made, so that the run has
// shrunk by that many bytes.
int pr_replaceArabStr(unsigned char *pRun, int iLen)
{
    if (pRun == nullptr)
        return 0;
    int iCount = 0;
    for (int j = 0; j + 1 < iLen; ++j) {
        if (pRun[j] != 0xE4)
            continue;
        int k;
        switch (pRun[j + 1]) {
        case 0xC2: k = 1; break;
        case 0xC3: k = 2; break;
        case 0xC5: k = 3; break;
        case 0xC7: k = 4; break;
        default: continue;
        }
        // Run C8 E4 C7: prev C8 joins, k = 4, so the byte becomes 242 + 8 = 0xFA and the run reads
        // C8 FA 00.
        const bool bFinal = j > 0 && joins_lam_alef(pRun[j - 1]);
        pRun[j] = static_cast<unsigned char>((bFinal ? 242 : 241) + 2 * k);
        memmove(pRun + j + 1, pRun + j + 2, static_cast<size_t>(iLen - j - 2));
        pRun[iLen - 1] = 0;
        --iLen;
        ++iCount;
    }
    return iCount;
}

// Applies only when digits and spaces from the start are followed by a ".", optional spaces and a
// byte of 0x80 or higher: "12. X" becomes ".12 X".
void pr_swap_num_dot(unsigned char *pText, int n)
{
    if (pText == nullptr)
        return;
    int i = 0;
    while (i < n && ((pText[i] >= '0' && pText[i] <= '9') || pText[i] == ' '))
        ++i;
    if (i >= n || pText[i] != '.')
        return;
    int j = i + 1;
    while (j < n && pText[j] == ' ')
        ++j;
    if (j >= n || pText[j] < 0x80)
        return;
    // The "." goes in front of the number, whose digits keep their order:
    // the whole left-to-right run is reversed later, which brings the digits
    // back into reading order with the "." on their left.
    std::rotate(pText, pText + i, pText + i + 1);
}

// Scans from the end: Arabic runs keep their byte order because link_char_data places them from
// the right edge, while other runs are reversed so that they read left to right once mirrored;
// returns the length after ligatures.
int pr_swapArabStr(unsigned char *pText, int n)
{
    if (pText == nullptr || n <= 0)
        return 0;
    pr_swap_num_dot(pText, n);
    int i = n - 1;
    while (i > 0) {
        // A run of Arabic bytes, with the byte before it for the ligatures.
        const int iRunEnd = i;
        while (i >= 0 && pText[i] >= 0x80)
            --i;
        if (i < iRunEnd) {
            // Includes the byte before the run so that a lam-alef at the start of the run can test
            // its neighbour.
            const int iStart = std::max(i, 0);
            const int iReplaced = pr_replaceArabStr(pText + iStart, iRunEnd - iStart + 1);
            if (iReplaced > 0) {
                // The run has shrunk by iReplaced bytes, so the rest of the text after it moves
                // left to close the gap and the freed tail is zeroed.
                memmove(pText + iRunEnd + 1 - iReplaced, pText + iRunEnd + 1, static_cast<size_t>(n - iRunEnd - 1));
                n -= iReplaced;
                memset(pText + n, 0, static_cast<size_t>(iReplaced));
            }
        }
        // The left-to-right run before it, up to a newline.
        const int iLtrEnd = i;
        while (i >= 0 && pText[i] < 0x80 && pText[i] != '\n')
            --i;
        if (iLtrEnd - i > 1)
            reverse_bytes(pText, i + 1, iLtrEnd);
        if (i >= 0 && pText[i] == '\n')
            --i;
    }
    return n;
}

// Stores the mode in s_iPrintMode before rendering, because link_char_data and print_line read it;
// a null printer sounds a tone and returns -1.
int string_print(PRINTER *pPrinter, const char *szText)
{
    if (pPrinter == nullptr) {
        printf("string_print: no printer\n");
        Tone(1000, 100);
        return -1;
    }
    if (szText == nullptr)
        return 0;
    const FontChoice fonts = choose_fonts();
    s_iPrintMode = fonts.iMode;
    if (fonts.iMode == PM_PLAIN) {
        hard_font_printf(pPrinter, szText);
        return 0;
    }

    std::vector<unsigned char> text(szText, szText + strlen(szText));
    if (fonts.iMode == PM_ARABIC) {
        // Arabic text is cut to 383 bytes before it is reordered.
        if (text.size() > 383)
            text.resize(383);
        text.resize(static_cast<size_t>(pr_swapArabStr(text.data(), static_cast<int>(text.size()))));
    }
    const std::string singleFont = fonts.szSingleFont ? font_path(fonts.szSingleFont) : std::string();
    const std::string doubleFont = fonts.szDoubleFont ? font_path(fonts.szDoubleFont) : std::string();
    const int n = static_cast<int>(text.size());

    std::vector<unsigned char> line(PRINTER_LINE_BYTES, 0);
    int iPosition = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned char c = text[static_cast<size_t>(i)];
        if (c == '\n') {
            // An empty line sends a single line feed; otherwise the line image built so far is
            // printed.
            if (iPosition == 0) {
                static const unsigned char kLineFeed = 0x0A;
                stream_write(pPrinter->fd, &kLineFeed, 1);
            } else {
                print_line(pPrinter, line.data(), iPosition);
                iPosition = 0;
            }
            continue;
        }
        // Control bytes other than tab and newline are skipped without taking space.
        if ((c < 0x20 || c == 0x7F) && c != '\t')
            continue;

        int iWidth;
        std::vector<unsigned char> glyph;
        if (c == '\t') {
            // A tab is 128 blank columns, one third of the line.
            iWidth = 128;
            glyph.assign(static_cast<size_t>(iWidth * 3), 0);
        } else if (fonts.iMode == PM_ARABIC) {
            // ASCII bytes in Arabic mode take the isolated table at a fixed width of 12.
            const int iForm = c >= 0x80 ? pr_panaly_char_pos_int_word(text.data(), i, n) : ARABIC_FORM_ISOLATED;
            iWidth = c >= 0x80 ? arabic_width(iForm, c) : 12;
            glyph.assign(static_cast<size_t>(iWidth * 3), 0);
            arabic_glyph(iForm, c, iWidth, glyph.data());
        } else if (c >= 0x80 && is_double_byte(fonts.iMode)) {
            iWidth = 24;
            glyph.assign(CN_GLYPH_BYTES, 0);
            // The trail byte is consumed with the lead byte; a lead byte at the end of the text
            // leaves a blank 24-dot cell.
            if (i + 1 < n) {
                const unsigned char ch[2] = {c, text[static_cast<size_t>(i) + 1]};
                ++i;
                get_cnchar_data(ch, glyph.data(), CN_GLYPH_BYTES, doubleFont.c_str(), fonts.iDoubleIndex);
                chardata2picdata(glyph.data(), 24, 24);
            } else {
                printf("string_print: lead byte %02X without its trail byte\n", c);
            }
        } else {
            iWidth = 12;
            glyph.assign(EN_GLYPH_BITS_BYTES, 0);
            get_enchar_data(&c, glyph.data(), EN_GLYPH_BITS_BYTES, singleFont.c_str(), fonts.iSingleBase);
            chardata2picdata(glyph.data(), 12, 24);
        }

        // A glyph that does not fit starts a new line: position 372 plus width 24 exceeds 384.
        if (iPosition + iWidth > PRINTER_LINE_DOTS) {
            print_line(pPrinter, line.data(), iPosition);
            iPosition = 0;
        }
        iPosition = link_char_data(line.data(), PRINTER_LINE_BYTES, glyph.data(), iPosition, iWidth,
                                   PRINTER_LINE_HEIGHT);
    }
    // Prints the last line when it has no newline after it.
    if (iPosition > 0)
        print_line(pPrinter, line.data(), iPosition);
    return 0;
}

// vsnprintf returns the full length the text would have, so a value above PPRINTF_MAX_TEXT means
// the buffer holds a truncated copy.
int pprintf(PRINTER *pPrinter, const char *szFormat, ...)
{
    // A null printer goes through string_print for its tone and its -1 result.
    if (pPrinter == nullptr)
        return string_print(nullptr, "");
    if (szFormat == nullptr)
        return 0;
    char szBuf[PPRINTF_MAX_TEXT + 1];
    va_list args;
    va_start(args, szFormat);
    const int iLength = vsnprintf(szBuf, sizeof szBuf, szFormat, args);
    va_end(args);
    if (iLength < 0) {
        printf("pprintf: cannot format the text\n");
        return 0;
    }
    if (iLength > PPRINTF_MAX_TEXT) {
        // Cut at the end of the last whole character.
        int iCut = PPRINTF_MAX_TEXT;
        // Walks through whole characters, treating any byte of 0x80 or higher as the first of two:
        // with a limit of 10 and a lead byte at index 9, the cut falls at 9.
        if (is_double_byte(choose_fonts().iMode)) {
            int i = 0;
            while (i < PPRINTF_MAX_TEXT) {
                const int iNext = i + (static_cast<unsigned char>(szBuf[i]) >= 0x80 ? 2 : 1);
                if (iNext > PPRINTF_MAX_TEXT)
                    break;
                i = iNext;
            }
            iCut = i;
        }
        szBuf[iCut] = '\0';
        printf("pprintf: text of %d characters cut to %d\n", iLength, iCut);
    }
    return string_print(pPrinter, szBuf);
}
