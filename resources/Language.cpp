// Language of the process, date and time formats, data file names.
// The message table ShowText is generated at build time from ShowText.txt.
#include "resources/Language.h"

#include <cstdio>
#include <cstring>

#include "platform/device.h"

// Current language number; -1 until the first GetLanguage or SetLanguage.
static int s_iLanguage = -1;

char FileName[FILENAME_COUNT][FILENAME_SIZE];

namespace {

struct LanguageInfo {
    const char *code;
    const char *charset;  // iconv name of the encoding of its texts
};

// English texts are plain ASCII, drawn through the Latin-1 charset.
const LanguageInfo kLanguages[LANGUAGE_COUNT] = {
    {"EN", "ISO-8859-1"}, {"CN", "GB2312"},     {"JP", "EUC-JP"},     {"DE", "ISO-8859-1"},
    {"HK", "BIG5"},       {"FR", "ISO-8859-1"}, {"PT", "ISO-8859-1"}, {"RU", "ISO-8859-5"},
    {"IT", "ISO-8859-1"}, {"ES", "ISO-8859-1"}, {"PL", "ISO-8859-2"}, {"TR", "ISO-8859-9"},
    {"NL", "ISO-8859-1"}, {"GR", "ISO-8859-7"}, {"HU", "ISO-8859-2"}, {"AR", "ISO-8859-6"},
};

// Device system-language value -> language number.
const int kDeviceLanguage[17] = {0, 0, 1, 4, 2, 3, 5, 8, 7, 9, 6, 10, 11, 12, 15, 13, 14};

bool ValidLanguage(int iLanguage) { return iLanguage >= 0 && iLanguage < LANGUAGE_COUNT; }

// Builds directory + suffix into a slot; false (slot left empty) when it
// would not fit in FILENAME_SIZE - 1 characters.
bool BuildName(char *pSlot, const char *pDirectory, const char *pSuffix)
{
    int n = std::snprintf(pSlot, FILENAME_SIZE, "%s%s", pDirectory, pSuffix);
    if (n < 0 || n >= FILENAME_SIZE) {
        pSlot[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace

int DeviceLanguageToLanguage(int iDeviceValue)
{
    if (iDeviceValue < 0 || iDeviceValue >= (int)(sizeof kDeviceLanguage / sizeof kDeviceLanguage[0]))
        return LANG_EN;
    return kDeviceLanguage[iDeviceValue];
}

const char *GetLanguageCode(int iLanguage)
{
    return kLanguages[ValidLanguage(iLanguage) ? iLanguage : LANG_EN].code;
}

const char *GetLanguageCharset(int iLanguage)
{
    return kLanguages[ValidLanguage(iLanguage) ? iLanguage : LANG_EN].charset;
}

bool IsDoubleByteLanguage(int iLanguage)
{
    return iLanguage == LANG_CN || iLanguage == LANG_JP || iLanguage == LANG_HK;
}

void SetLanguage(int iLanguage)
{
    if (iLanguage >= LANGUAGE_COUNT)
        return;
    s_iLanguage = iLanguage;
    if (ValidLanguage(iLanguage))
        SetDeviceCharset(GetLanguageCharset(iLanguage));
}

int GetLanguage(void)
{
    if (s_iLanguage == -1)
        SetLanguage(DeviceLanguageToLanguage(getLanguage(0)));
    else if (s_iLanguage < 0)
        SetLanguage(LANG_EN);
    return s_iLanguage;
}

void SetDateString(char *pBuffer, int iYear, int iMonth, int iDay)
{
    if (pBuffer == nullptr)
        return;
    const int y = iYear, m = iMonth, d = iDay;
    switch (GetLanguage()) {
    case LANG_CN:
    case LANG_HU:
        std::snprintf(pBuffer, DATE_STRING_SIZE, "%d.%d.%d", y, m, d);
        break;
    case LANG_JP:
        std::snprintf(pBuffer, DATE_STRING_SIZE, "%d/%02d/%02d", y, m, d);
        break;
    case LANG_DE:
    case LANG_RU:
    case LANG_TR:
        std::snprintf(pBuffer, DATE_STRING_SIZE, "%02d.%02d.%d", d, m, y);
        break;
    case LANG_HK:
        std::snprintf(pBuffer, DATE_STRING_SIZE, "%d/%d/%d", y, m, d);
        break;
    case LANG_FR:
    case LANG_IT:
    case LANG_ES:
        std::snprintf(pBuffer, DATE_STRING_SIZE, "%02d/%02d/%d", d, m, y);
        break;
    case LANG_PT:
        std::snprintf(pBuffer, DATE_STRING_SIZE, "%02d-%02d-%d", d, m, y);
        break;
    case LANG_PL:
        std::snprintf(pBuffer, DATE_STRING_SIZE, "%d-%d-%d", y, m, d);
        break;
    case LANG_NL:
        std::snprintf(pBuffer, DATE_STRING_SIZE, "%d-%d-%d", d, m, y);
        break;
    default:  // English, Greek, Arabic
        std::snprintf(pBuffer, DATE_STRING_SIZE, "%d/%d/%d", m, d, y);
        break;
    }
}

char *SetTimeString(char *pBuffer, int iHour, int iMinute, int iSecond)
{
    if (pBuffer == nullptr)
        return pBuffer;
    const bool bMorning = iHour < 12;
    const int h12 = iHour <= 12 ? iHour : iHour - 12;
    switch (GetLanguage()) {
    case LANG_CN:
    case LANG_JP:
    case LANG_PT:
    case LANG_RU:
    case LANG_ES:
    case LANG_NL:
    case LANG_HU:
        std::snprintf(pBuffer, TIME_STRING_SIZE, "%d:%02d:%02d", iHour, iMinute, iSecond);
        break;
    case LANG_DE:
    case LANG_FR:
    case LANG_PL:
    case LANG_TR:
        std::snprintf(pBuffer, TIME_STRING_SIZE, "%02d:%02d:%02d", iHour, iMinute, iSecond);
        break;
    case LANG_HK:
        // Big5 words for morning and afternoon, written before the time.
        std::snprintf(pBuffer, TIME_STRING_SIZE, "%s%02d:%02d:%02d",
                      bMorning ? "\xA4\x57\xA4\xC8" : "\xA4\x55\xA4\xC8", h12, iMinute, iSecond);
        break;
    case LANG_IT:
        std::snprintf(pBuffer, TIME_STRING_SIZE, "%d.%02d.%02d", iHour, iMinute, iSecond);
        break;
    case LANG_GR:
        // ISO 8859-7 abbreviations for before and after noon.
        std::snprintf(pBuffer, TIME_STRING_SIZE, "%d.%02d.%02d %s", h12, iMinute, iSecond,
                      bMorning ? "\xF0\xEC" : "\xEC\xEC");
        break;
    default:  // English, Arabic
        std::snprintf(pBuffer, TIME_STRING_SIZE, "%d:%02d:%02d %s", h12, iMinute, iSecond,
                      bMorning ? "AM" : "PM");
        break;
    }
    return pBuffer;
}

int InitFileName(const char *pDirectory)
{
    const char *ll = GetLanguageCode(GetLanguage());
    char suffix[40];

    if (pDirectory == nullptr) {
        std::snprintf(suffix, sizeof suffix, "HELP/HELP_%s.GAG", ll);
        BuildName(FileName[FN_HELP], "", suffix);
        std::snprintf(suffix, sizeof suffix, "INI_%s", ll);
        BuildName(FileName[FN_INI], "", suffix);
        return 0;
    }

    // The longest appended part is "/DSTREAM_BOUNDS.GAG"; a directory too long
    // for it leaves every make slot empty, so that no slot holds a cut-off
    // name that could open some other file.
    static const struct {
        int slot;
        const char *fmt;  // %s = language code
    } kMakeNames[] = {
        {FN_TEXT, "/TEXT_%s.GAG"},       {FN_TCODE, "/TCODE_%s.GAG"},
        {FN_TCODES, "/TCODES_%s.GAG"},   {FN_TCODEH, "/TCODEH_%s.GAG"},
        {FN_DSTREAM, "/DSTREAM_%s.GAG"}, {FN_DSTREAM_BOUNDS, "/DSTREAM_BOUNDS.GAG"},
        {FN_DSTREAMH, "/DSTREAMH_%s.GAG"}, {FN_DSTREAMU, "/DSTREAMU_%s.GAG"},
        {FN_PICTURE, "/PICTURE.GAG"},    {FN_BMP, "/BMP/"},
    };
    bool bFits = true;
    for (const auto &name : kMakeNames) {
        std::snprintf(suffix, sizeof suffix, name.fmt, ll);
        bFits = BuildName(FileName[name.slot], pDirectory, suffix) && bFits;
    }
    if (bFits)
        return 0;
    for (const auto &name : kMakeNames)
        FileName[name.slot][0] = '\0';
    std::printf("InitFileName: make directory too long (%zu characters)\n", std::strlen(pDirectory));
    return -1;
}
