// The page bars shared by several screens: PAGE UP / PAGE DOWN / OK (with
// the stream selection's answer) and PAGE UP / PAGE DOWN / PRINT.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "screens/ScreenCallouts.h"
#include "screens/Show.h"
#include "show_test_support.h"

using namespace showtest;

namespace {

class PageBars : public ShowWindowTest {
protected:
    // A body of the given kind with n items, four a page, and a bar.
    void Screen(int iKind, int n, ListCtrlButtonUpProc up, ListCtrlPreDrawProc pre)
    {
        ListCtrl *p = ShowReplaceList(&pBodyData, SHOW_RC_BODY, LCS_TITLED | LCS_MULTISELECT, 4, nullptr, nullptr);
        ASSERT_NE(p, nullptr);
        ListCtrlSetWndID(p, iKind);
        for (int k = 0; k < n; ++k)
            ListCtrlAddItem(p, ("ITEM " + std::to_string(k)).c_str());
        ListCtrl *pBar = ShowReplaceList(&pButtonData1, SHOW_RC_BUTTON1, 0, 3, up, pre);
        ASSERT_NE(pBar, nullptr);
        for (const char *label : {"PAGE UP", "PAGE DOWN", "THIRD"})
            ListCtrlAddItem(pBar, label);
        SetShowFlags(1, 0, 1, 0, 0, 0, 0);
        ucShowType = static_cast<unsigned char>(iKind);  // the request in flight built it
        iForbidSendDataToDiagnose = 0;
        g_iDiagnosticAnswers = 0;
        g_iExitThread = 0;
    }

    std::set<int> Disabled()
    {
        InvalidateRect(m_hShow, nullptr, FALSE);
        Paint();
        std::set<int> off;
        for (int i = 0; i < 3; ++i)
            if (ListCtrlIsSet(&pButtonData1->Disabled, i))
                off.insert(i);
        return off;
    }
};

TEST_F(PageBars, PagingButtonsFollowTheBody)
{
    Screen(CPT_STREAM_SELECT_EX, 10, OnLButtonUp_PAGEUPDOWNOK, OnPreDraw_PAGEUPDOWNOK);
    EXPECT_EQ(Disabled(), (std::set<int>{0, 2}));
    TapItem(pButtonData1, 1);
    EXPECT_EQ(pBodyData->iFirstLineItem, 4);
    EXPECT_EQ(Disabled(), (std::set<int>{2}));
    TapItem(pButtonData1, 1);
    EXPECT_EQ(pBodyData->iFirstLineItem, 8);
    EXPECT_EQ(Disabled(), (std::set<int>{1, 2}));
    TapItem(pButtonData1, 0);
    EXPECT_EQ(pBodyData->iFirstLineItem, 4);
    EXPECT_EQ(g_iDiagnosticAnswers, 0) << "paging answers nothing";
}

TEST_F(PageBars, OkAnswersTheStreamSelection)
{
    struct Case {
        int kind;
        Bytes answer;
        int exitThread;
    } cases[] = {
        // First visible item 4, 10 items: capacity 16, two bytes of marks
        // for items 1, 4 and 9.
        {CPT_STREAM_SELECT, {4, 2, 0x48, 0x40}, 0},
        {CPT_STREAM_SELECT_EX, {0, 4, 0, 2, 0x48, 0x40}, 1},
    };
    for (const Case &c : cases) {
        Screen(c.kind, 10, OnLButtonUp_PAGEUPDOWNOK, OnPreDraw_PAGEUPDOWNOK);
        EXPECT_EQ(Disabled(), (std::set<int>{0, 2})) << "OK needs a mark";
        for (int item : {1, 4, 9})
            ListCtrlSelectItem(pBodyData, item);
        ListCtrlPageUpDown(pBodyData, 1);
        EXPECT_EQ(Disabled(), std::set<int>{}) << c.kind;
        TapItem(pButtonData1, 2);
        EXPECT_EQ(g_iDiagnosticAnswers, 1) << c.kind;
        EXPECT_EQ(Answer(), (std::pair<int, Bytes>{c.kind, c.answer})) << c.kind;
        EXPECT_EQ(g_iExitThread, c.exitThread) << c.kind;
        // Answered: OK is greyed and answers no more.
        EXPECT_EQ(Disabled(), (std::set<int>{2})) << c.kind;
        OnLButtonUp_PAGEUPDOWNOK(2);
        EXPECT_EQ(g_iDiagnosticAnswers, 1) << c.kind;
    }
    // On a screen that is no stream selection OK answers nothing.
    Screen(CPT_MENU, 3, OnLButtonUp_PAGEUPDOWNOK, OnPreDraw_PAGEUPDOWNOK);
    ListCtrlSelectItem(pBodyData, 0);
    OnLButtonUp_PAGEUPDOWNOK(2);
    EXPECT_EQ(g_iDiagnosticAnswers, 0);
}

TEST_F(PageBars, PrintBarCountsReportsOfTheActuationTest)
{
    Screen(CPT_ACTIVE_TEST, 0, OnLButtonUp_PAGEUPDOWNPRINT, OnPreDraw_PAGEUPDOWNPRINT);
    EXPECT_EQ(Disabled(), (std::set<int>{0, 1, 2})) << "nothing to print";
    Screen(CPT_ACTIVE_TEST, 6, OnLButtonUp_PAGEUPDOWNPRINT, OnPreDraw_PAGEUPDOWNPRINT);
    EXPECT_EQ(Disabled(), (std::set<int>{0}));
    TapItem(pButtonData1, 2);
    TapItem(pButtonData1, 2);
    EXPECT_EQ(s_iPrintActiveTestTimes, 2);
    TapItem(pButtonData1, 1);
    EXPECT_EQ(pBodyData->iFirstLineItem, 4);
    EXPECT_EQ(Disabled(), (std::set<int>{1}));
    EXPECT_EQ(g_iDiagnosticAnswers, 0);
}

}  // namespace
