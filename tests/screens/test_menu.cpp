// The menu screen: title and items from the make's text library, the
// answer of a tap (once per request), reopening at a page, BACK, and its
// drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/Show.h"
#include "screens/ShowMenu.h"
#include "screens/Toolbar.h"
#include "show_test_support.h"
#include "tests/support/screen_compare.h"

using namespace showtest;

namespace {

class MenuScreen : public ShowWindowTest {
protected:
    void SetUp() override
    {
        ShowWindowTest::SetUp();
        // Titles sit at 0x100 and up, and 0x104 is long enough to need several list rows; the
        // forty entries at 0x200 + k are the texts behind Items(n).
        std::vector<std::pair<uint32_t, std::string>> texts = {
            {0x00000100, "ENGINE SYSTEMS"}, {0x00000101, "ENGINE"}, {0x00000102, "ABS"},
            {0x00000103, "AIRBAG"},
            {0x00000104, "TRANSMISSION CONTROL UNIT WITH A NAME LONGER THAN ONE ROW OF THE LIST"}};
        // Forty entries let Items(n) resolve for n up to 40, and Items(30) fills more than one
        // page so PAGE DOWN has somewhere to go.
        for (uint32_t k = 0; k < 40; ++k)
            texts.push_back({0x00000200 + k, "ITEM " + std::to_string(k)});
        WriteLibrary(FileName[FN_TEXT], texts);
    }

    void Menu(unsigned char ucSelected, unsigned char ucFirst, uint32_t title, const std::vector<uint32_t> &items)
    {
        // Request must succeed and leave the menu as the body window; the paint afterwards brings
        // drawing-dependent state such as page layout and greyed-out items up to date.
        ASSERT_EQ(Request(CPT_MENU, MenuPayload(ucSelected, ucFirst, title, items)), 0);
        ASSERT_NE(pBodyData, nullptr);
        ASSERT_EQ(pBodyData->ucWndID, CPT_MENU);
        Paint();
    }

    static std::vector<uint32_t> Items(int n)
    {
        std::vector<uint32_t> ids;
        // Each ID matches a text written in SetUp, so only n of 40 or less yields library texts.
        for (int k = 0; k < n; ++k)
            ids.push_back(0x200 + static_cast<uint32_t>(k));
        return ids;
    }

    // A missing title reads as "(none)" instead of being dereferenced while null.
    std::string Title() const { return pBodyData->pTitle ? pBodyData->pTitle.get() : "(none)"; }

    // The body's pixels as drawn now.
    std::vector<uint16_t> BodyPixels()
    {
        Paint();
        HDC hdc = GetClientDC(m_hShow);
        // The 240 by 221 capture starts at the client's top-left corner.
        Surface s = CaptureDC(hdc, 0, 0, 240, 221);
        ReleaseDC(hdc);
        return s.px;
    }
};

TEST_F(MenuScreen, StandardTitleIsSelectMenuInTheCurrentLanguage)
{
    // The all-ones title ID asks for the standard select-menu title; English is restored
    // afterwards so later tests see English texts.
    for (int language : {LANG_EN, LANG_DE, LANG_CN, LANG_RU, LANG_AR}) {
        SetLanguage(language);
        Menu(0xFF, 0xFF, 0xFFFFFFFF, {});
        EXPECT_EQ(Title(), ShowText[ST_SELECT_MENU][language]) << language;
    }
    SetLanguage(LANG_EN);
}

TEST_F(MenuScreen, TitleAndItemsComeFromTheTextLibrary)
{
    // 0x999 is not in the library and gives "ID undefined."; item texts are compared by prefix
    // only.
    Menu(0xFF, 0xFF, 0x100, {0x101, 0x102, 0x104, 0x999});
    EXPECT_EQ(Title(), "ENGINE SYSTEMS");
    ASSERT_EQ(pBodyData->iItemNum, 4);
    const int iCols = pBodyData->iColNum;
    EXPECT_EQ(std::string(pBodyData->ItemText[0].get()).substr(0, 6), "ENGINE");
    EXPECT_EQ(std::string(pBodyData->ItemText[1].get()).substr(0, 3), "ABS");
    // Item 2 is the long 0x104 text, which wraps over more than one row.
    EXPECT_GT(pBodyData->RowNum[2], 1) << "a long text is laid out in rows of " << iCols;
    EXPECT_EQ(std::string(pBodyData->ItemText[3].get()).substr(0, 13), "ID undefined.");
    // The bars of the menu screen.
    ASSERT_NE(pButtonData1, nullptr);
    ASSERT_EQ(pButtonData1->iItemNum, 2);
    EXPECT_STREQ(pButtonData1->ItemText[0].get(), "PAGE UP");
    EXPECT_STREQ(pButtonData1->ItemText[1].get(), "PAGE DOWN");
    ASSERT_NE(pButtonData2, nullptr);
    ASSERT_EQ(pButtonData2->iItemNum, 4);
    EXPECT_STREQ(pButtonData2->ItemText[3].get(), "HELP");
    EXPECT_EQ(iShowBody + iShowButton1 + iShowButton2, 3);
    EXPECT_EQ(iShowButton3 + iShowInputBox + iShowArrow + iShowGraphic, 0);

    // A title missing from the library names its ID bytes.
    Menu(0xFF, 0xFF, 0x0001020A, {});
    // The ID bytes 00 01 02 0A appear in hex without leading zeros, giving "0 1 2 a".
    EXPECT_EQ(Title(), "ID 0 1 2 a not found!!");
}

TEST_F(MenuScreen, TitleOnlyMenuShowsAnEmptyList)
{
    Menu(0xFF, 0xFF, 0x100, {});
    EXPECT_EQ(Title(), "ENGINE SYSTEMS");
    EXPECT_EQ(pBodyData->iItemNum, 0);
    // Tapping the empty list sends nothing.
    Tap(120, 60);
    EXPECT_EQ(g_iDiagnosticAnswers, 0);
}

TEST_F(MenuScreen, CountBeyondThePacketShowsOnlyWhatIsThere)
{
    Bytes payload = MenuPayload(0xFF, 0xFF, 0x100, {0x101, 0x102});
    // Byte 2 of the payload is overwritten to claim 200 items while only two IDs follow.
    payload[2] = 200;
    ASSERT_EQ(Request(CPT_MENU, payload), 0);
    EXPECT_EQ(pBodyData->iItemNum, 2);
    // No count at all: no title, no items.
    ASSERT_EQ(Request(CPT_MENU, Bytes{0xFF, 0xFF}), 0);
    ASSERT_NE(pBodyData, nullptr);
    EXPECT_EQ(pBodyData->iItemNum, 0);
    EXPECT_FALSE(pBodyData->pTitle);
    // The paint must cope with a null title and an empty list.
    Paint();
}

TEST_F(MenuScreen, SelectionAndFirstVisibleItem)
{
    Menu(0xFF, 0xFF, 0x100, Items(30));
    EXPECT_EQ(pBodyData->iFirstLineItem, 0) << "0xFF: the first page";
    EXPECT_EQ(ListCtrlGetSelectedItem(pBodyData), -1) << "0xFF: no selection";
    Menu(3, 12, 0x100, Items(30));
    EXPECT_EQ(ListCtrlGetSelectedItem(pBodyData), 3);
    EXPECT_EQ(pBodyData->iFirstLineItem, 12);
}

TEST_F(MenuScreen, TapIsAnsweredOnceWithItemAndFirstVisibleItem)
{
    Menu(0xFF, 0xFF, 0x100, Items(30));
    // Button 1 of the first bar is PAGE DOWN.
    OnLButtonUp_PAGEUPDOWNOK(1);  // PAGE DOWN
    Paint();
    const int iFirst = pBodyData->iFirstLineItem;
    ASSERT_GT(iFirst, 0);
    // These pixels are kept to check that reopening at iFirst draws the same page.
    const std::vector<uint16_t> page = BodyPixels();

    TapItem(pBodyData, iFirst + 1);
    EXPECT_EQ(g_iDiagnosticAnswers, 1);
    // The answer is the tapped item, then the first visible item; with iFirst 8 it would be {9,
    // 8}.
    EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_MENU, {static_cast<unsigned char>(iFirst + 1),
                                                          static_cast<unsigned char>(iFirst)}}));
    // A second tap before the next request sends nothing, before and after
    // the items are greyed out.
    const Bytes answered = m_show;
    TapItem(pBodyData, iFirst + 2);
    Paint();
    EXPECT_TRUE(ListCtrlIsSet(&pBodyData->Disabled, iFirst + 2));
    TapItem(pBodyData, iFirst);
    // Calling the handler directly skips the greyed-out drawing, so the once-per-request guard
    // itself is tested.
    OnLButtonUP_MENU(iFirst);
    EXPECT_EQ(g_iDiagnosticAnswers, 1);
    EXPECT_EQ(m_show, answered);

    // The program reopens the menu with the first visible item it was given:
    // the same page shows, enabled again.
    g_iDiagnosticAnswers = 0;
    Menu(0xFF, static_cast<unsigned char>(iFirst), 0x100, Items(30));
    EXPECT_EQ(pBodyData->iFirstLineItem, iFirst);
    EXPECT_EQ(BodyPixels(), page);
    TapItem(pBodyData, iFirst);
    EXPECT_EQ(g_iDiagnosticAnswers, 1);
}

TEST_F(MenuScreen, AnswerFieldsAreEightBits)
{
    Menu(0xFF, 0xFF, 0x100, Items(3));
    // Both values exceed a byte and only their low 8 bits are sent: 300 gives 44 and 260 gives 4.
    pBodyData->iFirstLineItem = 260;
    OnLButtonUP_MENU(300);
    EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_MENU, {300 % 256, 260 % 256}}));
    // A tap beside every item sends nothing.
    Menu(0xFF, 0xFF, 0x100, Items(3));
    g_iDiagnosticAnswers = 0;
    // -1 stands for a tap that hits no item.
    OnLButtonUP_MENU(-1);
    EXPECT_EQ(g_iDiagnosticAnswers, 0);
}

TEST_F(MenuScreen, BackAnswersFFAndTheFirstVisibleItemOnce)
{
    Menu(0xFF, 0xFF, 0x100, Items(30));
    OnLButtonUp_PAGEUPDOWNOK(1);
    Paint();
    const int iFirst = pBodyData->iFirstLineItem;
    TapItem(pButtonData2, TOOLBAR_BACK);
    EXPECT_EQ(g_iDiagnosticAnswers, 1);
    EXPECT_EQ(Answer(), (std::pair<int, Bytes>{CPT_MENU, {0xFF, static_cast<unsigned char>(iFirst)}}));
    // Answered: neither BACK nor the items answer again.
    Paint();
    // After the answer BACK is drawn greyed out, and the direct calls below check that no second
    // answer follows.
    EXPECT_TRUE(ListCtrlIsSet(&pButtonData2->Disabled, TOOLBAR_BACK));
    OnLButtonUp_HOMEBACKPRINTHELP(TOOLBAR_BACK);
    OnLButtonUP_MENU(iFirst);
    EXPECT_EQ(g_iDiagnosticAnswers, 1);
}

TEST_F(MenuScreen, Drawing)
{
    Menu(0xFF, 0xFF, 0xFFFFFFFF, {0x101, 0x102, 0x103, 0x104});
    HDC hdc = GetClientDC(m_hShow);
    // The whole 240 by 300 client area is compared with the stored "show_menu" reference image.
    EXPECT_TRUE(DCMatchesReference(hdc, 0, 0, 240, 300, "show_menu"));
    ReleaseDC(hdc);
}

}  // namespace
