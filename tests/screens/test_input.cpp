// Input screens: their layout, the answers of OK, CANCEL and BACK SPACE on
// every screen, the keypads' number rules, typed characters, the greyed
// buttons, the initial value of the numeric screen and English text entry.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "screens/ShowInput.h"
#include "show_test_support.h"
#include "tests/support/screen_compare.h"

using namespace showtest;

namespace {

// Runs each string through PutText in the order given. The result is either a request payload
// (title, prompt, optional initial value) or the text part of an expected answer.
Bytes Texts(std::initializer_list<std::string> texts)
{
    Bytes b;
    for (const std::string &t : texts)
        PutText(b, t);
    return b;
}

// Builds the numeric screen's payload: title, prompt and initial value, then one byte with the
// number of decimal places. A negative decimals leaves that byte out, which
// InitialValueOfTheNumericScreen marks as -1 to test a packet without it.
Bytes Numeric(const std::string &initial, int decimals)
{
    Bytes b = Texts({"SETPOINT", "Idle speed (rpm)", initial});
    if (decimals >= 0)
        b.push_back(static_cast<unsigned char>(decimals));
    return b;
}

// The integer screen's payload carries only a title and a prompt, with no initial value.
Bytes Integer()
{
    return Texts({"CODING", "Enter the coding value"});
}

// The answer shape of the screens that have CANCEL is a leading flag byte followed by the text. In
// the cases below, OK gives 0xFF and CANCEL gives 0.
Bytes Flagged(unsigned char ucFlag, const std::string &text)
{
    Bytes b = {ucFlag};
    PutText(b, text);
    return b;
}

// Four bytes written by PutNative32. The value is cast to int32_t, so 0xFFFFFFFF goes in as -1
// with the same bit pattern.
Bytes NativeValue(uint32_t value)
{
    Bytes b(4);
    PutNative32(b.data(), static_cast<int32_t>(value));
    return b;
}

// Turns a RECT into {left, top, right, bottom} so that EXPECT_EQ can compare it with a brace list.
std::vector<int> Rect(const RECT &rc)
{
    return {static_cast<int>(rc.left), static_cast<int>(rc.top), static_cast<int>(rc.right),
            static_cast<int>(rc.bottom)};
}

// A null bar gives an empty list instead of crashing, and only the first iItemNum texts are read.
std::vector<std::string> Labels(const ListCtrl *pBar)
{
    std::vector<std::string> labels;
    for (int i = 0; pBar != nullptr && i < pBar->iItemNum; ++i)
        labels.push_back(pBar->ItemText[static_cast<size_t>(i)].get());
    return labels;
}

// Fixture whose helpers drive an input screen through its buttons, typed characters and flags,
// reporting refusals as beep counts.
class InputScreen : public ShowWindowTest {
protected:
    void SetUp() override
    {
        ShowWindowTest::SetUp();
        // The key click of a pressed button counts as a beep too.
        const int before = device_beep_count();
        ListCtrlButtonDownVoice();
        // The key click of one button-down sound is measured here as a difference in the beep
        // count, so that Press can subtract it and the beep counts the tests compare hold only
        // refusals.
        m_iClick = device_beep_count() - before;
    }

public:
    std::string Edit() const { return InputEditText(); }

    // Taps the button of a bar by its label (the bars are drawn first, so
    // that they are enabled or greyed as on screen).  Returns the beeps
    // besides the key click.
    int Press(const std::string &label)
    {
        // The screen is painted first so that the Disabled bits match the current text before a
        // button is tapped.
        Paint();
        // The bars are searched in the order 1, 2, 3 and the first matching label wins.
        for (ListCtrl *pBar : {pButtonData1, pButtonData2, pButtonData3}) {
            const std::vector<std::string> labels = Labels(pBar);
            for (size_t i = 0; i < labels.size(); ++i) {
                if (labels[i] != label)
                    continue;
                // Only an enabled button is charged the key click. A greyed button's beeps are
                // returned whole, so tapping a greyed OK reports whatever it sounds.
                const bool bEnabled = !ListCtrlIsSet(&pBar->Disabled, static_cast<int>(i));
                const int before = device_beep_count();
                TapItem(pBar, static_cast<int>(i));
                return device_beep_count() - before - (bEnabled ? m_iClick : 0);
            }
        }
        // An unknown label fails the test but returns 0, so the calling loop goes on.
        ADD_FAILURE() << "no button " << label;
        return 0;
    }

    // Keypad keys, one character each ('~' is "+/-"); the beeps.
    int Keys(const std::string &keys)
    {
        // Each character becomes one tap. For example, "12.5~" taps 1, 2, ".", 5 and then "+/-".
        int beeps = 0;
        for (char c : keys)
            beeps += Press(c == '~' ? std::string("+/-") : std::string(1, c));
        return beeps;
    }

    // Typed characters; the beeps.
    int Type(const std::string &text)
    {
        // Each byte is sent as MSG_CHAR through unsigned char, so bytes above 127 do not become
        // negative WPARAMs. No button is pressed, so there is no click to subtract.
        const int before = device_beep_count();
        for (char c : text)
            SendMessage(m_hShow, MSG_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 0);
        return device_beep_count() - before;
    }

    bool Disabled(const std::string &label)
    {
        // Only bar 1 is looked at, because OK, CANCEL and BACK SPACE all sit there according to
        // the layout cases.
        Paint();
        const std::vector<std::string> labels = Labels(pButtonData1);
        for (size_t i = 0; i < labels.size(); ++i)
            if (labels[i] == label)
                return ListCtrlIsSet(&pButtonData1->Disabled, static_cast<int>(i)) != 0;
        ADD_FAILURE() << "no button " << label;
        return false;
    }

protected:
    // The beeps of one key click, set in SetUp.
    int m_iClick = 0;
};

TEST_F(InputScreen, LayoutOfEachScreen)
{
    struct Case {
        int code;
        Bytes payload;
        std::vector<int> body, edit, bar1;
        std::vector<std::string> labels1, labels2, labels3;
        // The text screens hide both keypad bars, which is why bars 2 and 3 are 0 for them.
        std::vector<int> flags;  // body, edit field, bars 1 to 3
    } cases[] = {
        {CPT_INPUT_INTEGER, Integer(), {0, 0, 239, 182}, {20, 120, 219, 143}, {0, 185, 239, 223},
         {"OK", "BACK SPACE"}, {"1", "2", "3", "4", "5"}, {"6", "7", "8", "9", "0"}, {1, 1, 1, 1, 1}},
        {CPT_INPUT_NUMERIC, Numeric("", 2), {0, 0, 239, 182}, {20, 120, 219, 143}, {0, 185, 239, 223},
         {"OK", "CANCEL", "BACK SPACE"}, {"1", "2", "3", "4", "5", "."}, {"6", "7", "8", "9", "0", "+/-"},
         {1, 1, 1, 1, 1}},
        {CPT_INPUT_STRING, Texts({"NAME", "Enter a name"}), {0, 0, 239, 239}, {8, 120, 231, 143},
         {0, 242, 239, 299}, {"OK", "BACK SPACE"}, {}, {}, {1, 1, 1, 0, 0}},
        {CPT_INPUT_STRING_EX, Texts({"NAME", "Enter a name", ""}), {0, 0, 239, 239}, {8, 120, 231, 143},
         {0, 242, 239, 299}, {"OK", "CANCEL", "BACK SPACE"}, {}, {}, {1, 1, 1, 0, 0}},
    };
    // Each case issues a fresh Request on the same fixture window.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(Request(static_cast<unsigned char>(c.code), c.payload), 0);
        // Opening a screen must not send anything; only a button answers.
        EXPECT_EQ(g_iDiagnosticAnswers, 0) << "answered by the user only";
        ASSERT_NE(pBodyData, nullptr);
        EXPECT_EQ(pBodyData->ucWndID, c.code);
        EXPECT_EQ(Rect(pBodyData->rcArea), c.body);
        EXPECT_EQ(Rect(pInputBoxData->rcArea), c.edit);
        EXPECT_EQ(Rect(pButtonData1->rcArea), c.bar1);
        EXPECT_EQ(pBodyData->iTopSpace, 28);
        EXPECT_STREQ(pBodyData->pTitle.get(), c.code == CPT_INPUT_NUMERIC ? "SETPOINT"
                                              : c.code == CPT_INPUT_INTEGER ? "CODING"
                                                                            : "NAME");
        EXPECT_EQ(Labels(pButtonData1), c.labels1);
        EXPECT_EQ((std::vector<int>{iShowBody, iShowInputBox, iShowButton1, iShowButton2, iShowButton3}), c.flags);
        // Only the keypad screens have bars 2 and 3. These stack under bar 1 (185–223) at 223–261
        // and 261–299, each 38 high, while a text screen's single bar spans 242–299.
        if (!c.labels2.empty()) {
            EXPECT_EQ(Labels(pButtonData2), c.labels2);
            EXPECT_EQ(Labels(pButtonData3), c.labels3);
            EXPECT_EQ(Rect(pButtonData2->rcArea), (std::vector<int>{0, 223, 239, 261}));
            EXPECT_EQ(Rect(pButtonData3->rcArea), (std::vector<int>{0, 261, 239, 299}));
        }
        EXPECT_EQ(Edit(), "");
    }
}

// What goes back on the wire for OK, CANCEL and BACK SPACE of every screen.
TEST_F(InputScreen, AnswersOfEveryScreen)
{
    struct Case {
        const char *name;
        int code;
        Bytes payload;
        std::function<void(InputScreen *)> typing;
        const char *button;
        Bytes answer;
    } cases[] = {
        {"integer", CPT_INPUT_INTEGER, Integer(), [](InputScreen *t) { t->Keys("4096"); }, "OK",
         NativeValue(4096)},
        {"integer, the largest", CPT_INPUT_INTEGER, Integer(), [](InputScreen *t) { t->Keys("999999999"); },
         "OK", NativeValue(999999999)},
        {"integer, BACK SPACE", CPT_INPUT_INTEGER, Integer(),
         [](InputScreen *t) {
             // "123", then BACK SPACE removes the 3, and "0" gives 120.
             t->Keys("123");
             t->Press("BACK SPACE");
             t->Keys("0");
         },
         "OK", NativeValue(120)},
        {"numeric, OK", CPT_INPUT_NUMERIC, Numeric("", 2), [](InputScreen *t) { t->Keys("12.5~"); }, "OK",
         Flagged(0xFF, "-12.5")},
        {"numeric, CANCEL", CPT_INPUT_NUMERIC, Numeric("", 2), [](InputScreen *t) { t->Keys("7"); }, "CANCEL",
         Flagged(0, "7")},
        {"numeric, CANCEL with nothing typed", CPT_INPUT_NUMERIC, Numeric("", 2), [](InputScreen *) {},
         "CANCEL", Flagged(0, "")},
        {"numeric, the initial value", CPT_INPUT_NUMERIC, Numeric("850.00", 2), [](InputScreen *) {}, "OK",
         Flagged(0xFF, "850.00")},
        {"numeric, BACK SPACE", CPT_INPUT_NUMERIC, Numeric("850.00", 2),
         [](InputScreen *t) {
             // Three BACK SPACEs on "850.00" remove "0", "0" and ".", leaving "850".
             t->Press("BACK SPACE");
             t->Press("BACK SPACE");
             t->Press("BACK SPACE");
         },
         "OK", Flagged(0xFF, "850")},
        {"text", CPT_INPUT_STRING, Texts({"VIN", "Enter the VIN"}),
         [](InputScreen *t) { t->Type("WVW ZZZ 1J"); }, "OK", Texts({"WVW ZZZ 1J"})},
        {"text, BACK SPACE", CPT_INPUT_STRING, Texts({"VIN", "Enter the VIN"}),
         [](InputScreen *t) {
             t->Type("ABC");
             t->Press("BACK SPACE");
         },
         "OK", Texts({"AB"})},
        {"text with cancel, OK", CPT_INPUT_STRING_EX, Texts({"VIN", "Enter the VIN", ""}),
         [](InputScreen *t) { t->Type("x1"); }, "OK", Flagged(0xFF, "x1")},
        {"text with cancel, CANCEL", CPT_INPUT_STRING_EX, Texts({"VIN", "Enter the VIN", ""}),
         [](InputScreen *t) { t->Type("x1"); }, "CANCEL", Flagged(0, "x1")},
        {"text with cancel, BACK SPACE", CPT_INPUT_STRING_EX, Texts({"VIN", "Enter the VIN", ""}),
         [](InputScreen *t) {
             t->Type("x1");
             t->Press("BACK SPACE");
         },
         "OK", Flagged(0xFF, "x")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Request(static_cast<unsigned char>(c.code), c.payload), 0);
        // Typing runs against the live screen of this fixture, so it must come after Request.
        c.typing(this);
        EXPECT_EQ(g_iDiagnosticAnswers, 0) << "typing answers nothing";
        // Neither OK nor CANCEL beeps beyond the click on a valid text.
        EXPECT_EQ(Press(c.button), 0);
        EXPECT_EQ(g_iDiagnosticAnswers, 1);
        EXPECT_EQ(Answer(), (std::pair<int, Bytes>{c.code, c.answer}));
        // The flag is set once an answer has gone out. A refused integer leaves it at 0, as
        // IntegerOutsideItsRangeIsRefused checks.
        EXPECT_EQ(iForbidSendDataToDiagnose, 1);
        // Answered: OK greys out, and nothing answers again.
        EXPECT_TRUE(Disabled("OK"));
        Press("OK");
        if (c.code == CPT_INPUT_NUMERIC || c.code == CPT_INPUT_STRING_EX)
            Press("CANCEL");
        SendMessage(m_hShow, MSG_KEYDOWN, SCANCODE_ENTER, 0);
        EXPECT_EQ(g_iDiagnosticAnswers, 1);
        // The counter accumulates across requests and is reset for the next case.
        g_iDiagnosticAnswers = 0;
    }
}

TEST_F(InputScreen, KeypadRules)
{
    // Nine characters at most: the tenth digit beeps.
    ASSERT_EQ(Request(CPT_INPUT_INTEGER, Integer()), 0);
    // Nine digits are accepted; the tenth beeps and leaves the text unchanged.
    EXPECT_EQ(Keys("123456789"), 0);
    EXPECT_EQ(Keys("0"), 1);
    EXPECT_EQ(Edit(), "123456789");

    // Two decimal places: 12.34 takes no further digit, nor a second ".".
    ASSERT_EQ(Request(CPT_INPUT_NUMERIC, Numeric("", 2)), 0);
    // With two decimal places, "12.34" is full: a third decimal and a second "." are both refused.
    EXPECT_EQ(Keys("12.34"), 0);
    EXPECT_EQ(Keys("5"), 1);
    EXPECT_EQ(Keys("."), 1);
    EXPECT_EQ(Edit(), "12.34");
    // "+/-" needs no room.
    EXPECT_EQ(Keys("~"), 0);
    EXPECT_EQ(Edit(), "-12.34");

    // No decimal places: "." is refused.
    ASSERT_EQ(Request(CPT_INPUT_NUMERIC, Numeric("", 0)), 0);
    EXPECT_EQ(Keys("."), 1);
    EXPECT_EQ(Keys("42"), 0);
    EXPECT_EQ(Keys("."), 1);
    EXPECT_EQ(Edit(), "42");

    // "+/-" on 5 gives -5, again +5, again -5; on nothing a "-".
    ASSERT_EQ(Request(CPT_INPUT_NUMERIC, Numeric("", 1)), 0);
    // On an empty text, "+/-" gives a lone "-". BACK SPACE removes it before the 5 is keyed.
    Keys("~");
    EXPECT_EQ(Edit(), "-");
    Press("BACK SPACE");
    Keys("5");
    // The sign toggles between "-" and "+" rather than being removed.
    for (const char *expected : {"-5", "+5", "-5"}) {
        Keys("~");
        EXPECT_EQ(Edit(), expected);
    }
    // A sign counts to the nine characters.
    EXPECT_EQ(Keys("1234567"), 0);
    EXPECT_EQ(Keys("8"), 1);
    EXPECT_EQ(Edit(), "-51234567");
}

// The integer answer is an unsigned 32-bit number: one that does not fit,
// a sign (the screen has no key for one) or no number at all is refused
// with a beep, and the screen stays to be corrected.
TEST_F(InputScreen, IntegerOutsideItsRangeIsRefused)
{
    struct Case {
        const char *text;
        bool answered;
        uint32_t value;
    } cases[] = {
        {"4294967295", true, 0xFFFFFFFFu}, {"4294967296", false, 0}, {"99999999999999999999", false, 0},
        {"-5", false, 0},                  {"+5", false, 0},         {"0", true, 0},
        {"007", true, 7},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Request(CPT_INPUT_INTEGER, Integer()), 0);
        // The text is set directly, bypassing the keypad, so that signs and 20-digit strings the
        // keys could not produce reach OK.
        InputSetEditText(c.text);
        EXPECT_EQ(Press("OK"), c.answered ? 0 : 1) << c.text;
        EXPECT_EQ(g_iDiagnosticAnswers, c.answered ? 1 : 0) << c.text;
        if (c.answered) {
            EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_INPUT_INTEGER, NativeValue(c.value)})) << c.text;
        } else {
            // A refused value leaves the answer flag at 0 and the screen open.
            EXPECT_EQ(iForbidSendDataToDiagnose, 0) << c.text;
        }
        g_iDiagnosticAnswers = 0;
    }
    // My_atoll is expected to parse past 32 bits, return -1 for an empty string or embedded space,
    // and clamp thirty nines to INT64_MAX.
    EXPECT_EQ(My_atoll("12345678901"), 12345678901LL);
    EXPECT_EQ(My_atoll(""), -1);
    EXPECT_EQ(My_atoll("1 2"), -1);
    EXPECT_EQ(My_atoll(std::string(30, '9').c_str()), INT64_MAX);
}

// The numeric screen starts with the program's value as the keypad could
// have typed it: never more decimals than the packet allows, and no text
// that is not a number.
TEST_F(InputScreen, InitialValueOfTheNumericScreen)
{
    struct Case {
        const char *initial;
        int decimals;  // -1: the byte is missing
        const char *edit;
        int allowed;
    } cases[] = {
        {"3.14159", 2, "3.14", 2}, {"42.7", 0, "42", 0},     {"-0.50", 3, "-0.50", 3}, {"+7", 1, "+7", 1},
        {"abc", 2, "", 2},         {"1e5", 2, "", 2},        {"-", 2, "", 2},          {"1.2.3", 2, "", 2},
        {"", 2, "", 2},            {"12.5", 9, "12.5", 5},   {"5.5", -1, "5", 0},
        {"1234567890123456789012345678901234567", 2, "", 2},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Request(CPT_INPUT_NUMERIC, Numeric(c.initial, c.decimals)), 0);
        EXPECT_EQ(Edit(), c.edit) << c.initial;
        EXPECT_EQ(s_iDecimalDigits, c.allowed) << c.initial;
    }
    // The integer screen sets no decimal limit at all.
    ASSERT_EQ(Request(CPT_INPUT_INTEGER, Integer()), 0);
    EXPECT_EQ(s_iDecimalDigits, INPUT_NO_DECIMAL_LIMIT);
}

TEST_F(InputScreen, OkAndBackSpaceGreyWhileTheTextIsEmpty)
{
    for (int code : {CPT_INPUT_INTEGER, CPT_INPUT_NUMERIC, CPT_INPUT_STRING, CPT_INPUT_STRING_EX}) {
        SCOPED_TRACE(code);
        const bool bText = code == CPT_INPUT_STRING || code == CPT_INPUT_STRING_EX;
        // The integer and text screens are sent Texts({"T", "P", ""}); only the numeric screen
        // gets its own payload.
        ASSERT_EQ(Request(static_cast<unsigned char>(code), code == CPT_INPUT_NUMERIC ? Numeric("", 2)
                                                                                   : Texts({"T", "P", ""})),
                  0);
        EXPECT_TRUE(Disabled("OK"));
        EXPECT_TRUE(Disabled("BACK SPACE"));
        // CANCEL stays enabled on an empty text, so an empty answer can still be sent, as in
        // "numeric, CANCEL with nothing typed".
        if (code == CPT_INPUT_NUMERIC || code == CPT_INPUT_STRING_EX) {
            EXPECT_FALSE(Disabled("CANCEL"));
        }
        // The text screens take characters; the number screens take keypad keys.
        if (bText)
            Type("a");
        else
            Keys("1");
        EXPECT_FALSE(Disabled("OK"));
        EXPECT_FALSE(Disabled("BACK SPACE"));
        // Emptied again by the backspace key: greyed again.
        SendMessage(m_hShow, MSG_KEYDOWN, SCANCODE_BACKSPACE, 0);
        EXPECT_EQ(Edit(), "");
        EXPECT_TRUE(Disabled("OK"));
        // Backspace on an empty text does nothing.
        SendMessage(m_hShow, MSG_KEYDOWN, SCANCODE_BACKSPACE, 0);
        // On an empty text, neither the key nor the greyed button changes anything or answers.
        Press("BACK SPACE");
        EXPECT_EQ(Edit(), "");
        EXPECT_EQ(g_iDiagnosticAnswers, 0);
    }
}

// Typed characters: at most 36, the 37th beeps and leaves the text; the
// number screens take none.
TEST_F(InputScreen, TypedCharactersStopAt36)
{
    for (int code : {CPT_INPUT_STRING, CPT_INPUT_STRING_EX}) {
        ASSERT_EQ(Request(static_cast<unsigned char>(code), Texts({"T", "P", ""})), 0);
        // 26 letters plus 10 digits make exactly the 36-character limit.
        const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        EXPECT_EQ(Type(text), 0);
        EXPECT_EQ(Edit(), text);
        EXPECT_EQ(Type("!"), 1) << code;
        EXPECT_EQ(Edit(), text) << code;
        Press("OK");
        const Bytes answer = code == CPT_INPUT_STRING ? Texts({text}) : Flagged(0xFF, text);
        EXPECT_EQ(Answer(), (std::pair<int, Bytes>{code, answer}));
        g_iDiagnosticAnswers = 0;
    }
    // The numeric screen ignores typed characters, so "1" stays as it was.
    ASSERT_EQ(Request(CPT_INPUT_NUMERIC, Numeric("1", 2)), 0);
    Type("23");
    EXPECT_EQ(Edit(), "1");
    // Whatever is set, an edit text holds 36 characters at most.
    InputSetEditText(std::string(50, '7'));
    EXPECT_EQ(Edit(), std::string(36, '7'));
    EXPECT_EQ(Keys("~"), 1);
    EXPECT_EQ(Edit(), std::string(36, '7'));
}

TEST_F(InputScreen, TextScreensSwitchOnEnglishEntry)
{
    ASSERT_EQ(Request(CPT_INPUT_STRING, Texts({"T", "P"})), 0);
    // Opening a text screen turns on text entry at startup.
    EXPECT_TRUE(startup_text_entry_on());
}

// Typing through the headless screen's control socket (what simctl sends)
// reaches the text input as characters and keys.
TEST_F(InputScreen, TypedThroughTheScreenControl)
{
    // The control socket is available only to a process whose screen opens here first.
    if (ScreenOpenedBefore())
        GTEST_SKIP() << "needs a process of its own (run through ctest)";
    ASSERT_EQ(Request(CPT_INPUT_STRING_EX, Texts({"T", "P", ""})), 0);
    const std::string path = m_strRoot + "/sim/screen.sock";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    // The size check above leaves room for the terminating NUL copied with the path.
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr), 0) << path;
    // The expected answer "Hi" with the OK flag shows that chars 72, 105 and 33 were typed, key 14
    // erased the "!", and key 28 answered. "idle" makes six commands in all.
    const std::string commands = "char 72\nchar 105\nchar 33\nkey 14\nkey 28\nidle\n";
    ASSERT_EQ(send(fd, commands.data(), commands.size(), MSG_NOSIGNAL), static_cast<ssize_t>(commands.size()));
    std::string replies;
    // The socket is drained without blocking on every pump until six newline-ended replies have
    // arrived, one per command.
    EXPECT_TRUE(PumpUntil([&] {
        char buffer[256];
        struct pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, 0) > 0) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0)
                break;
            replies.append(buffer, static_cast<size_t>(n));
        }
        return std::count(replies.begin(), replies.end(), '\n') >= 6;
    }));
    close(fd);
    EXPECT_EQ(replies, "ok\nok\nok\nok\nok\nok\n");
    EXPECT_EQ(g_iDiagnosticAnswers, 1);
    EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_INPUT_STRING_EX, Flagged(0xFF, "Hi")}));
}

TEST_F(InputScreen, Drawing)
{
    struct Case {
        const char *reference;
        int code;
        Bytes payload;
        std::function<void(InputScreen *)> typing;
    } cases[] = {
        {"show_input_integer", CPT_INPUT_INTEGER, Integer(), [](InputScreen *t) { t->Keys("4096"); }},
        {"show_input_numeric", CPT_INPUT_NUMERIC, Numeric("850.00", 2), [](InputScreen *t) { t->Keys("~"); }},
        {"show_input_text", CPT_INPUT_STRING_EX, Texts({"VEHICLE", "Enter the vehicle number", ""}),
         [](InputScreen *t) { t->Type("WVW 123"); }},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Request(static_cast<unsigned char>(c.code), c.payload), 0);
        c.typing(this);
        Paint();
        HDC hdc = GetClientDC(m_hShow);
        // The 240×300 client area is compared with the named reference image after the case's
        // typing.
        EXPECT_TRUE(DCMatchesReference(hdc, 0, 0, 240, 300, c.reference));
        ReleaseDC(hdc);
    }
}

}  // namespace
