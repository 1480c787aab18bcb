// Language of the process, the multilingual message table, date and time
// formats and the names of the language- and make-dependent data files.
#pragma once

// Language numbers: the index of every multilingual table.
enum {
    LANG_EN = 0,  // English, ASCII
    LANG_CN = 1,  // Chinese simplified, GB2312 (double-byte)
    LANG_JP = 2,  // Japanese, EUC-JP (double-byte)
    LANG_DE = 3,  // German, ISO 8859-1
    LANG_HK = 4,  // Chinese traditional, Big5 (double-byte)
    LANG_FR = 5,  // French, ISO 8859-1
    LANG_PT = 6,  // Portuguese, ISO 8859-1
    LANG_RU = 7,  // Russian, ISO 8859-5
    LANG_IT = 8,  // Italian, ISO 8859-1
    LANG_ES = 9,  // Spanish, ISO 8859-1
    LANG_PL = 10, // Polish, ISO 8859-2
    LANG_TR = 11, // Turkish, ISO 8859-9
    LANG_NL = 12, // Dutch, ISO 8859-1
    LANG_GR = 13, // Greek, ISO 8859-7
    LANG_HU = 14, // Hungarian, ISO 8859-2
    LANG_AR = 15, // Arabic, ISO 8859-6, the only right-to-left language
    LANGUAGE_COUNT = 16
};

// Current language number 0 to 15.  The first call of a process asks the
// device for its system language (getLanguage) and stores the mapped number.
int GetLanguage(void);
// Sets the language when iLanguage is below 16 (other values are ignored) and
// switches the text charset of the window system to the language's encoding.
void SetLanguage(int iLanguage);

// Language number for a device system-language value (0 to 16; others give 0).
int DeviceLanguageToLanguage(int iDeviceValue);
// Two-letter code of a language ("EN" ... "AR"); "EN" for numbers out of range.
const char *GetLanguageCode(int iLanguage);
// iconv name of a language's text encoding ("ISO-8859-1" for English, since
// ASCII is a subset; "ISO-8859-1" also for numbers out of range).
const char *GetLanguageCharset(int iLanguage);
// True for the double-byte encodings (languages 1, 2 and 4).
bool IsDoubleByteLanguage(int iLanguage);

// Date and time texts in the current language's format.  The buffer must hold
// DATE_STRING_SIZE / TIME_STRING_SIZE bytes; a null buffer is left alone.
#define DATE_STRING_SIZE 40
#define TIME_STRING_SIZE 48
void SetDateString(char *pBuffer, int iYear, int iMonth, int iDay);
char *SetTimeString(char *pBuffer, int iHour, int iMinute, int iSecond);

// ---------------------------------------------------------------- messages
// Rows of ShowText, one fixed message each, in row order.
enum ShowTextRow {
    ST_ACTUATION_TEST = 0,
    ST_TROUBLE_CODE,
    ST_SELECT_DATA_ITEM,
    ST_PAGE_UP,
    ST_PAGE_DOWN,
    ST_OK,
    ST_HOME,
    ST_BACK,
    ST_PRINT,
    ST_HELP,
    ST_BACK_SPACE,            // 10
    ST_CANCEL,
    ST_YES,
    ST_NO,
    ST_RETRY,
    ST_DIGITAL,
    ST_GRAPHIC,
    ST_DATA_STREAM,
    ST_INFORMATION,
    ST_PROCESSING,
    ST_ERROR,                 // 20
    ST_INPUT_RANGE,
    ST_QUIT,
    ST_BLANK_LABEL,
    ST_START,
    ST_SELECT_VEHICLE_MAKE,
    ST_SELECT_SOFTWARE_VER,
    ST_INITIALIZATION,
    ST_RESETTING,
    ST_RESETTING_SUCCESS,
    ST_CHECKING,              // 30
    ST_CHECKING_SUCCESS,
    ST_CHECKING_FAILURE,
    ST_DOWNLOADING,
    ST_DOWNLOADING_SUCCESS,
    ST_DOWNLOADING_FAILURE,
    ST_DOWNLOAD_NOT_FOUND,
    ST_BOX_VERSION,
    ST_SOFTWARE_VERSION,
    ST_HARDWARE_VERSION,
    ST_SERIAL_NUMBER,         // 40
    ST_PRODUCE_DATE,
    ST_DISPLAY_BEFORE_CHECKING,
    ST_COMMUNICATION_ERROR,
    ST_BOX_INFO,
    ST_GRAPHIC_1,
    ST_GRAPHIC_2,
    ST_SELECT_TROUBLE_CODE_HELP,
    ST_SELECT_DATA_STREAM_HELP,
    ST_NO_PAPER,
    ST_NOT_ONLINE,            // 50
    ST_PRINTER_ERROR,
    ST_SELECT_MENU,
    ST_REPORT_TITLE,
    ST_DATE,
    ST_TOTAL_CODES,
    ST_CODE,
    ST_STREAM_REPORT_HEADER,
    ST_REALLY_QUIT,
    ST_ID_UNDEFINED,
    ST_DIAG_SOCKET_LOCATION,  // 60
    ST_NO_INFORMATION,
    ST_NO_HELP_TEXT,
    ST_REFER_TO_MANUAL,
    ST_VISIT_WEB_SITE,
    ST_OPEN,
    ST_SAVE_AS,
    ST_FILE_NAME,
    ST_FILE_TYPE,
    ST_FILE_PATH,
    ST_SAVE,                  // 70
    ST_STREAM_SAVE,
    ST_SAVE_2,
    ST_STOP,
    ST_DISPLAY,
    ST_DELETE,
    ST_ARROW_RIGHT,
    ST_ARROW_LEFT,
    ST_STREAM_RECORD,
    ST_STREAM_DISPLAY,
    ST_CLEAR,                 // 80
    ST_CLEAR_RECORD,
    ST_REALLY,
    SHOWTEXT_ROWS             // 83
};

// One row of 16 texts per message, in language-number order, each in its
// language's encoding.  Use ShowText[row][GetLanguage()].
extern const char *const ShowText[SHOWTEXT_ROWS][LANGUAGE_COUNT];
// Longest text in bytes any language may have in a row: the room its
// English text is shown in (button widths, aligned report columns ...).
extern const unsigned short ShowTextMaxLen[SHOWTEXT_ROWS];

// ---------------------------------------------------------------- data files
// Slots of FileName (LL = language code, DIR = the make directory).
enum FileNameSlot {
    FN_TEXT = 0,        // DIR/TEXT_LL.GAG
    FN_TCODE,           // DIR/TCODE_LL.GAG
    FN_TCODES,          // DIR/TCODES_LL.GAG
    FN_TCODEH,          // DIR/TCODEH_LL.GAG
    FN_DSTREAM,         // DIR/DSTREAM_LL.GAG
    FN_DSTREAM_BOUNDS,  // DIR/DSTREAM_BOUNDS.GAG
    FN_DSTREAMH,        // DIR/DSTREAMH_LL.GAG
    FN_DSTREAMU,        // DIR/DSTREAMU_LL.GAG
    FN_HELP,            // HELP/HELP_LL.GAG (filled at system start)
    FN_INI,             // INI_LL (filled at system start)
    FN_PICTURE,         // DIR/PICTURE.GAG
    FN_BMP,             // DIR/BMP/
    FILENAME_COUNT
};
#define FILENAME_SIZE 100  // bytes of a slot: at most 99 characters
extern char FileName[FILENAME_COUNT][FILENAME_SIZE];

// With a null directory fills the names of system start (FN_HELP, FN_INI);
// with a directory fills the make's names.  Returns 0; -1 when a make name
// would not fit its slot: the make's slots are then left empty (no file is
// ever opened under a cut-off name).
int InitFileName(const char *pDirectory);
