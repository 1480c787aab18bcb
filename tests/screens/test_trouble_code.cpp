// The trouble code screen: rows of code, description and status from the
// make's libraries, the fallbacks for codes the library lacks, the short
// form (code 2), packets that end before their count, BACK, and the printed
// report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "screens/ScreenReport.h"
#include "screens/Show.h"
#include "screens/ShowTroubleCode.h"
#include "screens/Toolbar.h"
#include "show_test_support.h"
#include "tests/support/screen_compare.h"

using namespace showtest;

namespace {

struct Code {
    uint32_t id;
    uint32_t status;
    // The status is looked up in the status library. 0xFFFFFFFF shows an empty status.
    std::string text;  // the diagnostic program's code text (code 14 only)
};

Bytes Codes14(const std::vector<Code> &codes)
{
    // The count is two bytes, high byte first, taken from the low 16 bits of the size. Each code
    // follows as ID, status and text.
    Bytes b = {static_cast<unsigned char>(codes.size() >> 8), static_cast<unsigned char>(codes.size())};
    for (const Code &c : codes) {
        PutID(b, c.id);
        PutID(b, c.status);
        PutText(b, c.text);
    }
    return b;
}

Bytes Codes2(const std::vector<Code> &codes)
{
    // The short form has a one-byte count and no texts, so each entry is two IDs.
    Bytes b = {static_cast<unsigned char>(codes.size())};
    for (const Code &c : codes) {
        PutID(b, c.id);
        PutID(b, c.status);
    }
    return b;
}

class TroubleCodeScreen : public ShowWindowTest {
protected:
    void SetUp() override
    {
        ShowWindowTest::SetUp();
        using namespace std::string_literals;
        // The s suffix keeps the embedded zero. Each entry is therefore the code, a zero byte,
        // then the description.
        WriteLibrary(FileName[FN_TCODE], {{0x0100, "P0100\0Mass air flow circuit malfunction"s},
                                          {0x0200, "P0200\0Injector circuit"s},
                                          {0x0300, "C1234\0Left front wheel speed sensor signal missing"s}});
        WriteLibrary(FileName[FN_TCODES], {{0x01, "Current"}, {0x02, "Stored"}});
        DeleteAll_PrintQueue();
        bIsPrinting = 0;
        memset(g_BoxInformation, 0, sizeof g_BoxInformation);
    }
    void TearDown() override
    {
        DeleteAll_PrintQueue();
        ShowWindowTest::TearDown();
    }

    void Show(unsigned char ucCode, const Bytes &payload)
    {
        ASSERT_EQ(Request(ucCode, payload), 0);
        ASSERT_NE(pBodyData, nullptr);
        ASSERT_EQ(pBodyData->ucWndID, ucCode);
        Paint();
    }

    std::string Row(int i) const
    {
        // A row past the end, or a null text, reads as "(none)". A missing row then fails the
        // comparison instead of reading out of range.
        return i < pBodyData->iItemNum && pBodyData->ItemText[i] ? pBodyData->ItemText[i].get() : "(none)";
    }
};

TEST_F(TroubleCodeScreen, RowsShowCodeDescriptionAndStatus)
{
    Show(CPT_TROUBLE_CODE_EX, Codes14({{0x0100, 0x01, ""},
                                       {0x0200, 0x02, "IGNORED"},
                                       {0x0300, 0xFFFFFFFF, ""},
                                       {0x0000ABCD, 0x01, "X1234"},
                                       {0x0000ABCE, 0x02, ""},
                                       {0x0100, 0x77, ""}}));
    EXPECT_STREQ(pBodyData->pTitle.get(), "TROUBLE CODE");
    ASSERT_EQ(pBodyData->iItemNum, 6);
    // Code (6), description (width - 16) and status (10) side by side.
    const int w = pBodyData->iColNum;
    struct Expected {
        const char *code, *description, *status;
    } rows[] = {
        {"P0100", "Mass air flow circuit malfunction", "Current"},
        {"P0200", "Injector circuit", "Stored"},  // the library's code wins over the program's text
        {"C1234", "Left front wheel speed sensor signal missing", ""},
        // A code the library lacks: the program's code text and the ID bytes.
        {"X1234", "[0,0,ab,cd],Please refer to relevant technical manual", "Current"},
        // Neither in the library nor given by the program.
        {"", "ID undefined.", "Stored"},
        {"P0100", "Mass air flow circuit malfunction", "IDundefined."},  // a status the library lacks
    };
    for (int i = 0; i < 6; ++i) {
        const std::string row = Row(i);
        EXPECT_EQ(row.size() % w, 0u) << row;
        EXPECT_EQ(Column(row, w, 0, 6), rows[i].code) << i;
        EXPECT_EQ(Column(row, w, 6, w - 16), rows[i].description) << i;
        // Squeezed removes spaces, which is why the unknown status 0x77 is compared as
        // "IDundefined.".
        EXPECT_EQ(Squeezed(Column(row, w, w - 10, 10)), rows[i].status) << i;
    }

    // The bars: PAGE UP / PAGE DOWN and HOME / BACK / PRINT / HELP.
    ASSERT_NE(pButtonData1, nullptr);
    // The first bar has no OK, only the two paging buttons.
    ASSERT_EQ(pButtonData1->iItemNum, 2);
    EXPECT_STREQ(pButtonData1->ItemText[0].get(), "PAGE UP");
    EXPECT_STREQ(pButtonData1->ItemText[1].get(), "PAGE DOWN");
    ASSERT_NE(pButtonData2, nullptr);
    EXPECT_STREQ(pButtonData2->ItemText[TOOLBAR_PRINT].get(), "PRINT");
    EXPECT_EQ(iShowBody + iShowButton1 + iShowButton2, 3);
    EXPECT_EQ(iShowButton3 + iShowInputBox + iShowArrow + iShowGraphic, 0);
    EXPECT_EQ(g_iDiagnosticAnswers, 0) << "the list waits for BACK";
}

TEST_F(TroubleCodeScreen, ShortFormShowsTheSameRowsWithoutCodeTexts)
{
    Show(CPT_TROUBLE_CODE, Codes2({{0x0100, 0x01, ""}, {0x0000ABCD, 0x02, ""}}));
    ASSERT_EQ(pBodyData->iItemNum, 2);
    const int w = pBodyData->iColNum;
    EXPECT_EQ(Column(Row(0), w, 0, 6), "P0100");
    EXPECT_EQ(Column(Row(0), w, w - 10, 10), "Current");
    EXPECT_EQ(Column(Row(1), w, 0, 6), "");
    EXPECT_EQ(Column(Row(1), w, 6, w - 16), "ID undefined.");
    EXPECT_EQ(Column(Row(1), w, w - 10, 10), "Stored");
    // Without a status library the rows have two columns; a code the
    // library lacks is "ID undefined." as it is.
    ASSERT_EQ(remove(FileName[FN_TCODES]), 0);
    Show(CPT_TROUBLE_CODE, Codes2({{0x0100, 0x01, ""}, {0x0000ABCD, 0x02, ""}}));
    EXPECT_EQ(Column(Row(0), w, 0, 6), "P0100");
    EXPECT_EQ(Column(Row(0), w, 6, w - 6), "Mass air flow circuit malfunction");
    EXPECT_EQ(Row(1), "ID undefined.");
}

TEST_F(TroubleCodeScreen, EmptyListShowsTheTitleAndBackAnswersFF)
{
    for (unsigned char code : {CPT_TROUBLE_CODE_EX, CPT_TROUBLE_CODE}) {
        g_iDiagnosticAnswers = 0;
        Show(code, code == CPT_TROUBLE_CODE ? Codes2({}) : Codes14({}));
        EXPECT_STREQ(pBodyData->pTitle.get(), "TROUBLE CODE");
        EXPECT_EQ(pBodyData->iItemNum, 0);
        // A tap on BACK answers the single byte 0xFF, for both forms.
        TapItem(pButtonData2, TOOLBAR_BACK);
        EXPECT_EQ(g_iDiagnosticAnswers, 1) << int(code);
        EXPECT_EQ(Answer(), (std::pair<int, Bytes>{code, {0xFF}}));
        // Once: BACK is greyed until the next request.
        Paint();
        EXPECT_TRUE(ListCtrlIsSet(&pButtonData2->Disabled, TOOLBAR_BACK));
        OnLButtonUp_HOMEBACKPRINTHELP(TOOLBAR_BACK);
        EXPECT_EQ(g_iDiagnosticAnswers, 1);
    }
}

TEST_F(TroubleCodeScreen, OnlyWholeEntriesOfThePacketAreShown)
{
    const Bytes three = Codes14({{0x0100, 0x01, "A"}, {0x0200, 0x02, "B"}, {0x0300, 0x01, "C"}});
    struct Case {
        const char *name;
        unsigned char code;
        Bytes payload;
        int rows;
    } cases[] = {
        {"count beyond the entries", CPT_TROUBLE_CODE_EX, [&] { Bytes b = three; b[1] = 200; return b; }(), 3},
        {"count of 2000", CPT_TROUBLE_CODE_EX, [&] { Bytes b = three; b[0] = 0x07; b[1] = 0xD0; return b; }(), 3},
        {"last text without its zero", CPT_TROUBLE_CODE_EX, Bytes(three.begin(), three.end() - 1), 2},
        {"last status ID cut", CPT_TROUBLE_CODE_EX, Bytes(three.begin(), three.end() - 4), 2},
        {"half a count", CPT_TROUBLE_CODE_EX, {0x00}, 0},
        {"no payload", CPT_TROUBLE_CODE_EX, {}, 0},
        {"short form cut", CPT_TROUBLE_CODE,
         [] { Bytes b = Codes2({{0x0100, 1, ""}, {0x0200, 2, ""}}); b[0] = 9; b.pop_back(); return b; }(), 1},
        {"short form without a count", CPT_TROUBLE_CODE, {}, 0},
    };
    for (const Case &c : cases) {
        Show(c.code, c.payload);
        EXPECT_EQ(pBodyData->iItemNum, c.rows) << c.name;
        // The parser's own count of entries in the shared packet matches the rows shown.
        EXPECT_EQ(TroubleCodeEntries(pShareAddress), c.rows) << c.name;
    }
}

TEST_F(TroubleCodeScreen, PagingThroughALongList)
{
    std::vector<Code> codes;
    // Forty identical codes are enough to fill more than one page.
    for (int k = 0; k < 40; ++k)
        codes.push_back({0x0100, 0x01, ""});
    Show(CPT_TROUBLE_CODE_EX, Codes14(codes));
    ASSERT_EQ(pBodyData->iItemNum, 40);
    EXPECT_TRUE(ListCtrlIsSet(&pButtonData1->Disabled, 0)) << "PAGE UP on the first page";
    // Button 1 of the first bar is PAGE DOWN. Its tap moves the page, after which PAGE UP is
    // enabled.
    TapItem(pButtonData1, 1);
    EXPECT_GT(pBodyData->iFirstLineItem, 0);
    Paint();
    EXPECT_FALSE(ListCtrlIsSet(&pButtonData1->Disabled, 0));
    // A tap on a row only selects it.
    TapItem(pBodyData, pBodyData->iFirstLineItem);
    EXPECT_EQ(ListCtrlGetSelectedItem(pBodyData), pBodyData->iFirstLineItem);
    EXPECT_EQ(g_iDiagnosticAnswers, 0);
}

TEST_F(TroubleCodeScreen, Report)
{
    memcpy(g_BoxInformation + 31, "SN0012345678", 12);
    Show(CPT_TROUBLE_CODE_EX, Codes14({{0x0100, 0x01, ""}, {0x0000ABCD, 0x02, "X1234"}, {0x0300, 0xFFFFFFFF, ""}}));
    // Tapping PRINT on the bar fills the print queue.
    TapItem(pButtonData2, TOOLBAR_PRINT);
    EXPECT_EQ(bIsPrinting, 0);
    const std::vector<std::string> lines = DrainPrintQueue();
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[0], std::string(30, '='));
    EXPECT_EQ(lines[3], "CORTALIX: SN0012345678");
    // The count is printed with three digits.
    EXPECT_EQ(lines[6], "Total codes: 003");
    const std::vector<std::string> tail = {std::string(30, '='), "     ", "     ", "     "};
    ASSERT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()), tail);
    // Each code: its CODEnnn: line, then its rows 32 characters wide.
    std::vector<std::vector<std::string>> codes;
    // Lines between the header and the tail are grouped. A line starting with "CODE" and 8
    // characters long, such as "CODE001:", opens a new group. Every other line must be a
    // 32-character row of the current code.
    for (auto it = lines.begin() + 7; it != lines.end() - 4; ++it) {
        if (it->rfind("CODE", 0) == 0 && it->size() == 8) {
            codes.push_back({*it});
            continue;
        }
        ASSERT_FALSE(codes.empty()) << "a row before the first CODE line: " << *it;
        EXPECT_EQ(it->size(), 32u) << *it;
        codes.back().push_back(*it);
    }
    ASSERT_EQ(codes.size(), 3u);
    const char *labels[] = {"CODE001:", "CODE002:", "CODE003:"};
    // The first row carries the code, the start of the description and the status. The rest of the
    // description follows on the next rows, giving "…airflowCurrentcircuit…". The third code has
    // an empty status.
    const char *squeezed[] = {"P0100MassairflowCurrentcircuitmalfunction", "X1234", "C1234Leftfront"};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(codes[k][0], labels[k]);
        std::string joined;
        for (size_t r = 1; r < codes[k].size(); ++r)
            joined += codes[k][r];
        EXPECT_EQ(Squeezed(joined).rfind(squeezed[k], 0), 0u) << joined;
    }
    // Not a trouble code packet: nothing is printed.
    ASSERT_EQ(Request(CPT_MENU, MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {})), 0);
    // A menu packet is not a trouble code list, so printing returns -1 and queues nothing.
    EXPECT_EQ(PrintTroubleCode(), -1);
    EXPECT_TRUE(DrainPrintQueue().empty());
}

TEST_F(TroubleCodeScreen, ArabicReportRowsAre38Wide)
{
    SetLanguage(LANG_AR);
    InitFileName(m_strMake.c_str());
    using namespace std::string_literals;
    WriteLibrary(FileName[FN_TCODE], {{0x0100, "P0100\0"s + std::string(80, 'x')}});
    Show(CPT_TROUBLE_CODE_EX, Codes14({{0x0100, 0xFFFFFFFF, ""}}));
    ASSERT_EQ(PrintTroubleCode(), 0);
    const std::vector<std::string> lines = DrainPrintQueue();
    ASSERT_GE(lines.size(), 13u);
    EXPECT_EQ(lines[8].size(), 38u) << lines[8];
    SetLanguage(LANG_EN);
}

TEST_F(TroubleCodeScreen, Drawing)
{
    // Four rows cover a known code, a second code, an empty status and a code the library lacks.
    // They are compared with the stored "show_trouble_code" image over 240 × 300 pixels.
    Show(CPT_TROUBLE_CODE_EX, Codes14({{0x0100, 0x01, ""},
                                       {0x0200, 0x02, ""},
                                       {0x0300, 0xFFFFFFFF, ""},
                                       {0x0000ABCD, 0x01, "X1234"}}));
    HDC hdc = GetClientDC(m_hShow);
    EXPECT_TRUE(DCMatchesReference(hdc, 0, 0, 240, 300, "show_trouble_code"));
    ReleaseDC(hdc);
}

}  // namespace
