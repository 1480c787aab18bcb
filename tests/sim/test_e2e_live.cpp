// The ARVENA program's trouble codes, stream selection and live data end to
// end through the whole world, in English, Chinese and Arabic: the world
// launcher starts the world on the headless screen, the test walks to the
// program (START, the version dialog, ARVENA, V11.20, the download) and
// drives its screens with simctl as a finger would:
//
//   ENGINE -> READ TROUBLE CODES (two pages, BACK) -> LIVE DATA -> SELECT
//   DATA ITEMS (one item more, one less, OK) -> the values page by page, the
//   long-term fuel trim marked outside its bound and unmarked inside it ->
//   GRAPHIC-1 -> GRAPHIC-2 -> DIGITAL with the latest values;
//   MEASURING GROUPS (code 19, units) and QUICK VIEW (code 13) paged to
//   their next group.
//
// Live values follow the pages, not the clock (each page moves the
// simulated vehicle on by 0.4 s), and the program stops a live screen after
// the page that LIVE_HOLD.TXT names: the test holds the screen at known
// pages and compares it with references in tests/ref/ (UPDATE_REFERENCE_IMAGES=1
// writes them).  Screens of every step go to <build>/e2e_artifacts/.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui.h"
#include "tests/sim/e2e_language_fixture.h"

namespace {

using namespace e2eworld;

// Where the finger goes on the diagnostic screens.
constexpr Point kListPageDown{180, 243};    // trouble codes: PAGE DOWN
constexpr Point kSelectOk{200, 243};        // stream selection: OK
constexpr Point kStreamPageUp{30, 243};     // data stream bar: PAGE UP
constexpr Point kStreamPageDown{90, 243};   //                  PAGE DOWN
constexpr Point kStreamMode{210, 243};      //                  GRAPHIC-1 / GRAPHIC-2 / DIGITAL
// The body of a list screen, below its title.
constexpr Rect kBody{0, 24, 239, 220};

// Menu items of the ARVENA program.
constexpr int kEngine = 0;           // main menu
constexpr int kReadCodes = 0;        // engine menu
constexpr int kLiveData = 2;         //
constexpr int kSelectItems = 0;      // live data menu
constexpr int kMeasuringGroups = 1;  //
constexpr int kQuickView = 2;        //

class EndToEndLive : public EndToEndLanguageTest {
protected:
    EndToEndLive() : EndToEndLanguageTest("live") {}

    // Holds the data stream `name` at page n (see HoldLiveAt).
    void RunTo(const std::string &name, int n, const std::vector<std::string> &before = {})
    {
        HoldLiveAt("datastream " + name, n, before);
    }

    // The part of a data stream row (one line of text, 24.5 pixels a row
    // under the title) that holds the item's name: the left half, the right
    // half in Arabic.
    Rect NameOfRow(int row) const
    {
        const int top = 25 + 49 * row / 2 + 4, bottom = top + 14;
        return RightToLeft() ? Rect{140, top, 238, bottom} : Rect{1, top, 110, bottom};
    }

    // Out-of-bounds rows are drawn in dark grey.
    static int MarkedInk(const Surface &s) { return CountColour(s, kBody, PIXEL_darkgray); }
};

// READ TROUBLE CODES, then the live data of chosen items: values page by
// page, the bound mark, both graph modes and back to the values.
TEST_P(EndToEndLive, TroubleCodesSelectionValuesBoundsAndGraphs)
{
    ASSERT_NO_FATAL_FAILURE(StartAtArvenaMainMenu());
    ASSERT_NO_FATAL_FAILURE(Pick(kEngine, {"pick main 0", "show engine"}));
    const Surface engine = WaitForScreen([](const Surface &s) { return FreshMenu(s); });
    ASSERT_GT(engine.w, 0) << "the engine menu";

    // ---- The engine's eight trouble codes with their descriptions and
    // statuses, on two pages; BACK returns to the engine menu.
    ASSERT_NO_FATAL_FAILURE(Pick(kReadCodes, {"pick engine 0", "show troublecodes engine 8"}));
    const Surface codes = ExpectScreen("codes", [](const Surface &s) { return FreshMenu(s); });
    ASSERT_TRUE(Tap(kListPageDown));
    const Surface codes2 = ExpectScreen("codes_page2", [&](const Surface &s) { return !Same(s, codes); });
    EXPECT_FALSE(SameRows(codes, codes2, kBody.top, kBody.bottom)) << "PAGE DOWN shows the next codes";
    ASSERT_NO_FATAL_FAILURE(Press(kBack, {"back troublecodes engine", "show engine"}));
    ASSERT_GT(WaitForScreen([&](const Surface &s) { return FreshMenu(s) && SameRows(s, engine, 0, 24); }).w, 0)
        << "BACK: the engine menu again";

    // ---- LIVE DATA, SELECT DATA ITEMS: the items chosen before are marked;
    // the user adds INTAKE AIR TEMPERATURE (item 3), drops BATTERY VOLTAGE
    // (item 2) and confirms: engine speed, coolant, intake air and the
    // long-term fuel trim.
    ASSERT_NO_FATAL_FAILURE(Pick(kLiveData, {"pick engine 2", "show engine-live"}));
    ASSERT_NO_FATAL_FAILURE(Pick(kSelectItems, {"pick engine-live 0", "show select engine"}));
    const Surface selection = ExpectScreen("select", [](const Surface &s) { return FreshMenu(s); });
    ASSERT_TRUE(Tap(MenuItem(3)));
    ASSERT_TRUE(Tap(MenuItem(2)));
    ExpectScreen("select_changed", [&](const Surface &s) { return !Same(s, selection); });
    // The screen stops after its second page (the file is read before each
    // page).
    HoldAt(2);
    ASSERT_NO_FATAL_FAILURE(Press(kSelectOk, {"answer select engine 4", "show datastream engine"}));

    // ---- The values of page 2, 3 and 14: the fuel trim (9.7, 10.1, then
    // 9.7 %) leaves its upper bound of 10 % on page 3 and is back within it
    // on page 14.
    ASSERT_NO_FATAL_FAILURE(RunTo("engine", 2));
    const Surface page2 = ExpectScreen("values_page2");
    ASSERT_NO_FATAL_FAILURE(RunTo("engine", 3));
    const Surface page3 = ExpectScreen("values_page3");
    ASSERT_NO_FATAL_FAILURE(RunTo("engine", 14));
    const Surface page14 = ExpectScreen("values_page14");
    EXPECT_FALSE(SameRows(page2, page3, kBody.top, kBody.bottom)) << "the values change from page to page";
    EXPECT_FALSE(SameRows(page3, page14, kBody.top, kBody.bottom)) << "the values change from page to page";
    EXPECT_EQ(MarkedInk(page2), 0) << "nothing is out of bounds on page 2";
    EXPECT_GT(MarkedInk(page3), 20) << "the fuel trim is marked on page 3";
    EXPECT_EQ(MarkedInk(page14), 0) << "the fuel trim is unmarked again on page 14";

    // ---- The graphs of the 14 samples: one a page, two a page, then the
    // values again as they were (the latest page's).
    ASSERT_TRUE(Tap(kStreamMode));
    const Surface graph1 = ExpectScreen("graph1", [&](const Surface &s) { return !Same(s, page14); });
    ASSERT_TRUE(Tap(kStreamMode));
    const Surface graph2 = ExpectScreen("graph2", [&](const Surface &s) { return !Same(s, graph1); });
    // The next two graphs: intake air and the fuel trim hunting across 10 %.
    ASSERT_TRUE(Tap(kStreamPageDown));
    ExpectScreen("graph2_page2", [&](const Surface &s) { return !Same(s, graph2); });
    ASSERT_TRUE(Tap(kStreamPageUp));
    ASSERT_GT(WaitForScreen([&](const Surface &s) { return Same(s, graph2); }).w, 0) << "PAGE UP: the first graphs";
    ASSERT_TRUE(Tap(kStreamMode));
    const Surface digital = WaitForScreen([&](const Surface &s) { return !Same(s, graph2); });
    Keep("digital");
    EXPECT_TRUE(Same(digital, page14)) << "DIGITAL: the values of the latest page, as before the graphs";

    // ---- BACK leaves with the answer to the next page: one more page, then
    // the selection again, and BACK there to the live data menu.
    ASSERT_TRUE(Tap(kBack));
    m_log = Concat(m_log, {"back datastream engine", "show select engine"});
    HoldAt(15);
    ASSERT_TRUE(LogBecomes(m_log)) << "BACK on the data stream";
    ASSERT_NO_FATAL_FAILURE(Press(kBack, {"back select engine", "show engine-live"}));
}

// The two group layouts: measuring groups (code 19: name, value and unit)
// and the quick view (code 13: name and value), each paged past the end of
// its first group to the next group's items.
TEST_P(EndToEndLive, MeasuringGroupsAndQuickViewPageThroughGroups)
{
    ASSERT_NO_FATAL_FAILURE(StartAtArvenaMainMenu());
    ASSERT_NO_FATAL_FAILURE(Pick(kEngine, {"pick main 0", "show engine"}));
    ASSERT_NO_FATAL_FAILURE(Pick(kLiveData, {"pick engine 2", "show engine-live"}));

    struct Layout {
        const char *screen;  // the live screen's name in the log
        const char *ref;     // its references' name
        int item;            // in the live data menu
    };
    const Layout layouts[] = {{"engine-groups", "groups", kMeasuringGroups}, {"engine-quick", "quick", kQuickView}};
    for (const Layout &layout : layouts) {
        SCOPED_TRACE(layout.screen);
        const std::string screen = layout.screen, ref = layout.ref;
        HoldAt(1);
        ASSERT_NO_FATAL_FAILURE(Pick(layout.item, {"pick engine-live " + std::to_string(layout.item),
                                                   "show datastream " + screen, "hold datastream " + screen + " 1"}));
        const Surface first = ExpectScreen(ref + "_group1", [](const Surface &s) { return FreshMenu(s); });

        // The group's five items fit one page: PAGE DOWN there asks for the
        // next group, which comes with the following pages (the screen
        // stays as it is until then).
        ASSERT_TRUE(Tap(kStreamPageDown));
        EXPECT_TRUE(Same(Screen(), first)) << "the group stays until the next group comes";
        ASSERT_NO_FATAL_FAILURE(RunTo(screen, 3, {"group datastream " + screen + " 2"}));
        const Surface next = ExpectScreen(ref + "_group2");
        // Every row shows another item: its name differs, not only its value.
        for (int row = 0; row < 5; ++row) {
            const Rect name = NameOfRow(row);
            EXPECT_FALSE(SameRows(Crop(next, name), Crop(first, name), 0, name.bottom - name.top + 1))
                << "row " << row << " still names the first group's item";
        }

        // BACK with the answer to the next page: the live data menu again.
        ASSERT_TRUE(Tap(kBack));
        m_log = Concat(m_log, {"back datastream " + screen, "show engine-live"});
        HoldAt(4);
        ASSERT_TRUE(LogBecomes(m_log)) << "BACK on " << screen;
        ASSERT_GT(WaitForScreen([](const Surface &s) { return FreshMenu(s); }).w, 0) << "the live data menu";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, EndToEndLive, ::testing::ValuesIn(kLanguages), LanguageName);

}  // namespace
