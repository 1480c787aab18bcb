// The ARVENA program's actuation test and its picture of the diagnostic
// socket end to end through the whole world, in English, Chinese and
// Arabic: the world launcher starts the world on the headless screen, the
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
//   just as OK.
//
// Screens of every step go to <build>/e2e_artifacts/.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui.h"
#include "tests/sim/e2e_language_fixture.h"

namespace {

using namespace e2eworld;

// Menu items of the ARVENA program.
constexpr int kEngine = 0;      // main menu
constexpr int kSocket = 5;      //
constexpr int kActuation = 3;   // engine menu

// The actuation test screen: the rows, the PAGE UP / PAGE DOWN / PRINT bar
// and the test's buttons, four at a time between two arrows.
constexpr Rect kTestBody{0, 24, 239, 220};
constexpr Rect kTestButtons{0, 262, 239, 299};
constexpr Point kRowsPageDown{120, 242};
constexpr int kButtonRow = 280;
// The engine's test: FUEL PUMP, EGR VALVE, RADIATOR FAN, INJECTOR 1 to 4
// and EXIT.
constexpr int kFuelPump = 0, kInjector2 = 4, kExit = 7, kButtons = 8;

// The picture page: its BACK / OK / HELP bar and the socket in the bitmap
// (which stands at 0, 24).
constexpr Point kPictureBack{40, 280};
constexpr Point kPictureOk{120, 280};
constexpr Point kSocketInBitmap{56, 118};

class EndToEndBoxes : public EndToEndLanguageTest {
protected:
    EndToEndBoxes() : EndToEndLanguageTest("boxes") {}

    // Column k (0 to 3) of the test's buttons between the arrows (14 to
    // 225), counted from the first button in view.
    Point ButtonColumn(int k) const
    {
        const int x = 14 + (211 * (2 * k + 1)) / 8;
        return {x, kButtonRow};
    }
    // The arrow that brings the later buttons into view, and the other one.
    Point LaterArrow() const { return {232, kButtonRow}; }
    Point EarlierArrow() const { return {7, kButtonRow}; }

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
};

// The engine's actuation test: live values page by page, a press reported
// with the next page's answer, the rows' page kept, the buttons scrolled to
// the ones hidden at first, and EXIT.
TEST_P(EndToEndBoxes, ActuationTestValuesButtonsAndScrolling)
{
    ASSERT_NO_FATAL_FAILURE(StartWorld(Lang().device));
    ASSERT_NO_FATAL_FAILURE(ToArvenaMainMenu(Lang().language));
    m_log = FirstMenuLog(Lang().language);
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
    ASSERT_NO_FATAL_FAILURE(StartWorld(Lang().device));
    ASSERT_NO_FATAL_FAILURE(ToArvenaMainMenu(Lang().language));
    m_log = FirstMenuLog(Lang().language);
    const Surface menu = Screen();

    ASSERT_NO_FATAL_FAILURE(Pick(kSocket, {"pick main 5", "show picture socket"}));
    const std::vector<Rect> blinking = {FlashMarks()};
    const Surface socket = ExpectScreen(
        "picture_socket", [&](const Surface &s) { return !Same(s, menu) && DarkRow(s, 24); }, blinking);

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
    const Surface pinout = ExpectScreen("picture_pinout", [&](const Surface &s) {
        return !SameRows(MaskMoving(s, blinking), MaskMoving(socket, blinking), 0, 300);
    });
    EXPECT_EQ(ProgramLog(), m_log) << "the linked page answers nothing";

    // BACK: the socket page again, still unanswered.
    ASSERT_TRUE(Tap(kPictureBack));
    ASSERT_GT(WaitForScreen([&](const Surface &s) { return !Same(s, pinout) && Same(MaskMoving(s, blinking),
                                                                                      MaskMoving(socket, blinking)); },
                            kScreenMs, blinking)
                  .w,
              0)
        << "BACK: the socket page";
    EXPECT_EQ(ProgramLog(), m_log) << "BACK from a linked page answers nothing";

    // OK answers the program; its menu comes back as it was.
    ASSERT_NO_FATAL_FAILURE(Press(kPictureOk, {"answer picture socket 0", "show main"}));
    ASSERT_GT(WaitForScreen([&](const Surface &s) { return FreshMenu(s) && SameRows(s, menu, 0, 24); }).w, 0)
        << "OK: the main menu";

    // BACK on the page the program asked for answers just as OK.
    ASSERT_NO_FATAL_FAILURE(Pick(kSocket, {"pick main 5", "show picture socket"}));
    ASSERT_GT(WaitForScreen([&](const Surface &s) { return Same(MaskMoving(s, blinking), MaskMoving(socket, blinking)); },
                            kScreenMs, blinking)
                  .w,
              0)
        << "the socket page again";
    ASSERT_NO_FATAL_FAILURE(Press(kPictureBack, {"answer picture socket 0", "show main"}));
    ASSERT_GT(WaitForScreen([&](const Surface &s) { return FreshMenu(s) && SameRows(s, menu, 0, 24); }).w, 0)
        << "BACK: the main menu";
}

INSTANTIATE_TEST_SUITE_P(Languages, EndToEndBoxes, ::testing::ValuesIn(kLanguages), LanguageName);

}  // namespace
