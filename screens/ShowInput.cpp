// The integer, numeric and text input screens.
#include "screens/ShowInput.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "resources/Language.h"
#include "screens/Show.h"
#include "screens/ShowMessageBox.h"
#include "shell/CommunicationPacketFormat.h"
#include "shell/DisplayLayout.h"
#include "widgets/SharedFonts.h"

// Layout: the number screens' body ends above their three bars, the text
// screens' body and bar are those of a message box.
static const RECT INPUT_RC_NUMBER_BODY = {0, 0, 239, 182};
static const RECT INPUT_RC_NUMBER_BAR1 = {0, 185, 239, 223};
static const RECT INPUT_RC_NUMBER_BAR2 = {0, 223, 239, 261};
static const RECT INPUT_RC_NUMBER_BAR3 = {0, 261, 239, 299};
static const int INPUT_EDIT_INSET_NUMBER = 20;  // edit field: left and right inset in the body
static const int INPUT_EDIT_INSET_TEXT = 8;
static const int INPUT_EDIT_TOP = 120;          // edit field: top and bottom below the body's top
static const int INPUT_EDIT_BOTTOM = 143;
static const int INPUT_BODY_TOP_SPACE = 28;
static const UINT INPUT_BODY_FORMAT = 0x121;  // centred, single line, from the top
static const UINT INPUT_EDIT_FORMAT = 0x124;  // left, single line, vertically centred
static const int64_t INPUT_INTEGER_LIMIT = 4294967296LL;  // 2 to the power 32

// Buttons of the first bar.
enum { INPUT_OK = 0, INPUT_BACK_SPACE_OF_TWO = 1, INPUT_CANCEL = 1, INPUT_BACK_SPACE_OF_THREE = 2 };

// ---------------------------------------------------------------- the edit text
std::string InputEditText(void)
{
    if (pInputBoxData == nullptr || pInputBoxData->iItemNum < 1 || !pInputBoxData->ItemText[0])
        return std::string();
    return pInputBoxData->ItemText[0].get();
}

void InputSetEditText(const std::string &text)
{
    if (pInputBoxData == nullptr)
        return;
    const std::string cut = text.substr(0, INPUT_TEXT_MAX);
    if (pInputBoxData->iItemNum < 1)
        ListCtrlAddItem(pInputBoxData, cut.c_str());
    else
        ListCtrlUpdateItem(pInputBoxData, 0, cut.c_str());
}

static int ScreenCode(void)
{
    return pBodyData != nullptr ? pBodyData->ucWndID : 0;
}

static bool IsNumberScreen(void)
{
    return iShowInputBox == 1 && (ScreenCode() == CPT_INPUT_INTEGER || ScreenCode() == CPT_INPUT_NUMERIC);
}

// The input screen of code iCode on display may answer: it is the screen of
// the request in flight and has not answered it yet.
static bool MayAnswer(int iCode)
{
    return pBodyData != nullptr && iForbidSendDataToDiagnose != 1 && ScreenCode() == iCode && ucShowType == iCode;
}

// Stores a new edit text and redraws the edit field, and the first bar
// when the text became empty or stopped being empty (its "OK" and
// "BACK SPACE" follow that).
static void ChangeEditText(const std::string &before, const std::string &after)
{
    InputSetEditText(after);
    if (pInputBoxData != nullptr) {
        RECT rc = pInputBoxData->rcArea;
        ++rc.right;
        ++rc.bottom;
        InvalidateRect(g_hShowWnd, &rc, FALSE);
    }
    if (before.empty() != after.empty() && pButtonData1 != nullptr)
        InvalidateRect(g_hShowWnd, nullptr, FALSE);
}

static void BackSpace(void)
{
    const std::string text = InputEditText();
    if (!text.empty())
        ChangeEditText(text, text.substr(0, text.size() - 1));
}

static void PressKey(int iScanCode)
{
    SendMessage(g_hShowWnd, MSG_KEYDOWN, static_cast<WPARAM>(iScanCode), 0);
}

// ---------------------------------------------------------------- numbers
int64_t My_atoll(const char *pText)
{
    if (pText == nullptr || *pText == '\0')
        return -1;
    int64_t value = 0;
    for (const char *p = pText; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return -1;
        const int iDigit = *p - '0';
        if (value > (INT64_MAX - iDigit) / 10)
            value = INT64_MAX;
        else
            value = value * 10 + iDigit;
    }
    return value;
}

static bool HasDigit(const std::string &text)
{
    return text.find_first_of("0123456789") != std::string::npos;
}

// The initial value of a numeric screen as the keypad could have typed it:
// a sign, digits, a "." and at most iDecimals digits after it.  Decimals
// beyond those are cut; a text that is no such number (or longer than an
// edit text) gives an empty field.
static std::string NumericInitialText(const char *pText, int iDecimals)
{
    if (pText == nullptr || strlen(pText) > INPUT_TEXT_MAX)
        return std::string();
    std::string text = pText;
    size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    size_t iDot = std::string::npos;
    if (i < text.size() && text[i] == '.') {
        iDot = i++;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
    }
    if (i != text.size() || !HasDigit(text))
        return std::string();
    if (iDot != std::string::npos)
        text.resize(iDecimals == 0 ? iDot : std::min(text.size(), iDot + 1 + static_cast<size_t>(iDecimals)));
    return text;
}

// One key of a keypad row: a digit, "." or "+/-" (the last two on the
// numeric screen only).  Keys that would break the number rules beep.
static void OnKeypad(char cKey)
{
    if (!IsNumberScreen())
        return;
    const std::string text = InputEditText();
    std::string typed = text;
    const size_t iDot = text.find('.');
    if (cKey >= '0' && cKey <= '9') {
        const bool bDecimalsFull = s_iDecimalDigits != 0 && iDot != std::string::npos &&
                                   text.size() - iDot - 1 >= static_cast<size_t>(s_iDecimalDigits);
        if (text.size() >= INPUT_KEYPAD_MAX || bDecimalsFull) {
            Ping();
            return;
        }
        typed += cKey;
    } else if (cKey == '.') {
        if (iDot != std::string::npos || s_iDecimalDigits == 0 || text.size() >= INPUT_TEXT_MAX) {
            Ping();
            return;
        }
        typed += '.';
    } else {
        // "+/-": turns a leading sign over, or puts a "-" in front.
        if (!text.empty() && text[0] == '+') {
            typed[0] = '-';
        } else if (!text.empty() && text[0] == '-') {
            typed[0] = '+';
        } else if (text.size() >= INPUT_TEXT_MAX) {
            Ping();
            return;
        } else {
            typed.insert(typed.begin(), '-');
        }
    }
    ChangeEditText(text, typed);
}

void OnLButtonUp_12345(int iItem)
{
    static const char keys[] = {'1', '2', '3', '4', '5', '.'};
    if (iItem >= 0 && iItem < static_cast<int>(sizeof keys))
        OnKeypad(keys[iItem]);
}

void OnLButtonUp_67890(int iItem)
{
    static const char keys[] = {'6', '7', '8', '9', '0', '+'};  // '+': the "+/-" key
    if (iItem >= 0 && iItem < static_cast<int>(sizeof keys))
        OnKeypad(keys[iItem]);
}

// "OK" of the integer screen: the value in 32 bits, refused with a beep
// when it is none (an empty text, a sign) or does not fit.
static void AnswerInteger(void)
{
    if (!MayAnswer(CPT_INPUT_INTEGER))
        return;
    const int64_t value = My_atoll(InputEditText().c_str());
    if (value < 0 || value >= INPUT_INTEGER_LIMIT) {
        Ping();
        return;
    }
    unsigned char answer[INPUT_INTEGER_ANSWER_SIZE];
    PutNative32(answer, static_cast<int32_t>(static_cast<uint32_t>(value)));
    iForbidSendDataToDiagnose = 1;
    AnswerDiagnose(CPT_INPUT_INTEGER, answer, sizeof answer);
    InvalidateRect(g_hShowWnd, nullptr, FALSE);
}

// "OK" or "CANCEL" of the numeric screen: the flag and the text.  "OK"
// wants a number: a text without a digit is refused with a beep.
static void AnswerNumeric(bool bOK)
{
    if (!MayAnswer(CPT_INPUT_NUMERIC))
        return;
    const std::string text = InputEditText();
    if (bOK && !HasDigit(text)) {
        Ping();
        return;
    }
    std::vector<unsigned char> answer;
    answer.push_back(bOK ? INPUT_ANSWER_OK : INPUT_ANSWER_CANCEL);
    answer.insert(answer.end(), text.begin(), text.end());
    answer.push_back(0);
    iForbidSendDataToDiagnose = 1;
    AnswerDiagnose(CPT_INPUT_NUMERIC, answer.data(), static_cast<int>(answer.size()));
    InvalidateRect(g_hShowWnd, nullptr, FALSE);
}

void OnNumberInputKey(int iScanCode)
{
    if (!IsNumberScreen())
        return;
    const bool bNumeric = ScreenCode() == CPT_INPUT_NUMERIC;
    if (iScanCode == SCANCODE_ENTER) {
        if (bNumeric)
            AnswerNumeric(true);
        else
            AnswerInteger();
    } else if (iScanCode == SCANCODE_ESCAPE && bNumeric) {
        AnswerNumeric(false);
    }
}

// ---------------------------------------------------------------- first bars
void OnLButtonUp_OKBACKSPACE(int iItem)
{
    const int iCode = ScreenCode();
    if (iCode != CPT_INPUT_INTEGER && iCode != CPT_INPUT_STRING)
        return;
    if (iItem == INPUT_OK) {
        if (iCode == CPT_INPUT_STRING)
            PressKey(SCANCODE_ENTER);
        else
            AnswerInteger();
    } else if (iItem == INPUT_BACK_SPACE_OF_TWO) {
        if (iCode == CPT_INPUT_STRING)
            PressKey(SCANCODE_BACKSPACE);
        else
            BackSpace();
    }
}

void OnLButtonUp_OkCancelBack(int iItem)
{
    const int iCode = ScreenCode();
    if (iCode != CPT_INPUT_NUMERIC && iCode != CPT_INPUT_STRING_EX)
        return;
    if (iItem == INPUT_OK || iItem == INPUT_CANCEL) {
        if (iCode == CPT_INPUT_STRING_EX)
            PressKey(iItem == INPUT_OK ? SCANCODE_ENTER : SCANCODE_ESCAPE);
        else
            AnswerNumeric(iItem == INPUT_OK);
    } else if (iItem == INPUT_BACK_SPACE_OF_THREE) {
        BackSpace();
    }
}

void OnPreDraw_OKBACKSPACE(ListCtrl *pList)
{
    ListCtrlEnableAllItem(pList);
    if (InputEditText().empty()) {
        ListCtrlDisableItem(pList, INPUT_OK);
        ListCtrlDisableItem(pList, INPUT_BACK_SPACE_OF_TWO);
    }
    if (iForbidSendDataToDiagnose == 1)
        ListCtrlDisableItem(pList, INPUT_OK);
}

void OnPreDraw_OkCancelBack(ListCtrl *pList)
{
    ListCtrlEnableAllItem(pList);
    if (InputEditText().empty()) {
        ListCtrlDisableItem(pList, INPUT_OK);
        ListCtrlDisableItem(pList, INPUT_BACK_SPACE_OF_THREE);
    }
    // Both answer: once the request is answered neither can answer again.
    if (iForbidSendDataToDiagnose == 1) {
        ListCtrlDisableItem(pList, INPUT_OK);
        ListCtrlDisableItem(pList, INPUT_CANCEL);
    }
}

// ---------------------------------------------------------------- building
static ListCtrl *CreateBar(ListCtrl **ppList, const RECT &rc, const std::vector<const char *> &labels,
                           ListCtrlButtonUpProc pButtonUp, ListCtrlPreDrawProc pPreDraw)
{
    ListCtrl *pBar = ShowReplaceList(ppList, rc, 0, static_cast<int>(labels.size()), pButtonUp, pPreDraw);
    if (pBar == nullptr)
        return nullptr;
    ListCtrlSetFont(pBar, nullptr, pFontButtonText);
    for (const char *pLabel : labels)
        ListCtrlAddItem(pBar, pLabel);
    return pBar;
}

// Body, edit field and first bar of an input screen of the code, from the
// packet copy; the edit field holds the initial text.
static void CreateInputScreen(int iCode, const std::string &initial)
{
    const unsigned char *pPacket = pShareAddress;
    const bool bText = iCode == CPT_INPUT_STRING || iCode == CPT_INPUT_STRING_EX;
    const RECT &rcBody = bText ? SHOW_RC_MESSAGE_BODY : INPUT_RC_NUMBER_BODY;
    const char *pTitle = PacketText(pPacket, 0);
    const char *pPrompt = PacketText(pPacket, 1);
    if (ListCtrl *pBody = CreateMessageBody(&pBodyData, rcBody, iCode, pTitle, pPrompt, INPUT_PROMPT_SIZE,
                                            INPUT_BODY_FORMAT))
        ListCtrlSetContainTopSpace(pBody, INPUT_BODY_TOP_SPACE);

    const int iInset = bText ? INPUT_EDIT_INSET_TEXT : INPUT_EDIT_INSET_NUMBER;
    const RECT rcEdit = {rcBody.left + iInset, rcBody.top + INPUT_EDIT_TOP, rcBody.right - iInset,
                         rcBody.top + INPUT_EDIT_BOTTOM};
    if (ListCtrl *pEdit = ShowReplaceList(&pInputBoxData, rcEdit, 0, 1, nullptr, nullptr)) {
        ListCtrlSetContainStyle(pEdit, INPUT_EDIT_FORMAT);
        InputSetEditText(initial);
    }

    const int iLanguage = GetLanguage();
    const char *pOK = ShowText[ST_OK][iLanguage];
    const char *pCancel = ShowText[ST_CANCEL][iLanguage];
    const char *pBackSpace = ShowText[ST_BACK_SPACE][iLanguage];
    const RECT &rcBar1 = bText ? SHOW_RC_MESSAGE_BUTTON : INPUT_RC_NUMBER_BAR1;
    if (iCode == CPT_INPUT_INTEGER || iCode == CPT_INPUT_STRING)
        CreateBar(&pButtonData1, rcBar1, {pOK, pBackSpace}, OnLButtonUp_OKBACKSPACE, OnPreDraw_OKBACKSPACE);
    else
        CreateBar(&pButtonData1, rcBar1, {pOK, pCancel, pBackSpace}, OnLButtonUp_OkCancelBack,
                  OnPreDraw_OkCancelBack);
}

static void CreateKeypad(bool bNumeric)
{
    std::vector<const char *> row2 = {"1", "2", "3", "4", "5"};
    std::vector<const char *> row3 = {"6", "7", "8", "9", "0"};
    if (bNumeric) {
        row2.push_back(".");
        row3.push_back("+/-");
    }
    CreateBar(&pButtonData2, INPUT_RC_NUMBER_BAR2, row2, OnLButtonUp_12345, nullptr);
    CreateBar(&pButtonData3, INPUT_RC_NUMBER_BAR3, row3, OnLButtonUp_67890, nullptr);
}

void OnCreateInputBox(void)
{
    if (pShareAddress == nullptr)
        return;
    s_iDecimalDigits = INPUT_NO_DECIMAL_LIMIT;
    CreateInputScreen(CPT_INPUT_INTEGER, std::string());
    CreateKeypad(false);
    SetShowFlags(1, 1, 1, 1, 1, 0, 0);
    InvalidateRect(g_hShowWnd, nullptr, TRUE);
}

void OnCreateInputNumeric(void)
{
    if (pShareAddress == nullptr)
        return;
    // The byte of decimal places behind the three texts; a packet without it
    // allows none.  More than the display interface sends count as its most.
    const char *pDecimals = PacketText(pShareAddress, 3);
    const int iDecimals = pDecimals != nullptr ? static_cast<unsigned char>(*pDecimals) : 0;
    s_iDecimalDigits = std::min(iDecimals, INPUT_NUMERIC_MAX_DECIMALS);
    CreateInputScreen(CPT_INPUT_NUMERIC, NumericInitialText(PacketText(pShareAddress, 2), s_iDecimalDigits));
    CreateKeypad(true);
    SetShowFlags(1, 1, 1, 1, 1, 0, 0);
    InvalidateRect(g_hShowWnd, nullptr, TRUE);
}

static void CreateTextInput(int iCode)
{
    if (pShareAddress == nullptr)
        return;
    CreateInputScreen(iCode, std::string());
    SetShowFlags(1, 1, 1, 0, 0, 0, 0);
    InvalidateRect(g_hShowWnd, nullptr, TRUE);
    EnableEnglishIME();
}

void OnCreateInputString(void)
{
    CreateTextInput(CPT_INPUT_STRING);
}

void OnCreateInputStringEx(void)
{
    CreateTextInput(CPT_INPUT_STRING_EX);
}

// ---------------------------------------------------------------- input method
// The version date of the window system's server; 0 when it does not say.
static int32_t ServerVersion(void)
{
    const int32_t iArgument = 7;
    REQUEST request = {REQID_SYSVERSION, &iArgument, sizeof iArgument};
    unsigned char reply[4] = {};
    if (cli_request(&request, reply, sizeof reply) != 0)
        return 0;
    return GetNative32(reply);
}

static void SendImeMessage(int32_t iParam1, int32_t iParam2)
{
    const int32_t record[7] = {-1, 342, iParam1, iParam2, 0, 0, 0};
    REQUEST request = {REQID_IMEMESSAGE, record, sizeof record};
    cli_request(&request, nullptr, 0);
}

void EnableEnglishIME(void)
{
    if (ServerVersion() > INPUT_ENGLISH_IME_VERSION)
        SendImeMessage(1, 1);
    if (ServerVersion() > INPUT_ENGLISH_IME_VERSION)
        SendImeMessage(4, 0);
}
