// Fuzz target: text wrapping and table layout.  The input: byte 0 the
// language, byte 1 the mode, byte 2 the column count, bytes 3-4 the
// destination size, bytes 5-6 the output size of the single-column calls,
// then per column a kind byte and a 2-byte signed width, then the column
// texts separated by zero bytes.  Buffers are exactly as large as the
// callers say, so any write beyond them is caught.
#include "resources/Language.h"
#include "tests/fuzz/fuzz_support.h"
#include "widgets/FormatText.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Reader {
    const uint8_t *p;
    size_t left;
    int Byte()
    {
        if (left == 0)
            return 0;
        left--;
        return *p++;
    }
    int Signed16() { return static_cast<int16_t>(static_cast<uint16_t>((Byte() << 8) | Byte())); }
};

// Wrapping writes whole rows of the width, and never more than fit.
void CheckWrap(int (*wrap)(const char *, int, char *, int), const char *pText, int iWidth, int iOutSize)
{
    std::vector<char> out(static_cast<size_t>(std::max(iOutSize, 1)));
    const int iRows = wrap(pText, iWidth, out.data(), iOutSize);
    FUZZ_CHECK(iRows >= 0);
    if (iRows > 0)
        FUZZ_CHECK(iWidth >= 1 && static_cast<long long>(iRows) * iWidth <= iOutSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader in{data, size};
    static const int languages[] = {LANG_EN, LANG_CN, LANG_AR, LANG_HK, LANG_RU};
    const int iLanguage = languages[in.Byte() % 5];
    SetLanguage(iLanguage);
    // Arabic padding measures the row again for every filler byte, so its
    // cost grows with the square of the width: Arabic widths stay within
    // what a screen or printer row could ever be.
    const int iWidthRange = iLanguage == LANG_AR ? 130 : 1100;

    TABLEFORMAT format = {};
    format.iMode = in.Byte() % 5;                   // 4 is no known mode
    format.iColumnNum = in.Byte() % 28 - 2;         // -2 to 25
    const int iDestSize = in.Signed16() % 4100;     // negative sizes too
    const int iOutSize = in.Signed16() % 2100;
    const int iColumns = std::clamp(format.iColumnNum, 0, FORMAT_MAX_COLUMNS);
    for (int c = 0; c < iColumns; c++) {
        format.iColumnKind[c] = in.Byte() % 3;
        format.iColumnWidth[c] = in.Signed16() % iWidthRange;
    }

    // The texts: the rest of the input, split at zero bytes.
    std::vector<std::string> texts;
    std::string rest(reinterpret_cast<const char *>(in.p), in.left);
    size_t start = 0;
    while (texts.size() < FORMAT_MAX_COLUMNS) {
        const size_t end = rest.find('\0', start);
        texts.push_back(rest.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const char *ppTexts[FORMAT_MAX_COLUMNS] = {};
    for (size_t c = 0; c < texts.size(); c++)
        ppTexts[c] = texts[c].c_str();  // the rest stay null: empty texts

    // The table, through the array and the argument-list forms: the result
    // is terminated inside the destination and both forms agree.
    const size_t destBytes = static_cast<size_t>(std::max(iDestSize, 1));
    std::vector<char> dest(destBytes, 'x'), dest2(destBytes, 'y');
    FormatTableArray(&format, dest.data(), iDestSize, ppTexts);
    FormatTable(&format, dest2.data(), iDestSize, ppTexts[0], ppTexts[1], ppTexts[2], ppTexts[3], ppTexts[4],
                ppTexts[5], ppTexts[6], ppTexts[7], ppTexts[8], ppTexts[9], ppTexts[10], ppTexts[11], ppTexts[12],
                ppTexts[13], ppTexts[14], ppTexts[15], ppTexts[16], ppTexts[17], ppTexts[18], ppTexts[19],
                ppTexts[20], ppTexts[21], ppTexts[22], ppTexts[23]);
    if (iDestSize > 0) {
        const size_t len = strnlen(dest.data(), destBytes);
        FUZZ_CHECK(len < destBytes && len < FORMAT_JOIN_SIZE);
        FUZZ_CHECK(strcmp(dest.data(), dest2.data()) == 0);
        // Laid out over its own text, as the plain-text row builder does.
        std::vector<char> own(destBytes, '\0');
        memcpy(own.data(), texts[0].data(), std::min(texts[0].size(), destBytes - 1));
        const char *ppOwn[FORMAT_MAX_COLUMNS] = {};
        std::copy(std::begin(ppTexts), std::end(ppTexts), std::begin(ppOwn));
        ppOwn[0] = own.data();
        std::vector<char> expect(destBytes);
        FormatTableArray(&format, expect.data(), iDestSize, ppOwn);
        FormatTableArray(&format, own.data(), iDestSize, ppOwn);
        FUZZ_CHECK(strcmp(own.data(), expect.data()) == 0);
    }

    // Single columns with the first column's width.
    const char *pText = texts[0].c_str();
    const int iWidth = iColumns > 0 ? format.iColumnWidth[0] : 0;
    CheckWrap(InitColumn00, pText, iWidth, iOutSize);
    CheckWrap(InitColumn11, pText, iWidth, iOutSize);
    if (iWidth < 130) {
        CheckWrap(ArabicInitColumn00, pText, iWidth, iOutSize);
        CheckWrap(ArabicInitColumn11, pText, iWidth, iOutSize);
    }

    // Rows of a laid-out text.
    const int iRowCount = ListCtrlGetTextRowNum(pText, iWidth);
    FUZZ_CHECK(iRowCount >= 0);
    const int iBufferSize = std::max(iOutSize, 1) % 64 + 1;
    for (int r = -1; r <= std::min(iRowCount, 50); r++) {
        std::vector<char> row(static_cast<size_t>(iBufferSize), '\0');
        const int n = ListCtrlGetRowText(pText, row.data(), iBufferSize, r, iWidth);
        FUZZ_CHECK(n >= 0 && n < iBufferSize && (n == 0 || n <= iWidth));
    }

    // Helpers that change a text in place.
    std::string copy = texts[0];
    trim(copy.data());
    FUZZ_CHECK(strlen(copy.c_str()) <= texts[0].size());
    copy = texts[0];
    FUZZ_CHECK(ChangeChar(copy.data()) == static_cast<int>(texts[0].size()));
    if (iWidth >= 1 && iWidth < 130) {
        std::vector<char> arabicRow(static_cast<size_t>(iWidth) + 1, '\0');
        memcpy(arabicRow.data(), pText, std::min<size_t>(texts[0].size(), static_cast<size_t>(iWidth)));
        FillArabicSpace(arabicRow.data(), iWidth);
        FUZZ_CHECK(strlen(arabicRow.data()) == static_cast<size_t>(iWidth));
    }
    FUZZ_CHECK(GetArabicTextWidth(pText, iOutSize) >= 0);
    return 0;
}
