// Text layout: wrapping into fixed-width rows and table layout.
#include "widgets/FormatText.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "platform/device.h"
#include "platform/gui.h"
#include "resources/Language.h"

namespace {

// How one wrapping rule treats the end of a full row.
struct WrapRule {
    bool bSkipBlanks;    // blanks after a full row are skipped
    bool bDropTailSlash; // a '/' ending a row is dropped
    bool bDoubleByte;    // never end a row after the first half of a character
};

const WrapRule kRule00 = {true, true, true};
const WrapRule kRule11 = {false, false, true};
const WrapRule kArabicRule00 = {true, true, false};
const WrapRule kArabicRule11 = {false, true, false};

bool IsArabic()
{
    return GetLanguage() == LANG_AR;
}

// In the double-byte languages a byte of 0x80 or above is half of a
// character, and every character is a place to break.  In every other
// language such a byte is a letter of its one-byte encoding (an umlaut, a
// Cyrillic or Arabic letter) and belongs to its word like "a" to "z":
// breaking there would cut words such as "Prüfung" after "Pr".
bool HighBytesAreHalves()
{
    return IsDoubleByteLanguage(GetLanguage());
}

bool IsBreakByte(unsigned char c, bool bHighHalves)
{
    if (c >= 0x80 && !bHighHalves)
        return false;
    return IsReturnSymbol(c) != 0;
}

// Decides the row that starts at iPos when at most iFit bytes go into it:
// *piRow gets the row's byte count, *piSkip the bytes consumed after it
// (line ends, blanks, dropped '/').
void NextRow(const unsigned char *t, int iLen, int iPos, int iFit, const WrapRule &rule, int *piRow, int *piSkip)
{
    int iRow = -1;
    int iSkip = 0;

    // A line end among the next iFit + 1 bytes, so that a line end right
    // after a full row is consumed with it.
    for (int k = 0; k <= iFit; ++k) {
        int i = iPos + k;
        if (i >= iLen) {
            iRow = k;
            iSkip = 1;
            break;
        }
        if (t[i] == '\r' && i + 1 < iLen && t[i + 1] == '\n') {
            iRow = k;
            iSkip = 2;
            break;
        }
        if (t[i] == '\n') {
            iRow = k;
            iSkip = 1;
            break;
        }
    }

    if (iRow < 0) {
        // No line end: the text goes on beyond iPos + iFit.
        const bool bHalves = HighBytesAreHalves();
        unsigned char last = t[iPos + iFit - 1];
        unsigned char next = t[iPos + iFit];
        if (rule.bDoubleByte && bHalves && IsCChar(last)) {
            int iCount = 0;
            for (int k = iFit - 1; k >= 0 && IsCChar(t[iPos + k]); --k)
                ++iCount;
            iRow = (iCount % 2) ? iFit - 1 : iFit;
        } else if (!IsBreakByte(last, bHalves) && IsBreakByte(next, bHalves)) {
            iRow = iFit;
            if (rule.bSkipBlanks) {
                while (iPos + iRow + iSkip < iLen && t[iPos + iRow + iSkip] == ' ')
                    ++iSkip;
            }
        } else if (!IsBreakByte(last, bHalves)) {
            // A word would be cut: end the row after the nearest break byte.
            iRow = iFit;
            for (int k = iFit - 2; k >= 0; --k) {
                if (IsBreakByte(t[iPos + k], bHalves)) {
                    iRow = k + 1;
                    break;
                }
            }
        } else {
            iRow = iFit;
        }
    }

    if (rule.bDropTailSlash) {
        while (iRow > 0 && IsTailDelSymbol(t[iPos + iRow - 1])) {
            --iRow;
            ++iSkip;
        }
    }

    // A row that would consume nothing (a double-byte character in a
    // one-byte column) takes the whole width instead, so wrapping advances.
    if (iRow + iSkip == 0)
        iRow = iFit;

    *piRow = iRow;
    *piSkip = iSkip;
}

int WrapColumn(const char *pText, int iWidth, char *pOutput, int iOutputSize, const WrapRule &rule)
{
    if (pText == nullptr || pOutput == nullptr || iWidth < 1 || iOutputSize < iWidth)
        return 0;
    const unsigned char *t = reinterpret_cast<const unsigned char *>(pText);
    int iLen = static_cast<int>(strlen(pText));
    int iRows = 0;
    int iPos = 0;
    while (iPos < iLen) {
        while (iPos < iLen && IsHeadDelSymbol(t[iPos]))
            ++iPos;
        int iRow = 0;
        int iSkip = 0;
        NextRow(t, iLen, iPos, iWidth, rule, &iRow, &iSkip);
        if ((iRows + 1) > iOutputSize / iWidth)
            break;
        char *pDst = pOutput + static_cast<size_t>(iRows) * iWidth;
        memcpy(pDst, t + iPos, iRow);
        memset(pDst + iRow, ' ', iWidth - iRow);
        ++iRows;
        iPos += iRow + iSkip;
    }
    return iRows;
}

int ArabicWrapColumn(const char *pText, int iWidth, char *pOutput, int iOutputSize, const WrapRule &rule,
                     bool bMeasureOneLess)
{
    if (pText == nullptr || pOutput == nullptr || iWidth < 1 || iOutputSize < iWidth)
        return 0;
    const unsigned char *t = reinterpret_cast<const unsigned char *>(pText);
    int iLen = static_cast<int>(strlen(pText));
    int iPixels = iWidth * GetSysCharWidth();
    std::string row;
    int iRows = 0;
    int iPos = 0;
    while (iPos < iLen) {
        while (iPos < iLen && IsHeadDelSymbol(t[iPos]))
            ++iPos;
        int n = iWidth;
        while (n > 1) {
            int iMeasure = bMeasureOneLess ? n - 1 : n;
            if (iMeasure > iLen - iPos)
                iMeasure = iLen - iPos;
            if (GetArabicTextWidth(pText + iPos, iMeasure) <= iPixels)
                break;
            --n;
        }
        int iRow = 0;
        int iSkip = 0;
        NextRow(t, iLen, iPos, n, rule, &iRow, &iSkip);
        if ((iRows + 1) > iOutputSize / iWidth)
            break;
        row.assign(pText + iPos, iRow);
        row.resize(iWidth + 1, '\0');
        FillArabicSpace(row.data(), iWidth);
        memcpy(pOutput + static_cast<size_t>(iRows) * iWidth, row.data(), iWidth);
        ++iRows;
        iPos += iRow + iSkip;
    }
    return iRows;
}

// One padding row of an Arabic table column: filler glyphs within a budget of
// 5 pixels per byte.
void ArabicPaddingRow(std::string &out, int iWidth)
{
    int iBudget = 5 * iWidth;
    for (int k = 0; k < iWidth; ++k) {
        unsigned char c;
        if (iBudget >= 12) {
            c = ARABIC_FILL_0;
            iBudget -= 12;
        } else if (iBudget >= 6) {
            c = ARABIC_FILL_1;
            iBudget -= 6;
        } else if (iBudget >= 2) {
            c = ARABIC_FILL_2;
            iBudget -= 2;
        } else if (iBudget >= 1) {
            c = ARABIC_FILL_3;
            iBudget -= 1;
        } else {
            c = ARABIC_FILL_4;
        }
        out.push_back(static_cast<char>(c));
    }
}

}  // namespace

// ---------------------------------------------------------------- byte classes

int IsReturnSymbol(unsigned char c)
{
    if (c >= '1' && c <= '9')
        return 0;
    if (c >= 'A' && c <= 'Z')
        return 0;
    if (c >= 'a' && c <= 'z')
        return 0;
    return 1;
}

int IsCChar(unsigned char c)
{
    return c >= 0x80 ? 1 : 0;
}

int IsHeadDelSymbol(unsigned char c)
{
    return c == '/' ? 1 : 0;
}

int IsTailDelSymbol(unsigned char c)
{
    return c == '/' ? 1 : 0;
}

// ---------------------------------------------------------------- wrapping

int InitColumn00(const char *pText, int iWidth, char *pOutput, int iOutputSize)
{
    if (IsArabic())
        return ArabicInitColumn00(pText, iWidth, pOutput, iOutputSize);
    return WrapColumn(pText, iWidth, pOutput, iOutputSize, kRule00);
}

int InitColumn11(const char *pText, int iWidth, char *pOutput, int iOutputSize)
{
    if (IsArabic())
        return ArabicInitColumn11(pText, iWidth, pOutput, iOutputSize);
    return WrapColumn(pText, iWidth, pOutput, iOutputSize, kRule11);
}

int ArabicInitColumn00(const char *pText, int iWidth, char *pOutput, int iOutputSize)
{
    return ArabicWrapColumn(pText, iWidth, pOutput, iOutputSize, kArabicRule00, false);
}

int ArabicInitColumn11(const char *pText, int iWidth, char *pOutput, int iOutputSize)
{
    return ArabicWrapColumn(pText, iWidth, pOutput, iOutputSize, kArabicRule11, true);
}

// ---------------------------------------------------------------- tables

char *FormatTableArray(const TABLEFORMAT *pFormat, char *pDest, int iSize, const char *const *ppTexts)
{
    if (pDest == nullptr || iSize <= 0)
        return pDest;
    if (pFormat == nullptr || ppTexts == nullptr || pFormat->iColumnNum < 1 ||
        pFormat->iColumnNum > FORMAT_MAX_COLUMNS) {
        pDest[0] = '\0';
        return pDest;
    }
    // The destination may be one of the texts (ListCtrlFormatText lays a text
    // out over itself): it is written only after every column is laid out.

    const int iCols = pFormat->iColumnNum;
    const bool bArabic = IsArabic();

    // Column 0 is trimmed; the caller's text is left as it is.
    std::string first = ppTexts[0] ? ppTexts[0] : "";
    first.push_back('\0');
    trim(first.data());

    char area[FORMAT_MAX_COLUMNS][FORMAT_COLUMN_SIZE];
    int iLayoutWidth[FORMAT_MAX_COLUMNS];
    int iColumnRows[FORMAT_MAX_COLUMNS];
    int iRowCount = 0;
    for (int c = 0; c < iCols; ++c) {
        int w = iCols == 1 ? pFormat->iColumnWidth[c] : pFormat->iColumnWidth[c] - 1;
        if (w < 0)
            w = 0;
        if (w > FORMAT_COLUMN_SIZE)
            w = FORMAT_COLUMN_SIZE;
        iLayoutWidth[c] = w;
        const char *pText = c == 0 ? first.c_str() : (ppTexts[c] ? ppTexts[c] : "");
        if (pFormat->iMode == 1 && pFormat->iColumnKind[c] == 1)
            iColumnRows[c] = InitColumn11(pText, w, area[c], FORMAT_COLUMN_SIZE);
        else
            iColumnRows[c] = InitColumn00(pText, w, area[c], FORMAT_COLUMN_SIZE);
        if (iColumnRows[c] > iRowCount)
            iRowCount = iColumnRows[c];
    }

    // Join row by row; columns with fewer rows are padded.
    const size_t kJoinMax = FORMAT_JOIN_SIZE - 1;
    std::string join;
    join.reserve(FORMAT_JOIN_SIZE + FORMAT_COLUMN_SIZE + 1);
    for (int r = 0; r < iRowCount && join.size() < kJoinMax; ++r) {
        for (int c = 0; c < iCols; ++c) {
            int w = iLayoutWidth[c];
            if (r < iColumnRows[c])
                join.append(area[c] + static_cast<size_t>(r) * w, w);
            else if (bArabic)
                ArabicPaddingRow(join, w);
            else
                join.append(w, ' ');
            if (iCols > 1)
                join.push_back(bArabic ? static_cast<char>(ARABIC_FILL_4) : ' ');
        }
    }
    if (join.size() > kJoinMax)
        join.resize(kJoinMax);
    if (join.size() > static_cast<size_t>(iSize - 1))
        join.resize(iSize - 1);
    memcpy(pDest, join.data(), join.size());
    pDest[join.size()] = '\0';
    return pDest;
}

char *FormatTable(const TABLEFORMAT *pFormat, char *pDest, int iSize, ...)
{
    const char *texts[FORMAT_MAX_COLUMNS] = {};
    int iCols = pFormat ? pFormat->iColumnNum : 0;
    if (iCols > FORMAT_MAX_COLUMNS)
        iCols = 0;  // refused by FormatTableArray; read no arguments
    va_list ap;
    va_start(ap, iSize);
    for (int c = 0; c < iCols; ++c)
        texts[c] = va_arg(ap, const char *);
    va_end(ap);
    return FormatTableArray(pFormat, pDest, iSize, texts);
}

// ---------------------------------------------------------------- helpers

char *trim(char *pText)
{
    if (pText == nullptr)
        return pText;
    size_t n = strlen(pText);
    while (n > 0 && (pText[n - 1] == ' ' || pText[n - 1] == '\t'))
        --n;
    pText[n] = '\0';
    size_t b = 0;
    while (b < n && (pText[b] == ' ' || pText[b] == '\t'))
        ++b;
    if (b > 0)
        memmove(pText, pText + b, n - b + 1);
    return pText;
}

int ChangeChar(char *pText)
{
    if (pText == nullptr)
        return 0;
    int i = 0;
    for (; pText[i] != '\0'; ++i) {
        if (pText[i] == '\\' && pText[i + 1] == 'n') {
            pText[i] = ' ';
            pText[i + 1] = '\n';
            ++i;
        }
    }
    return i;
}

int ListCtrlGetTextRowNum(const char *pText, int iWidth)
{
    if (pText == nullptr || iWidth < 1)
        return 0;
    size_t n = strlen(pText);
    return static_cast<int>((n + iWidth - 1) / iWidth);
}

int ListCtrlGetRowText(const char *pText, char *pBuffer, int iBufferSize, int iRow, int iWidth)
{
    if (pText == nullptr || pBuffer == nullptr || iBufferSize < 1 || iRow < 0 || iWidth < 1)
        return 0;
    size_t n = strlen(pText);
    size_t start = static_cast<size_t>(iRow) * iWidth;
    if (start >= n)
        return 0;
    size_t count = n - start;
    if (count > static_cast<size_t>(iWidth))
        count = iWidth;
    if (count > static_cast<size_t>(iBufferSize - 1))
        count = iBufferSize - 1;
    memcpy(pBuffer, pText + start, count);
    return static_cast<int>(count);
}

// ---------------------------------------------------------------- Arabic

int GetArabicTextWidth(const char *pText, int n)
{
    if (pText == nullptr || n <= 0)
        return 0;
    std::string part(pText, strnlen(pText, n));
    return getArabStringLen(part.c_str());
}

int GetArabicStringDotNumber(const char *pText)
{
    if (pText == nullptr)
        return 0;
    return getArabStringLen(pText);
}

void FillArabicSpace(char *pRow, int iWidth)
{
    if (pRow == nullptr)
        return;
    static const unsigned char kFill[4] = {ARABIC_FILL_0, ARABIC_FILL_1, ARABIC_FILL_2, ARABIC_FILL_3};
    int iPixels = iWidth * GetSysCharWidth();
    int iLen = static_cast<int>(strlen(pRow));
    while (iLen < iWidth) {
        int iRemain = iPixels - GetArabicStringDotNumber(pRow);
        unsigned char c = ARABIC_FILL_4;
        for (unsigned char f : kFill) {
            char glyph[2] = {static_cast<char>(f), '\0'};
            if (getArabStringLen(glyph) <= iRemain) {
                c = f;
                break;
            }
        }
        pRow[iLen++] = static_cast<char>(c);
        pRow[iLen] = '\0';
    }
}
