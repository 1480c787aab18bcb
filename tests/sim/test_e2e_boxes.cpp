// The ARVENA program's actuation test, its picture of the diagnostic
// socket, its message boxes and its input screens end to end through the
// whole world, in English, Chinese and Arabic: the world launcher starts the world on the headless screen, the
// test walks to the program and drives its screens with simctl as a finger
// would, reads the program's log and compares the screens with references
// in tests/ref/ (UPDATE_REFERENCE_IMAGES=1 writes them):
//
//   ENGINE -> ACTUATION TESTS: the values page by page (held at known pages
//   with LIVE_HOLD.TXT), FUEL PUMP pressed (the buttons grey until the next
//   page takes it, the pump then runs), the rows paged down and kept there
//   by the following pages, the buttons scrolled with the arrow to
//   INJECTOR 2 (one of the four hidden at first), and to EXIT;
//   DIAGNOSTIC SOCKET LOCATION: the socket page with its blinking flash
//   point, a tap on it opens the pinout page, BACK goes up again, OK answers
//   the program and its menu comes back; BACK on the socket page answers
//   just as OK;
//   CLEAR TROUBLE CODES (YES / NO), THROTTLE BODY ADAPTATION (OK / CANCEL,
//   RETRY / CANCEL) and IDENTIFICATION DATA (OK / PRINT): every button of
//   every message box, with the answer in the program's log;
//   IDLE SPEED ADJUSTMENT (an integer on the keypad, BACK SPACE) and
//   SERVICE INTERVAL RESET (a number with one decimal place: BACK SPACE,
//   the refused second decimal, CANCEL, then OK);
//   WRITE WORKSHOP CODE (typed characters, Enter), INJECTOR CODING (an
//   integer, then a code typed with backspace and OK; then CANCEL).
//
// Screens of every step go to <build>/e2e_artifacts/.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "tests/sim/e2e_language_fixture.h"

namespace {

using namespace e2eworld;

// Menu items of the ARVENA program.
constexpr int kEngine = 0;           // main menu
constexpr int kSocket = 5;           //
constexpr int kClearCodes = 1;       // engine menu
constexpr int kActuation = 3;        //
constexpr int kSpecial = 4;          //
constexpr int kEcuId = 5;            //
constexpr int kThrottle = 0;         // special functions
constexpr int kIdleSpeed = 1;        //
constexpr int kInjectorCoding = 2;   //
constexpr int kServiceReset = 3;     //
constexpr int kIdentification = 0;   // ECU identification
constexpr int kWorkshopCode = 2;     //

// The actuation test screen: the rows, the PAGE UP / PAGE DOWN / PRINT bar
// and the test's buttons, four at a time between two arrows.
constexpr Rect kTestBody{0, 24, 239, 220};
constexpr Rect kTestButtons{0, 262, 239, 299};
constexpr Point kRowsPageDown{120, 242};
constexpr int kButtonRow = 280;
// The engine's test: FUEL PUMP, EGR VALVE, COOLING FAN, INJECTOR 1 to 4
// and EXIT.
constexpr int kFuelPump = 0, kInjector2 = 4, kExit = 7, kButtons = 8;

// The picture page: its BACK / OK / HELP bar and the socket in the bitmap
// (which stands at 0, 24).
constexpr Point kPictureBack{40, 280};
constexpr Point kPictureOk{120, 280};
constexpr Point kSocketInBitmap{56, 118};

// Message boxes: one bar of buttons along the bottom.
constexpr int kBoxButtonRow = 270;
constexpr Point kBoxFirst{60, kBoxButtonRow};   // OK, YES, RETRY
constexpr Point kBoxSecond{180, kBoxButtonRow}; // CANCEL, NO, PRINT
constexpr Point kBoxOnly{120, kBoxButtonRow};   // OK alone

// Input screens: the first bar under the prompt and the edit field, the
// keypad rows under it (number screens); the text screens' bar along the
// bottom.
constexpr int kInputBarRow = 204;
constexpr Point kIntegerOk{60, kInputBarRow};
constexpr Point kIntegerBackSpace{180, kInputBarRow};
constexpr Point kNumericOk{40, kInputBarRow};
constexpr Point kNumericCancel{120, kInputBarRow};
constexpr Point kNumericBackSpace{200, kInputBarRow};
constexpr Point kNumericPoint{220, 242};
constexpr Point kTextOk{40, 270};  // code 16: OK, CANCEL, BACK SPACE
constexpr Point kTextCancel{120, 270};
constexpr Rect kEditField{20, 120, 219, 143};

// Scan codes of the keys simctl presses.
constexpr int kKeyEnter = 28, kKeyBackspace = 14;

class EndToEndBoxes : public EndToEndLanguageTest {
protected:
    EndToEndBoxes() : EndToEndLanguageTest("boxes") {}

    // Column k (0 to 3) of the test's buttons between the arrows (14 to
    // 225), counted from the first button in view.
    static Point ButtonColumn(int k)
    {
        const int x = 14 + (211 * (2 * k + 1)) / 8;
        return {x, kButtonRow};
    }
    // The arrow that brings the later buttons into view.
    static Point LaterArrow() { return {232, kButtonRow}; }

    // The socket page's flash point on the screen: on the socket in every
    // language.  The Arabic page gives it mirrored in the picture library
    // (x = 184), and the viewer mirrors it back onto the socket.
    static Point FlashPoint() { return {kSocketInBitmap.x, kSocketInBitmap.y + 24}; }
    // Its marks: four nested squares of half-sizes 3 to 6.
    static Rect FlashMarks()
    {
        const Point p = FlashPoint();
        return {p.x - 6, p.y - 6, p.x + 6, p.y + 6};
    }

    void HoldTestAt(int n, const std::vector<std::string> &before = {})
    {
        HoldLiveAt("actuation engine", n, before);
    }

    // A digit key of the keypads: "1" to "5" on the upper row, "6" to "9"
    // and "0" on the lower one; five keys a row on the integer screen, six
    // on the numeric one ("." and "+/-" last).
    static Point Digit(char digit, bool bNumeric)
    {
        const int width = bNumeric ? 40 : 48;
        const int column = digit == '0' ? 4 : (digit - '1') % 5;
        return {width * column + width / 2, digit >= '1' && digit <= '5' ? 242 : 280};
    }
    // Types digits on a keypad, each tap handled before the next.
    void Keys(const std::string &digits, bool bNumeric)
    {
        for (char digit : digits)
            ASSERT_TRUE(Tap(Digit(digit, bNumeric))) << digit;
    }
    // Types characters as the device's input method sends them.
    void Type(const std::string &text)
    {
        for (char c : text)
            ASSERT_EQ(Simctl("char " + std::to_string(static_cast<unsigned char>(c))), 0) << c;
        ASSERT_EQ(Simctl("idle"), 0);
    }
    void Key(int iScanCode)
    {
        ASSERT_EQ(Simctl("key " + std::to_string(iScanCode)), 0);
        ASSERT_EQ(Simctl("idle"), 0);
    }

    // Bytes the printer has received.
    uintmax_t PrinterBytes()
    {
        std::error_code ec;
        const uintmax_t n = fs::file_size(m_world / "sim/printer.raw", ec);
        return ec ? 0 : n;
    }

    // The screen once it has settled as something else than `before`.
    Surface Changed(const Surface &before)
    {
        return WaitForScreen([&](const Surface &s) { return !Same(s, before); });
    }
};

// The engine's actuation test: live values page by page, a press reported
// with the next page's answer, the rows' page kept, the buttons scrolled to
// the ones hidden at first, and EXIT.
TEST_P(EndToEndBoxes, ActuationTestValuesButtonsAndScrolling)
{
    ASSERT_NO_FATAL_FAILURE(StartAtArvenaMainMenu());
    ASSERT_NO_FATAL_FAILURE(Pick(kEngine, {"pick main 0", "show engine"}));
    const Surface engine = WaitForScreen([](const Surface &s) { return FreshMenu(s); });
    ASSERT_GT(engine.w, 0) << "the engine menu";

    // ---- The first page, then the third: the coolant warms from page to
    // page while nothing is switched.
    HoldAt(1);
    ASSERT_NO_FATAL_FAILURE(
        Pick(kActuation, {"pick engine 3", "show actuation engine", "hold actuation engine 1"}));
    const Surface page1 = ExpectScreen("actuation_page1", [&](const Surface &s) { return !Same(s, engine); });
    ASSERT_NO_FATAL_FAILURE(HoldTestAt(3));
    const Surface page3 = ExpectScreen("actuation_page3");
    EXPECT_FALSE(SameRows(page1, page3, kTestBody.top, kTestBody.bottom)) << "the values change from page to page";
    EXPECT_TRUE(SameRows(page1, page3, kTestBody.bottom + 1, 300)) << "the bars stay as they were";

    // ---- FUEL PUMP: the buttons grey at once and nothing is answered while
    // the screen is held; the next page's answer carries the press, and the
    // page after it shows the pump running.
    ASSERT_TRUE(Tap(ButtonColumn(kFuelPump)));
    const Surface pressed = ExpectScreen("actuation_pressed", [&](const Surface &s) { return !Same(s, page3); });
    EXPECT_TRUE(SameRows(pressed, page3, 0, kTestButtons.top)) << "a press changes only the test's buttons";
    EXPECT_EQ(ProgramLog(), m_log) << "the press waits for the next page";
    ASSERT_NO_FATAL_FAILURE(HoldTestAt(5, {"button actuation engine " + std::to_string(kFuelPump)}));
    const Surface pumpOn = ExpectScreen("actuation_pump_on");
    EXPECT_TRUE(SameRows(pumpOn, page3, kTestButtons.top, 300)) << "the next page enables the buttons again";

    // ---- PAGE DOWN shows the last rows; the following pages renew the
    // values there instead of going back to the first rows.
    ASSERT_TRUE(Tap(kRowsPageDown));
    const Surface rows2 = WaitForScreen([&](const Surface &s) { return !Same(s, pumpOn); });
    ASSERT_GT(rows2.w, 0) << "PAGE DOWN on the rows";
    ASSERT_NO_FATAL_FAILURE(HoldTestAt(7));
    const Surface rows2Later = ExpectScreen("actuation_rows_page2");
    EXPECT_FALSE(SameRows(rows2Later, pumpOn, kTestBody.top, kTestBody.bottom)) << "the last rows, not the first";

    // ---- The arrow brings INJECTOR 2 into view (the fourth column); its
    // press comes with the next page's answer.
    ASSERT_TRUE(Tap(LaterArrow()));
    const Surface scrolled =
        ExpectScreen("actuation_scrolled", [&](const Surface &s) { return !Same(s, rows2Later); });
    EXPECT_TRUE(SameRows(scrolled, rows2Later, 0, kTestButtons.top)) << "the arrow moves only the buttons";
    ASSERT_TRUE(Tap(ButtonColumn(3)));
    ASSERT_NO_FATAL_FAILURE(HoldTestAt(9, {"button actuation engine " + std::to_string(kInjector2)}));
    // The engine runs on three injectors: its speed drops.  The buttons
    // keep their scroll position from page to page.
    ExpectScreen("actuation_injector2_cut",
                 [&](const Surface &s) { return SameRows(s, scrolled, kTestButtons.top, 300); });

    // ---- Three more steps show EXIT in the last column; EXIT leaves the
    // test for the engine menu.
    for (int step = 0; step < kButtons - 4 - 1; ++step) {
        const Surface before = Screen();
        ASSERT_TRUE(Tap(LaterArrow()));
        ASSERT_GT(WaitForScreen([&](const Surface &s) { return !SameRows(s, before, kTestButtons.top, 300); }).w, 0)
            << "step " << step + 2 << " of the arrow";
    }
    ExpectScreen("actuation_last_buttons");
    ASSERT_TRUE(Tap(ButtonColumn(3)));
    m_log = Concat(m_log, {"button actuation engine " + std::to_string(kExit), "back actuation engine",
                           "show engine"});
    Release();
    ASSERT_TRUE(LogBecomes(m_log)) << "EXIT";
    ASSERT_GT(WaitForScreen([&](const Surface &s) { return FreshMenu(s) && SameRows(s, engine, 0, 24); }).w, 0)
        << "the engine menu again";
}

// The socket picture: the blinking flash point opens the pinout page, BACK
// returns to the socket, OK answers the program; BACK on the socket page
// answers it too.
TEST_P(EndToEndBoxes, SocketPictureFlashPointBackAndOk)
{
    ASSERT_NO_FATAL_FAILURE(StartAtArvenaMainMenu());
    const Surface menu = Screen();

    ASSERT_NO_FATAL_FAILURE(Pick(kSocket, {"pick main 5", "show picture socket"}));
    const std::vector<Rect> blinking = {FlashMarks()};
    const Surface socket = ExpectScreen(
        "picture_socket", [&](const Surface &s) { return !Same(s, menu) && DarkRow(s, 24); }, blinking);
    // The socket page, whichever way its flash point shows.
    const auto socketShown = [&](const Surface &s) {
        return Same(MaskMoving(s, blinking), MaskMoving(socket, blinking));
    };

    // The flash point blinks where the library puts it: the innermost
    // square turns from white to black and back.
    const Point flash = FlashPoint();
    bool bWhite = false, bBlack = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            const Surface s = Screen();
            if (s.w == 0)
                return false;
            const uint16_t c = Pixel(s, flash.x + 3, flash.y);
            bWhite = bWhite || c == PIXEL_lightwhite;
            bBlack = bBlack || c == PIXEL_black;
            return bWhite && bBlack;
        },
        kScreenMs))
        << "the flash point at " << flash.x << ", " << flash.y << " blinks";

    // A tap on it opens the page it links to; nothing is answered yet.
    ASSERT_TRUE(Tap(flash));
    ExpectScreen("picture_pinout", [&](const Surface &s) { return !socketShown(s); });
    EXPECT_EQ(ProgramLog(), m_log) << "the linked page answers nothing";

    // BACK: the socket page again, still unanswered.
    ASSERT_TRUE(Tap(kPictureBack));
    ASSERT_GT(WaitForScreen(socketShown, kScreenMs, blinking).w, 0) << "BACK: the socket page";
    EXPECT_EQ(ProgramLog(), m_log) << "BACK from a linked page answers nothing";

    // OK answers the program; its menu comes back as it was.
    ASSERT_NO_FATAL_FAILURE(Press(kPictureOk, {"answer picture socket 0", "show main"}));
    ASSERT_GT(WaitForScreen([&](const Surface &s) { return FreshMenu(s) && SameRows(s, menu, 0, 24); }).w, 0)
        << "OK: the main menu";

    // BACK on the page the program asked for answers just as OK.
    ASSERT_NO_FATAL_FAILURE(Pick(kSocket, {"pick main 5", "show picture socket"}));
    ASSERT_GT(WaitForScreen(socketShown, kScreenMs, blinking).w, 0) << "the socket page again";
    ASSERT_NO_FATAL_FAILURE(Press(kPictureBack, {"answer picture socket 0", "show main"}));
    ASSERT_GT(WaitForScreen([&](const Surface &s) { return FreshMenu(s) && SameRows(s, menu, 0, 24); }).w, 0)
        << "BACK: the main menu";
}

// Every button of the program's message boxes: YES and NO, OK and CANCEL,
// RETRY and CANCEL, OK alone, and OK and PRINT, which prints and leaves the
// box open.
TEST_P(EndToEndBoxes, MessageBoxesAnswerEveryButton)
{
    ASSERT_NO_FATAL_FAILURE(StartAtArvenaMainMenu());
    ASSERT_NO_FATAL_FAILURE(Pick(kEngine, {"pick main 0", "show engine"}));
    const Surface engine = WaitForScreen([](const Surface &s) { return FreshMenu(s); });
    ASSERT_GT(engine.w, 0) << "the engine menu";

    // ---- CLEAR TROUBLE CODES asks YES / NO.  NO answers 3 and changes
    // nothing; YES answers 2, the codes are cleared behind a message without
    // buttons, and the result stands in a box with OK alone (answer 0).
    ASSERT_NO_FATAL_FAILURE(Pick(kClearCodes, {"pick engine 1", "show message engine-clear 3"}));
    ExpectScreen("box_yes_no", [&](const Surface &s) { return !Same(s, engine); });
    ASSERT_NO_FATAL_FAILURE(Press(kBoxSecond, {"answer message engine-clear 3", "show engine"}));
    const Surface engineAgain = WaitForScreen([](const Surface &s) { return FreshMenu(s); });
    ASSERT_GT(engineAgain.w, 0) << "NO: the engine menu";
    ASSERT_NO_FATAL_FAILURE(Pick(kClearCodes, {"pick engine 1", "show message engine-clear 3"}));
    ASSERT_GT(Changed(engineAgain).w, 0) << "the question again";
    ASSERT_NO_FATAL_FAILURE(Press(kBoxFirst, {"answer message engine-clear 2", "show message engine-clear 5",
                                              "show message engine-clear 1"}));
    ExpectScreen("box_ok");
    ASSERT_NO_FATAL_FAILURE(Press(kBoxOnly, {"answer message engine-clear 0", "show engine"}));

    // ---- THROTTLE BODY ADAPTATION: OK / CANCEL, then RETRY / CANCEL.
    // CANCEL answers 1 on both, OK 0 and RETRY 4.
    ASSERT_NO_FATAL_FAILURE(Pick(kSpecial, {"pick engine 4", "show engine-special"}));
    const Surface special = WaitForScreen([&](const Surface &s) { return FreshMenu(s) && !Same(s, engine); });
    ASSERT_GT(special.w, 0) << "the special functions";
    const std::vector<std::string> ask = {"pick engine-special 0", "show message throttle-adaptation 2"};
    const std::vector<std::string> retry = {"answer message throttle-adaptation 0",
                                            "show message throttle-adaptation 5",
                                            "show message throttle-adaptation 4"};
    ASSERT_NO_FATAL_FAILURE(Pick(kThrottle, ask));
    ExpectScreen("box_ok_cancel", [&](const Surface &s) { return !Same(s, special); });
    ASSERT_NO_FATAL_FAILURE(Press(kBoxSecond, {"answer message throttle-adaptation 1", "show engine-special"}));
    ASSERT_GT(WaitForScreen([](const Surface &s) { return FreshMenu(s); }).w, 0) << "CANCEL: the special functions";
    ASSERT_NO_FATAL_FAILURE(Pick(kThrottle, ask));
    ASSERT_NO_FATAL_FAILURE(Press(kBoxFirst, retry));
    ExpectScreen("box_retry_cancel");
    ASSERT_NO_FATAL_FAILURE(Press(kBoxSecond, {"answer message throttle-adaptation 1", "show engine-special"}));
    ASSERT_GT(WaitForScreen([](const Surface &s) { return FreshMenu(s); }).w, 0) << "CANCEL: the special functions";
    ASSERT_NO_FATAL_FAILURE(Pick(kThrottle, ask));
    ASSERT_NO_FATAL_FAILURE(Press(kBoxFirst, retry));
    ASSERT_NO_FATAL_FAILURE(Press(kBoxFirst, {"answer message throttle-adaptation 4",
                                              "show message throttle-adaptation 5",
                                              "show message throttle-adaptation 1"}));
    ASSERT_NO_FATAL_FAILURE(Press(kBoxOnly, {"answer message throttle-adaptation 0", "show engine-special"}));
    ASSERT_NO_FATAL_FAILURE(Press(kBack, {"back engine-special", "show engine"}));

    // ---- IDENTIFICATION DATA: OK / PRINT.  PRINT prints the message and
    // the box stays without answering; OK answers 0.
    ASSERT_NO_FATAL_FAILURE(Pick(kEcuId, {"pick engine 5", "show engine-ecu"}));
    const Surface ecu = WaitForScreen([&](const Surface &s) { return FreshMenu(s) && !Same(s, engine); });
    ASSERT_GT(ecu.w, 0) << "the ECU identification menu";
    ASSERT_NO_FATAL_FAILURE(Pick(kIdentification, {"pick engine-ecu 0", "show message engine-identification 6"}));
    const Surface identification =
        ExpectScreen("box_ok_print", [&](const Surface &s) { return !Same(s, ecu); });
    const uintmax_t printedBefore = PrinterBytes();
    ASSERT_TRUE(Tap(kBoxSecond));
    EXPECT_TRUE(WaitFor([&] { return PrinterBytes() > printedBefore; }, kPrintMs)) << "PRINT prints";
    EXPECT_EQ(ProgramLog(), m_log) << "PRINT answers nothing";
    EXPECT_TRUE(Same(WaitForScreen([](const Surface &) { return true; }), identification))
        << "the box stays after PRINT";
    ASSERT_NO_FATAL_FAILURE(Press(kBoxFirst, {"answer message engine-identification 0", "show engine-ecu"}));
    ASSERT_GT(WaitForScreen([&](const Surface &s) { return FreshMenu(s) && SameRows(s, ecu, 0, 24); }).w, 0)
        << "OK: the menu again";
}

// Numbers typed on the keypads: an integer corrected with BACK SPACE, and
// a number with one decimal place, cancelled and then confirmed.
TEST_P(EndToEndBoxes, KeypadIntegerAndNumber)
{
    ASSERT_NO_FATAL_FAILURE(StartAtArvenaMainMenu());
    ASSERT_NO_FATAL_FAILURE(Pick(kEngine, {"pick main 0", "show engine"}));
    ASSERT_NO_FATAL_FAILURE(Pick(kSpecial, {"pick engine 4", "show engine-special"}));
    const Surface special = WaitForScreen([](const Surface &s) { return FreshMenu(s); });
    ASSERT_GT(special.w, 0) << "the special functions";

    // ---- IDLE SPEED ADJUSTMENT: an empty field greys OK and BACK SPACE;
    // 8 2 5, BACK SPACE, 0 gives 820.
    ASSERT_NO_FATAL_FAILURE(Pick(kIdleSpeed, {"pick engine-special 1", "show input idle-speed"}));
    const Surface empty = ExpectScreen("input_integer_empty", [&](const Surface &s) { return !Same(s, special); });
    ASSERT_NO_FATAL_FAILURE(Keys("825", false));
    const Surface typed = Changed(empty);
    ASSERT_GT(typed.w, 0) << "the digits in the field";
    ASSERT_TRUE(Tap(kIntegerBackSpace));
    ASSERT_GT(Changed(typed).w, 0) << "BACK SPACE";
    ASSERT_NO_FATAL_FAILURE(Keys("0", false));
    ExpectScreen("input_integer_820");
    EXPECT_EQ(ProgramLog(), m_log) << "typing answers nothing";
    ASSERT_NO_FATAL_FAILURE(Press(kIntegerOk, {"answer input idle-speed 820", "show message idle-speed 1"}));
    ExpectScreen("box_idle_speed_set");
    ASSERT_NO_FATAL_FAILURE(Press(kBoxOnly, {"answer message idle-speed 0", "show engine-special"}));

    // ---- SERVICE INTERVAL RESET (after its OK / CANCEL question): the
    // field holds 15.0.  Four BACK SPACEs empty it; 2 0 . 5 and a second
    // decimal that is refused give 20.5.  CANCEL answers no value; the next
    // time OK answers 20.5.
    const std::vector<std::string> ask = {"pick engine-special 3", "show message service-reset 2"};
    const std::vector<std::string> input = {"answer message service-reset 0", "show input service-reset"};
    ASSERT_NO_FATAL_FAILURE(Pick(kServiceReset, ask));
    const Surface question = Changed(special);
    ASSERT_GT(question.w, 0) << "the question";
    ASSERT_NO_FATAL_FAILURE(Press(kBoxFirst, input));
    Surface numeric = ExpectScreen("input_numeric_initial", [&](const Surface &s) { return !Same(s, question); });
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(Tap(kNumericBackSpace));
        numeric = Changed(numeric);
        ASSERT_GT(numeric.w, 0) << "BACK SPACE " << i + 1;
    }
    EXPECT_EQ(InkIn(numeric, {kEditField.left + 2, kEditField.top + 2, kEditField.right - 2, kEditField.bottom - 2}),
              InkIn(empty, {kEditField.left + 2, kEditField.top + 2, kEditField.right - 2, kEditField.bottom - 2}))
        << "the field is empty as on the fresh integer screen";
    ASSERT_NO_FATAL_FAILURE(Keys("20", true));
    ASSERT_TRUE(Tap(kNumericPoint));
    ASSERT_NO_FATAL_FAILURE(Keys("5", true));
    const Surface value = ExpectScreen("input_numeric_20_5", [&](const Surface &s) { return !Same(s, numeric); });
    ASSERT_NO_FATAL_FAILURE(Keys("7", true));
    EXPECT_TRUE(Same(WaitForScreen([](const Surface &) { return true; }), value)) << "one decimal place only";
    ASSERT_NO_FATAL_FAILURE(Press(kNumericCancel, {"back input service-reset", "show message service-reset 1"}));
    ASSERT_NO_FATAL_FAILURE(Press(kBoxOnly, {"answer message service-reset 0", "show engine-special"}));

    ASSERT_NO_FATAL_FAILURE(Pick(kServiceReset, ask));
    ASSERT_NO_FATAL_FAILURE(Press(kBoxFirst, input));
    const Surface again = ExpectScreen("input_numeric_initial");
    ASSERT_TRUE(Tap(kNumericBackSpace));
    ASSERT_GT(Changed(again).w, 0) << "BACK SPACE";
    ASSERT_NO_FATAL_FAILURE(Keys("5", true));
    ASSERT_NO_FATAL_FAILURE(Press(kNumericOk, {"answer input service-reset 15.5", "show message service-reset 1"}));
    ExpectScreen("box_service_reset_done");
    ASSERT_NO_FATAL_FAILURE(Press(kBoxOnly, {"answer message service-reset 0", "show engine-special"}));
}

// Texts typed as characters: a workshop code confirmed with Enter, an
// injector code corrected with the backspace key and confirmed with OK,
// and one cancelled.
TEST_P(EndToEndBoxes, TextTypedAsCharacters)
{
    ASSERT_NO_FATAL_FAILURE(StartAtArvenaMainMenu());
    ASSERT_NO_FATAL_FAILURE(Pick(kEngine, {"pick main 0", "show engine"}));
    ASSERT_NO_FATAL_FAILURE(Pick(kEcuId, {"pick engine 5", "show engine-ecu"}));
    const Surface ecu = WaitForScreen([](const Surface &s) { return FreshMenu(s); });
    ASSERT_GT(ecu.w, 0) << "the ECU identification menu";

    // ---- WRITE WORKSHOP CODE: 12345 and Enter.
    ASSERT_NO_FATAL_FAILURE(Pick(kWorkshopCode, {"pick engine-ecu 2", "show input workshop-code"}));
    const Surface empty = ExpectScreen("input_text_empty", [&](const Surface &s) { return !Same(s, ecu); });
    ASSERT_NO_FATAL_FAILURE(Type("12345"));
    ExpectScreen("input_text_12345", [&](const Surface &s) { return !Same(s, empty); });
    EXPECT_EQ(ProgramLog(), m_log) << "typing answers nothing";
    m_log = Concat(m_log, {"answer input workshop-code 12345", "show message workshop-code 1"});
    ASSERT_NO_FATAL_FAILURE(Key(kKeyEnter));
    ASSERT_TRUE(LogBecomes(m_log)) << "Enter answers the text";
    ExpectScreen("box_workshop_code_written");
    ASSERT_NO_FATAL_FAILURE(Press(kBoxOnly, {"answer message workshop-code 0", "show engine-ecu"}));
    ASSERT_NO_FATAL_FAILURE(Press(kBack, {"back engine-ecu", "show engine"}));

    // ---- INJECTOR CODING: injector 3 on the keypad, then its code with
    // a character too many taken back, OK; the second time CANCEL.
    ASSERT_NO_FATAL_FAILURE(Pick(kSpecial, {"pick engine 4", "show engine-special"}));
    const Surface special = WaitForScreen([&](const Surface &s) { return FreshMenu(s) && !Same(s, ecu); });
    ASSERT_GT(special.w, 0) << "the special functions";
    const std::vector<std::string> injector = {"answer input injector-coding 3", "show input injector-coding-code"};
    ASSERT_NO_FATAL_FAILURE(Pick(kInjectorCoding, {"pick engine-special 2", "show input injector-coding"}));
    const Surface number = Changed(special);
    ASSERT_GT(number.w, 0) << "the injector's number";
    ASSERT_NO_FATAL_FAILURE(Keys("3", false));
    ASSERT_GT(Changed(number).w, 0) << "3 in the field";
    ASSERT_NO_FATAL_FAILURE(Press(kIntegerOk, injector));
    const Surface code = ExpectScreen("input_text_cancel_empty", [&](const Surface &s) { return !Same(s, number); });
    ASSERT_NO_FATAL_FAILURE(Type("a7f3k9x"));
    const Surface tooMuch = Changed(code);
    ASSERT_GT(tooMuch.w, 0) << "the code in the field";
    ASSERT_NO_FATAL_FAILURE(Key(kKeyBackspace));
    ExpectScreen("input_text_cancel_a7f3k9", [&](const Surface &s) { return !Same(s, tooMuch); });
    ASSERT_NO_FATAL_FAILURE(
        Press(kTextOk, {"answer input injector-coding-code A7F3K9", "show message injector-coding 1"}));
    ExpectScreen("box_injector_coded");
    ASSERT_NO_FATAL_FAILURE(Press(kBoxOnly, {"answer message injector-coding 0", "show engine-special"}));

    ASSERT_NO_FATAL_FAILURE(Pick(kInjectorCoding, {"pick engine-special 2", "show input injector-coding"}));
    ASSERT_GT(WaitForScreen([&](const Surface &s) { return Same(s, number); }).w, 0) << "the injector's number";
    ASSERT_NO_FATAL_FAILURE(Keys("3", false));
    ASSERT_NO_FATAL_FAILURE(Press(kIntegerOk, injector));
    ASSERT_GT(WaitForScreen([&](const Surface &s) { return Same(s, code); }).w, 0) << "an empty code field";
    ASSERT_NO_FATAL_FAILURE(Type("b1"));
    ASSERT_NO_FATAL_FAILURE(Press(kTextCancel, {"back input injector-coding-code", "show message injector-coding 1"}));
    ASSERT_NO_FATAL_FAILURE(Press(kBoxOnly, {"answer message injector-coding 0", "show engine-special"}));
}

INSTANTIATE_TEST_SUITE_P(Languages, EndToEndBoxes, ::testing::ValuesIn(kLanguages), LanguageName);

}  // namespace
