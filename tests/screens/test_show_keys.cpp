// Keys in the show window: they act on input screens only (an edit field
// shown), and an input screen answers only the request that built it, once.
// On the list screens they do nothing at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/internal.h"
#include "screens/Show.h"
#include "show_test_support.h"

using namespace showtest;

namespace {

class ShowKeys : public ShowWindowTest {
protected:
    void Key(int iScanCode) { SendMessage(m_hShow, MSG_KEYDOWN, static_cast<WPARAM>(iScanCode), 0); }
    void Char(unsigned c) { SendMessage(m_hShow, MSG_CHAR, static_cast<WPARAM>(c), 0); }
    void AllKeys()
    {
        for (int key : {SCANCODE_BACKSPACE, SCANCODE_ESCAPE, SCANCODE_ENTER})
            Key(key);
        for (unsigned c : {unsigned('a'), unsigned('Z'), 8u, 10u, 0x1Fu, 0xB0u})
            Char(c);
    }

    // An input screen of the given code with an edit field holding text, as
    // built for a request of that code.
    void InputScreen(int iCode, const std::string &text)
    {
        ListCtrl *pBody = ShowReplaceList(&pBodyData, SHOW_RC_MESSAGE_BODY, LCS_TITLED | LCS_DISPLAYONLY, 1, nullptr,
                                          nullptr);
        ASSERT_NE(pBody, nullptr);
        ListCtrlSetWndID(pBody, iCode);
        ListCtrl *pEdit = ShowReplaceList(&pInputBoxData, RECT{10, 100, 229, 124}, LCS_DISPLAYONLY, 1, nullptr,
                                          nullptr);
        ASSERT_NE(pEdit, nullptr);
        ListCtrlAddItem(pEdit, text.c_str());
        SetShowFlags(1, 1, 0, 0, 0, 0, 0);
        ucShowType = static_cast<unsigned char>(iCode);
        iForbidSendDataToDiagnose = 0;
        g_iDiagnosticAnswers = 0;
    }

    std::string EditText() const { return pInputBoxData->ItemText[0].get(); }

    static Bytes Text(unsigned char ucFlag, bool bFlag, const std::string &text)
    {
        Bytes b;
        if (bFlag)
            b.push_back(ucFlag);
        b.insert(b.end(), text.begin(), text.end());
        b.push_back(0);
        return b;
    }
};

TEST_F(ShowKeys, DoNothingOnTheListScreens)
{
    Bytes codes = {0, 1};
    PutID(codes, 0x100);
    PutID(codes, 0xFFFFFFFF);
    PutText(codes, "P0100");
    Bytes select = {0, 0, 0, 2};
    PutID(select, 0x10);
    PutID(select, 0x11);
    select.push_back(0x80);
    Bytes page = {0, 1};
    PutID(page, 0x10);
    PutText(page, "850");
    struct Case {
        unsigned char code;
        Bytes payload;
    } cases[] = {
        {CPT_TROUBLE_CODE_EX, codes},
        {CPT_STREAM_SELECT_EX, select},
        {CPT_DATA_STREAM_EX, page},
        {CPT_MENU, MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {0x10})},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Request(c.code, c.payload), 0);
        Paint();
        g_iDiagnosticAnswers = 0;
        const Bytes channel = m_show;
        std::vector<std::string> rows;
        for (int i = 0; i < pBodyData->iItemNum; ++i)
            rows.push_back(pBodyData->ItemText[i].get());
        const int beeps = device_beep_count();
        AllKeys();
        EXPECT_EQ(g_iDiagnosticAnswers, 0) << int(c.code);
        EXPECT_EQ(m_show, channel) << int(c.code);
        EXPECT_EQ(iForbidSendDataToDiagnose, 0) << int(c.code) << ": the screen can still answer";
        EXPECT_EQ(device_beep_count(), beeps) << int(c.code);
        ASSERT_EQ(pBodyData->ucWndID, c.code);
        for (int i = 0; i < pBodyData->iItemNum; ++i)
            EXPECT_EQ(pBodyData->ItemText[i].get(), rows[static_cast<size_t>(i)]) << int(c.code);
    }
    // The same with an edit field left from another screen but not shown.
    InputScreen(CPT_INPUT_STRING_EX, "ABC");
    iShowInputBox = 0;
    AllKeys();
    EXPECT_EQ(EditText(), "ABC");
    EXPECT_EQ(g_iDiagnosticAnswers, 0);
}

TEST_F(ShowKeys, EditingTheText)
{
    InputScreen(CPT_INPUT_STRING, "AB");
    Key(SCANCODE_BACKSPACE);
    EXPECT_EQ(EditText(), "A");
    Key(SCANCODE_BACKSPACE);
    Key(SCANCODE_BACKSPACE);
    EXPECT_EQ(EditText(), "") << "backspace on an empty text does nothing";
    const int beeps = device_beep_count();
    Char('x');
    Char(' ');
    Char('~');
    EXPECT_EQ(EditText(), "x ~");
    Char(8);
    Char(10);
    EXPECT_EQ(EditText(), "x ~") << "ignored without a beep";
    EXPECT_EQ(device_beep_count(), beeps);
    for (unsigned c : {0x1Fu, 0x7Fu, 0xB0u, 0x4E2Du}) {
        Char(c);
        EXPECT_EQ(EditText(), "x ~") << c;
    }
    EXPECT_EQ(device_beep_count(), beeps + 4) << "refused with a beep";
    // At most 36 characters.
    InputScreen(CPT_INPUT_STRING_EX, std::string(35, 'a'));
    Char('b');
    EXPECT_EQ(EditText().size(), 36u);
    Char('c');
    EXPECT_EQ(EditText(), std::string(35, 'a') + "b");
    EXPECT_EQ(device_beep_count(), beeps + 5);
    // Only text inputs take characters.
    InputScreen(CPT_INPUT_INTEGER, "12");
    Char('3');
    EXPECT_EQ(EditText(), "12");
    EXPECT_EQ(g_iDiagnosticAnswers, 0);
}

// Enter and Escape answer the text inputs with their own answers, and act
// as "OK" and "CANCEL" of the number inputs (which check the number first).
TEST_F(ShowKeys, EnterAndEscapeAnswerTheInputOnce)
{
    Bytes integer(4);
    PutNative32(integer.data(), 4096);
    struct Case {
        const char *name;
        int code;
        const char *text;
        int key;
        bool answered;
        Bytes answer;
    } cases[] = {
        {"Enter, text input", CPT_INPUT_STRING, "HELLO", SCANCODE_ENTER, true, Text(0, false, "HELLO")},
        {"Escape, text input", CPT_INPUT_STRING, "HELLO", SCANCODE_ESCAPE, false, {}},
        {"Enter, text input with cancel", CPT_INPUT_STRING_EX, "HELLO", SCANCODE_ENTER, true,
         Text(0xFF, true, "HELLO")},
        {"Escape, text input with cancel", CPT_INPUT_STRING_EX, "HELLO", SCANCODE_ESCAPE, true,
         Text(0, true, "HELLO")},
        {"Enter, integer input", CPT_INPUT_INTEGER, "4096", SCANCODE_ENTER, true, integer},
        {"Escape, integer input (no CANCEL)", CPT_INPUT_INTEGER, "4096", SCANCODE_ESCAPE, false, {}},
        {"Enter, integer input without a number", CPT_INPUT_INTEGER, "", SCANCODE_ENTER, false, {}},
        {"Enter, numeric input", CPT_INPUT_NUMERIC, "-12.5", SCANCODE_ENTER, true, Text(0xFF, true, "-12.5")},
        {"Escape, numeric input", CPT_INPUT_NUMERIC, "-12.5", SCANCODE_ESCAPE, true, Text(0, true, "-12.5")},
        {"Enter, numeric input without a digit", CPT_INPUT_NUMERIC, "-", SCANCODE_ENTER, false, {}},
    };
    for (const Case &c : cases) {
        InputScreen(c.code, c.text);
        std::fill(m_show.begin(), m_show.end(), 0);
        Key(c.key);
        EXPECT_EQ(g_iDiagnosticAnswers, c.answered ? 1 : 0) << c.name;
        EXPECT_EQ(iForbidSendDataToDiagnose, c.answered ? 1 : 0) << c.name;
        if (!c.answered)
            continue;
        EXPECT_EQ(Answer(), (std::pair<int, Bytes>{c.code, c.answer})) << c.name;
        // Once per request.
        Key(SCANCODE_ENTER);
        Key(SCANCODE_ESCAPE);
        EXPECT_EQ(g_iDiagnosticAnswers, 1) << c.name;
    }
    // Not for a request that is not the screen's own.
    for (int code : {CPT_INPUT_STRING_EX, CPT_INPUT_NUMERIC}) {
        InputScreen(code, "12");
        ucShowType = CPT_MESSAGE_BOX;
        Key(SCANCODE_ENTER);
        Key(SCANCODE_ESCAPE);
        EXPECT_EQ(g_iDiagnosticAnswers, 0) << code;
    }
    // Nor while a message box covers the screen: keys and characters go to
    // what is on display.
    InputScreen(CPT_INPUT_STRING_EX, "AB");
    iShowPrintMessageBox = 1;
    Key(SCANCODE_ENTER);
    Key(SCANCODE_BACKSPACE);
    Char('C');
    EXPECT_EQ(g_iDiagnosticAnswers, 0);
    EXPECT_EQ(EditText(), "AB");
    iShowPrintMessageBox = 0;
}

}  // namespace
