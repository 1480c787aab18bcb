// The texts that the ARVENA program composes itself, around numbers and
// values the user entered: kept here as whole sentences with numbered
// places (%1 ... %9), so that every language can order its words.  The
// texts that need no values come from the make's text library instead.
#pragma once

#include <string>
#include <vector>

enum ArvenaPhrase {
    PH_ADAPTING_THROTTLE,
    PH_TITLE_THROTTLE_ADAPTATION,
    PH_IDLE_SPEED_SET,
    PH_TITLE_IDLE_SPEED,
    PH_TITLE_INJECTOR_CODING,
    PH_INJECTOR_NUMBER,
    PH_INJECTOR_CODE_PROMPT,
    PH_INVALID_INJECTOR_CODE,
    PH_INJECTOR_CODED,
    PH_SERVICE_RESET_DONE,
    PH_TITLE_SERVICE_RESET,
    PH_ECU_IDENTIFICATION,
    PH_TITLE_ECU_IDENTIFICATION,
    PH_TITLE_WORKSHOP_CODE,
    PH_WORKSHOP_CODE_PROMPT,
    PH_WORKSHOP_CODE_WRITTEN,
    PH_TITLE_EXPORT_FREEZE_FRAME,
    PH_FREEZE_FRAME_WRITTEN,
    PH_PRESS_REMOTE_KEY,
    PH_TITLE_REMOTE_KEY,
    PH_TITLE_SPEEDOMETER,
    PH_TYRE_PROMPT,
    PH_TYRE_SET,
    PH_CLEARING_CODES,
    PH_TITLE_CLEAR_CODES,
    PH_COUNT
};

// The phrase in a language (the display interface's language numbers: 0
// English, 1 Chinese, 3 German, 5 French, 15 Arabic), converted into that
// language's encoding, with %1 ... %9 replaced by args[0] ... args[8] as
// they are (values are already in the device's encoding).  A place
// without an argument, and any other '%', stay as they are.  Languages
// without a translation get English.
std::string ArvenaPhraseText(int iLanguage, ArvenaPhrase ePhrase, const std::vector<std::string> &args = {});

// The UTF-8 text of a phrase in a language, or nullptr when the language
// has no translation.
const char *ArvenaPhraseSource(int iLanguage, ArvenaPhrase ePhrase);

// The encoding (an iconv name) of a translated language, or nullptr.
const char *ArvenaPhraseCharset(int iLanguage);
