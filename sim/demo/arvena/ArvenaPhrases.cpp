// Composed texts of the ARVENA program (see ArvenaPhrases.h).  The table is
// UTF-8; each text is converted into the language's encoding when used.
#include "ArvenaPhrases.h"

#include <iconv.h>

#include <cstring>

namespace {

// Languages with a translation, by their number.
struct PhraseLanguage {
    // The language number the callers pass in, matched exactly by LanguageColumn.
    int iLanguage;
    // The iconv name of the encoding that this language's texts are converted into before display.
    const char *szCharset;
};
// The order here is the column order of every PhraseRow's texts, and column 0 must stay English
// because ArvenaPhraseText falls back to texts[0]; adding a language means adding a text to every
// row in the same position.
const PhraseLanguage kLanguages[] = {
    {0, "ISO-8859-1"},  // English
    {3, "ISO-8859-1"},  // German
    {5, "ISO-8859-1"},  // French
    {1, "GB2312"},      // Chinese
    {15, "ISO-8859-6"}, // Arabic
};
// Number of columns, which sizes PhraseRow::texts; a row that lists fewer texts than this still
// compiles.
constexpr int kLanguageCount = sizeof kLanguages / sizeof kLanguages[0];

// One phrase: English, German, French, Chinese, Arabic (the order of
// kLanguages).
struct PhraseRow {
    // Rows are found by this value, not by their position in kPhrases.
    ArvenaPhrase ePhrase;
    const char *texts[kLanguageCount];
};

// Texts are UTF-8 with numbered places %1 to %9; since Row searches by ePhrase, the rows need not
// follow the enum's order.
const PhraseRow kPhrases[] = {
    {PH_ADAPTING_THROTTLE,
     {"Adapting throttle valve, do not touch the accelerator...",
      "Drosselklappe wird angelernt, Gaspedal nicht berühren...",
      "Apprentissage du papillon des gaz, ne pas toucher l'accélérateur...",
      "正在匹配节气门，请勿踩油门...",
      "جار تعلم صمام الخانق، لا تلمس دواسة الوقود..."}},
    {PH_TITLE_THROTTLE_ADAPTATION,
     {"THROTTLE BODY ADAPTATION", "DROSSELKLAPPE ANLERNEN", "APPRENTISSAGE PAPILLON", "节气门匹配",
      "مواءمة جسم الخانق"}},
    {PH_IDLE_SPEED_SET,
     {"Idle speed set to %1 rpm.", "Leerlaufdrehzahl auf %1 1/min eingestellt.",
      "Régime de ralenti réglé à %1 tr/min.", "怠速已设定为 %1 rpm。", "تم ضبط سرعة الخمول على %1 د/د."}},
    {PH_TITLE_IDLE_SPEED,
     {"IDLE SPEED ADJUSTMENT", "LEERLAUFDREHZAHL EINSTELLEN", "RÉGLAGE DU RALENTI", "怠速调整", "ضبط سرعة الخمول"}},
    {PH_TITLE_INJECTOR_CODING,
     {"INJECTOR CODING", "INJEKTORCODIERUNG", "CODAGE DES INJECTEURS", "喷油器编码", "ترميز البخاخات"}},
    {PH_INJECTOR_NUMBER,
     {"Injector number (1 - 4):", "Injektornummer (1 - 4):", "Numéro d'injecteur (1 - 4) :", "喷油器编号 (1 - 4)：",
      "رقم البخاخ (1 - 4):"}},
    {PH_INJECTOR_CODE_PROMPT,
     {"Correction code of injector %1 (6 characters):", "Korrekturcode von Injektor %1 (6 Zeichen):",
      "Code de correction de l'injecteur %1 (6 caractères) :", "喷油器 %1 的修正码 (6 位)：",
      "رمز تصحيح البخاخ %1 (6 رموز):"}},
    {PH_INVALID_INJECTOR_CODE,
     {"Invalid code: %1. The code has 6 letters or digits.",
      "Ungültiger Code: %1. Der Code hat 6 Buchstaben oder Ziffern.",
      "Code non valable : %1. Le code a 6 lettres ou chiffres.",
      "无效的代码：%1。代码由 6 位字母或数字组成。",
      "رمز غير صالح: %1. يتكون الرمز من 6 حروف أو أرقام."}},
    {PH_INJECTOR_CODED,
     {"Injector %1 coded with %2.", "Injektor %1 codiert mit %2.", "Injecteur %1 codé avec %2.",
      "喷油器 %1 已编码为 %2。", "تم ترميز البخاخ %1 بالرمز %2."}},
    {PH_SERVICE_RESET_DONE,
     {"Service interval reset. Next service in %1 x 1000 km.",
      "Serviceintervall zurückgesetzt. Nächster Service in %1 x 1000 km.",
      "Intervalle d'entretien remis à zéro. Prochain entretien dans %1 x 1000 km.",
      "保养间隔已归零。下次保养在 %1 x 1000 km 后。",
      "تمت إعادة ضبط فترة الصيانة. الصيانة التالية بعد %1 x 1000 km."}},
    {PH_TITLE_SERVICE_RESET,
     {"SERVICE INTERVAL RESET", "SERVICEINTERVALL ZURÜCKSETZEN", "RAZ INTERVALLE D'ENTRETIEN", "保养灯归零",
      "إعادة ضبط فترة الصيانة"}},
    {PH_ECU_IDENTIFICATION,
     {"Part number: %1\nSoftware: %2\nHardware: %3\nVIN: %4\nWorkshop code: %5",
      "Teilenummer: %1\nSoftware: %2\nHardware: %3\nFIN: %4\nWerkstattcode: %5",
      "Référence : %1\nLogiciel : %2\nMatériel : %3\nVIN : %4\nCode atelier : %5",
      "零件号：%1\n软件：%2\n硬件：%3\n车架号：%4\n维修站代码：%5",
      "رقم القطعة: %1\nالبرنامج: %2\nالعتاد: %3\nرقم الهيكل: %4\nرمز الورشة: %5"}},
    {PH_TITLE_ECU_IDENTIFICATION,
     {"ECU IDENTIFICATION", "STEUERGERÄTE-IDENTIFIKATION", "IDENTIFICATION CALCULATEUR", "控制单元识别",
      "تعريف وحدة التحكم"}},
    {PH_TITLE_WORKSHOP_CODE,
     {"WRITE WORKSHOP CODE", "WERKSTATTCODE SCHREIBEN", "ÉCRIRE LE CODE ATELIER", "写入维修站代码",
      "كتابة رمز الورشة"}},
    {PH_WORKSHOP_CODE_PROMPT,
     {"Workshop code (5 digits):", "Werkstattcode (5 Ziffern):", "Code atelier (5 chiffres) :",
      "维修站代码 (5 位数字)：", "رمز الورشة (5 أرقام):"}},
    {PH_WORKSHOP_CODE_WRITTEN,
     {"Workshop code %1 written.", "Werkstattcode %1 geschrieben.", "Code atelier %1 écrit.",
      "维修站代码 %1 已写入。", "تمت كتابة رمز الورشة %1."}},
    {PH_TITLE_EXPORT_FREEZE_FRAME,
     {"EXPORT FREEZE FRAME", "FREEZE FRAME EXPORTIEREN", "EXPORTER LES DONNÉES FIGÉES", "导出冻结帧",
      "تصدير الإطار المجمد"}},
    {PH_FREEZE_FRAME_WRITTEN,
     {"Freeze frame written to %1", "Freeze Frame geschrieben nach %1", "Données figées écrites dans %1",
      "冻结帧已写入 %1", "تمت كتابة الإطار المجمد في %1"}},
    {PH_PRESS_REMOTE_KEY,
     {"Press any button of the new remote key now...", "Jetzt eine Taste des neuen Funkschlüssels drücken...",
      "Appuyez maintenant sur une touche de la nouvelle télécommande...", "请按新遥控钥匙上的任意按键...",
      "اضغط الآن أي زر في مفتاح التحكم عن بعد الجديد..."}},
    {PH_TITLE_REMOTE_KEY,
     {"PROGRAM REMOTE KEY", "FUNKSCHLÜSSEL ANLERNEN", "PROGRAMMER LA TÉLÉCOMMANDE", "遥控钥匙匹配",
      "برمجة مفتاح التحكم عن بعد"}},
    {PH_TITLE_SPEEDOMETER,
     {"SPEEDOMETER CALIBRATION", "TACHO KALIBRIEREN", "ÉTALONNAGE DU COMPTEUR", "车速表校准", "معايرة عداد السرعة"}},
    {PH_TYRE_PROMPT,
     {"Tyre rolling circumference (mm):", "Abrollumfang des Reifens (mm):", "Circonférence de roulement du pneu (mm) :",
      "轮胎滚动周长 (mm)：", "محيط دوران الإطار (mm):"}},
    {PH_TYRE_SET,
     {"Tyre circumference set to %1 mm.", "Abrollumfang auf %1 mm eingestellt.",
      "Circonférence du pneu réglée à %1 mm.", "轮胎周长已设定为 %1 mm。", "تم ضبط محيط الإطار على %1 mm."}},
    {PH_CLEARING_CODES,
     {"Clearing trouble codes, please wait...", "Fehlerspeicher wird gelöscht, bitte warten...",
      "Effacement des codes défaut, veuillez patienter...", "正在清除故障码，请稍候...",
      "جار مسح رموز الأعطال، يرجى الانتظار..."}},
    {PH_TITLE_CLEAR_CODES,
     {"CLEAR TROUBLE CODES", "FEHLERSPEICHER LÖSCHEN", "EFFACER LES CODES DÉFAUT", "清除故障码",
      "مسح رموز الأعطال"}},
};
// Only the count is checked: a duplicated phrase that stands in for a missing one still passes,
// and Row then returns the first of the duplicates.
static_assert(sizeof kPhrases / sizeof kPhrases[0] == PH_COUNT, "one row per phrase");

// Linear search returning the column of texts for a language number, for example 15 gives 4 and 2
// gives -1 (no translation).
int LanguageColumn(int iLanguage)
{
    for (int i = 0; i < kLanguageCount; ++i)
        if (kLanguages[i].iLanguage == iLanguage)
            return i;
    return -1;
}

// Linear scan of the table; nullptr only for a value that has no row, such as PH_COUNT.
const PhraseRow *Row(ArvenaPhrase ePhrase)
{
    for (const PhraseRow &row : kPhrases)
        if (row.ePhrase == ePhrase)
            return &row;
    return nullptr;
}

// UTF-8 text converted into charset; false when a character has no place
// there.
bool Convert(const char *szText, const char *szCharset, std::string *pOut)
{
    // Descriptor converting from UTF-8 into the target; iconv_open reports an unsupported pair as
    // (iconv_t)-1.
    iconv_t cd = iconv_open(szCharset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string in(szText);
    // Output space of twice the input plus 8 bytes: these targets use at most two bytes per
    // character, while UTF-8 uses at least one, so the buffer holds any full conversion.
    std::string out(in.size() * 2 + 8, '\0');
    // Non-const data() needs C++17; iconv advances these pointers as it converts.
    char *pIn = in.data();
    char *pOutPos = out.data();
    size_t inLeft = in.size();
    size_t outLeft = out.size();
    const size_t r = iconv(cd, &pIn, &inLeft, &pOutPos, &outLeft);
    iconv_close(cd);
    // A result of -1 covers a character the target cannot hold, a cut-off UTF-8 sequence or a full
    // buffer; leftover input is treated as a failure too.
    if (r == static_cast<size_t>(-1) || inLeft != 0)
        return false;
    // outLeft is the unused tail of the buffer, so this keeps exactly the bytes written.
    out.resize(out.size() - outLeft);
    *pOut = out;
    return true;
}

// %1 ... %9 replaced in one pass, so an argument holding "%2" stays as it is.
std::string Fill(const std::string &text, const std::vector<std::string> &args)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A place needs a digit 1 to 9 right after the '%', so "%0", "%%" and a trailing '%' are
        // copied as they are.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            // Digit to argument index, for example "%3" gives args[2].
            const size_t n = static_cast<size_t>(text[i + 1] - '1');
            // A place beyond the arguments, such as %3 with two args, falls through and is copied
            // literally.
            if (n < args.size()) {
                out += args[n];
                // Skips the digit; the appended argument is never scanned again.
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

// Both lookups must succeed; the pointer is into the static table and stays valid for the
// program's life.
const char *ArvenaPhraseSource(int iLanguage, ArvenaPhrase ePhrase)
{
    const int iColumn = LanguageColumn(iLanguage);
    const PhraseRow *pRow = Row(ePhrase);
    if (iColumn < 0 || pRow == nullptr)
        return nullptr;
    return pRow->texts[iColumn];
}

// For example 1 gives "GB2312" and 2 gives nullptr.
const char *ArvenaPhraseCharset(int iLanguage)
{
    const int iColumn = LanguageColumn(iLanguage);
    return iColumn < 0 ? nullptr : kLanguages[iColumn].szCharset;
}

std::string ArvenaPhraseText(int iLanguage, ArvenaPhrase ePhrase, const std::vector<std::string> &args)
{
    // An unknown phrase yields an empty string before any conversion is tried.
    const PhraseRow *pRow = Row(ePhrase);
    if (pRow == nullptr)
        return std::string();
    std::string text;
    const char *szSource = ArvenaPhraseSource(iLanguage, ePhrase);
    // An untranslated language, an encoding iconv cannot open, or a character the encoding cannot
    // hold all fall back to the English column, used without conversion.
    if (szSource == nullptr || !Convert(szSource, ArvenaPhraseCharset(iLanguage), &text))
        text = pRow->texts[0];  // English is ASCII
    // Filling happens after conversion, so the arguments' bytes reach the output unconverted and
    // in the form the caller gave them.
    return Fill(text, args);
}
