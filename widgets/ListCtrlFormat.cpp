// Row builders of the list items.
#include "widgets/ListCtrlFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "resources/Language.h"
#include "widgets/FormatText.h"

namespace {

// A record's text, zero-terminated even when it fills the whole lookup size.
struct LookupBuffer {
    // The extra byte stays zero because Lookup clears the whole array and passes only
    // LISTCTRL_LOOKUP_SIZE to IdSearch, so First() always ends inside the array.
    char text[LISTCTRL_LOOKUP_SIZE + 1];
    int iFound = 0;  // bytes found; 0 or negative: nothing

    // The first string of the record.
    const char *First() const { return text; }
    // The string stored behind the first one's zero, or "".
    const char *Second() const
    {
        // Finds the first zero within the found bytes; a second string exists only if found bytes
        // follow that zero. Example: "P0100\0Sensor" with iFound 12 gives n 5 and returns text +
        // 6, while iFound 6 makes the zero the last found byte and returns "".
        if (iFound <= 0)
            return "";
        const size_t n = strnlen(text, iFound);
        return n + 1 < static_cast<size_t>(iFound) ? text + n + 1 : "";
    }
    bool Found() const { return iFound > 0; }
};

void Lookup(const unsigned char *pID, FileIssue *pLib, LookupBuffer &buf)
{
    // Clearing before the early return means a missing ID or library leaves an empty, not-found
    // buffer instead of text from an earlier lookup.
    memset(buf.text, 0, sizeof buf.text);
    buf.iFound = 0;
    if (pID == nullptr || pLib == nullptr)
        return;
    buf.iFound = IdSearch(pID, buf.text, LISTCTRL_LOOKUP_SIZE, pLib);
}

const char *Message(int iRow)
{
    // Indexed by message row and the current language, so the same row reads in the user's
    // language.
    return ShowText[iRow][GetLanguage()];
}

bool IsArabic()
{
    return GetLanguage() == LANG_AR;
}

// Copies a text, cut to fit, zero-terminated.
int CopyOut(char *pDest, int iSize, const char *pText)
{
    // Returns the bytes copied, without the terminator; with iSize 4, "ID undefined." is cut to
    // "ID ".
    if (pDest == nullptr || iSize < 1)
        return -1;
    const size_t n = std::min(strlen(pText), static_cast<size_t>(iSize - 1));
    memcpy(pDest, pText, n);
    pDest[n] = '\0';
    return static_cast<int>(n);
}

int Table(const TABLEFORMAT &fmt, char *pDest, int iSize, const char *const *ppTexts)
{
    if (pDest == nullptr || iSize < 1)
        return -1;
    FormatTableArray(&fmt, pDest, iSize, ppTexts);
    // The length is measured from the result, so the return follows whatever FormatTableArray
    // wrote.
    return static_cast<int>(strlen(pDest));
}

TABLEFORMAT MakeFormat(int iMode, int iColumns, const int *piKinds, const int *piWidths)
{
    // Value-initialised so fields not set here stay zero; piKinds and piWidths must each hold
    // iColumns entries.
    TABLEFORMAT fmt{};
    fmt.iMode = iMode;
    fmt.iColumnNum = iColumns;
    for (int c = 0; c < iColumns; ++c) {
        fmt.iColumnKind[c] = piKinds[c];
        fmt.iColumnWidth[c] = piWidths[c];
    }
    return fmt;
}

// The message "[%x,%x,%x,%x],..." filled with the four ID bytes.  Only "%x"
// and "%%" are expanded, so a translation can never make it read more
// arguments than there are.
std::string ReferToManual(const unsigned char *pID)
{
    const char *pFormat = Message(ST_REFER_TO_MANUAL);
    std::string out;
    int iNext = 0;
    for (const char *s = pFormat; *s; ++s) {
        // Each "%x" takes the next ID byte as lowercase hex without padding, so byte 0x0A prints
        // "a". Once four bytes are used, a further "%x" falls to the last branch and is copied
        // literally, and a lone '%' at the end is copied as is.
        if (s[0] == '%' && s[1] == 'x' && iNext < 4) {
            char hex[8];
            snprintf(hex, sizeof hex, "%x", pID[iNext++]);
            out += hex;
            // Skips the 'x' consumed together with the '%'.
            ++s;
        } else if (s[0] == '%' && s[1] == '%') {
            out += '%';
            ++s;
        } else {
            out += *s;
        }
    }
    return out;
}

int OneColumnById(const unsigned char *pID, FileIssue *pLib, char *pDest, int iSize, int iWidth)
{
    if (pDest == nullptr || iSize < 1)
        return -1;
    LookupBuffer buf;
    Lookup(pID, pLib, buf);
    if (!buf.Found())
        return CopyOut(pDest, iSize, Message(ST_ID_UNDEFINED));
    const int kinds[1] = {0};
    const int widths[1] = {iWidth};
    // One column of kind 0 spanning the whole row width, laid out in mode 2.
    const TABLEFORMAT fmt = MakeFormat(2, 1, kinds, widths);
    const char *texts[1] = {buf.First()};
    return Table(fmt, pDest, iSize, texts);
}

bool IsNoStatus(const unsigned char *pID)
{
    // A null ID counts as no status, the same as FF FF FF FF, so either gives a blank status
    // column.
    return pID == nullptr || (pID[0] == 0xFF && pID[1] == 0xFF && pID[2] == 0xFF && pID[3] == 0xFF);
}

// A field of the box information record: up to its first zero or its end.
std::string InfoField(const unsigned char *pInfo, int iOffset, int iLength)
{
    const char *p = reinterpret_cast<const char *>(pInfo) + iOffset;
    // strnlen stops at iLength, so a field that fills its bytes without a zero is cut at its end.
    return std::string(p, strnlen(p, iLength));
}

}  // namespace

int ListCtrlFormatMenu(const unsigned char *pID, FileIssue *pLib, char *pDest, int iSize, int iWidth)
{
    return OneColumnById(pID, pLib, pDest, iSize, iWidth);
}

int ListCtrlFormatStreamName(const unsigned char *pID, FileIssue *pLib, char *pDest, int iSize, int iWidth)
{
    return OneColumnById(pID, pLib, pDest, iSize, iWidth);
}

int ListCtrlFormatTroubleCode(const unsigned char *pCodeID, const unsigned char *pStatusID, FileIssue *pCodeLib,
                              FileIssue *pStatusLib, char *pDest, int iSize, int iWidth, const char *pCodeText)
{
    if (pDest == nullptr || iSize < 1)
        return -1;
    LookupBuffer code;
    Lookup(pCodeID, pCodeLib, code);
    std::string strCode;
    std::string strDescription;
    // The record gives code and description; failing that, the caller's code text with the manual
    // reference; failing that, the undefined message. The code-text branch also needs pCodeID
    // because ReferToManual reads its four bytes.
    if (code.Found()) {
        strCode = code.First();
        strDescription = code.Second();
    } else if (pCodeText != nullptr && pCodeText[0] != '\0' && pCodeID != nullptr) {
        strCode = pCodeText;
        strDescription = ReferToManual(pCodeID);
    } else if (pStatusLib == nullptr) {
        return CopyOut(pDest, iSize, Message(ST_ID_UNDEFINED));
    } else {
        strDescription = Message(ST_ID_UNDEFINED);
    }

    if (pStatusLib == nullptr) {
        const int kinds[2] = {1, 0};
        // With iWidth 40 the columns are 6 and 34 characters.
        const int widths[2] = {LISTCTRL_CODE_WIDTH, iWidth - LISTCTRL_CODE_WIDTH};
        const TABLEFORMAT fmt = MakeFormat(1, 2, kinds, widths);
        const char *texts[2] = {strCode.c_str(), strDescription.c_str()};
        return Table(fmt, pDest, iSize, texts);
    }

    std::string strStatus;
    if (IsNoStatus(pStatusID)) {
        // A single space stands in the status column when no status applies.
        strStatus = " ";
    } else {
        LookupBuffer status;
        Lookup(pStatusID, pStatusLib, status);
        strStatus = status.Found() ? status.First() : Message(ST_ID_UNDEFINED);
    }
    const int kinds[3] = {1, 0, 0};
    // With iWidth 40 the columns are 6, 24 and 10 characters.
    const int widths[3] = {LISTCTRL_CODE_WIDTH, iWidth - LISTCTRL_CODE_WIDTH - LISTCTRL_STATUS_WIDTH,
                           LISTCTRL_STATUS_WIDTH};
    const TABLEFORMAT fmt = MakeFormat(1, 3, kinds, widths);
    const char *texts[3] = {strCode.c_str(), strDescription.c_str(), strStatus.c_str()};
    return Table(fmt, pDest, iSize, texts);
}

int ListCtrlFormatDataStream(const char *pName, const char *pValue, const char *pUnit, char *pDest, int iSize,
                             int iWidth)
{
    if (pDest == nullptr || iSize < 1)
        return -1;
    std::string strValue;
    // A null value drops both the value and its separator, leaving only the unit.
    if (pValue != nullptr) {
        strValue = pValue;
        strValue += IsArabic() ? static_cast<char>(ARABIC_FILL_1) : ' ';
    }
    strValue += pUnit ? pUnit : "";
    const int kinds[2] = {0, 1};
    const int widths[2] = {iWidth - LISTCTRL_VALUE_WIDTH, LISTCTRL_VALUE_WIDTH};
    const TABLEFORMAT fmt = MakeFormat(1, 2, kinds, widths);
    const char *texts[2] = {pName ? pName : "", strValue.c_str()};
    return Table(fmt, pDest, iSize, texts);
}

int ListCtrlFormatActiveTest(const unsigned char *pID, const char *pValue, FileIssue *pLib, char *pDest, int iSize,
                             int iWidth)
{
    if (pDest == nullptr || iSize < 1)
        return -1;
    LookupBuffer buf;
    Lookup(pID, pLib, buf);
    if (!buf.Found())
        return CopyOut(pDest, iSize, Message(ST_ID_UNDEFINED));
    // The record's second string is the unit; with a null pValue the column reads a blank and then
    // the unit.
    std::string strValue = pValue ? pValue : "";
    strValue += ' ';
    strValue += buf.Second();
    const int kinds[2] = {0, 0};
    const int widths[2] = {iWidth - LISTCTRL_VALUE_WIDTH, LISTCTRL_VALUE_WIDTH};
    const TABLEFORMAT fmt = MakeFormat(0, 2, kinds, widths);
    const char *texts[2] = {buf.First(), strValue.c_str()};
    return Table(fmt, pDest, iSize, texts);
}

int ListCtrlFormatText(char *pText, int iSize, int iWidth)
{
    if (pText == nullptr || iSize < 1)
        return -1;
    // ChangeChar's return is used as the text's length for the fit test below and for the early
    // return.
    const int iLen = ChangeChar(pText);
    // A width below one character would lay the text out as nothing: it is
    // left as it is then.
    if (iWidth < 1 || (iLen <= iWidth && strchr(pText, '\n') == nullptr))
        return iLen;
    const int kinds[1] = {0};
    const int widths[1] = {iWidth};
    const TABLEFORMAT fmt = MakeFormat(0, 1, kinds, widths);
    const char *texts[1] = {pText};
    // Source and destination are the same buffer of iSize bytes.
    return Table(fmt, pText, iSize, texts);
}

int ListCtrlFormatVersion(char *pDest, int iSize, const unsigned char *pInfo, const char *pLabel1,
                          const char *pLabel2, const char *pLabel3, const char *pLabel4)
{
    if (pDest == nullptr || iSize < 1)
        return -1;
    const char *labels[4] = {pLabel1 ? pLabel1 : "", pLabel2 ? pLabel2 : "", pLabel3 ? pLabel3 : "",
                             pLabel4 ? pLabel4 : ""};
    std::string values[4];
    // A null pInfo leaves all four values empty while the labels are still shown.
    if (pInfo != nullptr) {
        values[0] = InfoField(pInfo, 0, 8);    // software version
        values[1] = InfoField(pInfo, 8, 8);    // hardware version
        values[2] = InfoField(pInfo, 31, 13);  // serial number
        values[3] = InfoField(pInfo, 16, 15);  // production date
    }
    size_t iLongestLabel = 0;
    size_t iLongestValue = 0;
    std::string strLabels;
    std::string strValues;
    for (int k = 0; k < 4; ++k) {
        iLongestLabel = std::max(iLongestLabel, strlen(labels[k]));
        iLongestValue = std::max(iLongestValue, values[k].size());
        if (k > 0) {
            // "\n \n" puts a row holding a blank between entries, and both columns get the same
            // separators so each label stays level with its value.
            strLabels += "\n \n";
            strValues += "\n \n";
        }
        strLabels += labels[k];
        strValues += values[k];
    }
    strValues += '\n';
    const int kinds[2] = {0, 0};
    // Example: longest label 16 and longest value 13 give column widths 17 and 16, leaving room
    // beyond the longest text in each column.
    const int widths[2] = {static_cast<int>(iLongestLabel) + 1, static_cast<int>(iLongestValue) + 3};
    const TABLEFORMAT fmt = MakeFormat(0, 2, kinds, widths);
    const char *texts[2] = {strLabels.c_str(), strValues.c_str()};
    return Table(fmt, pDest, iSize, texts);
}
