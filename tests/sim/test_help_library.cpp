// The shell's own help libraries of the world (resources/help/HELP_LL.txt,
// built with the real textlib tool): every topic that the help window looks
// up in them is there in every language, each text reads back in its
// language's encoding as its author wrote it, and the real help window shows
// the start-screen help with every word whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "info/Help.h"
#include "resources/Language.h"
#include "tests/sim/test_world_support.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/help_window_probe.h"
#include "tests/support/textlib_run.h"
#include "widgets/FormatText.h"
#include "widgets/ListCtrl.h"

namespace {

namespace fs = std::filesystem;
using worldtest::LanguageOfCode;

const std::string kHelpSources = std::string(TEST_SOURCE_DIR) + "/resources/help";

// The topics the shell's windows open: the start screen (98), the make grid
// and version list (96, 97), the picture page (11), the diagnostic screens
// served by the shell's library (1, 3) and the recording dialogs (21 to 25).
const std::set<int> kCallerTopics = {1, 3, 11, 21, 22, 23, 24, 25, 96, 97, 98};

// The language codes of the help sources present ("EN", "DE" ...).
std::vector<std::string> HelpLanguages()
{
    std::vector<std::string> codes;
    for (const auto &entry : fs::directory_iterator(kHelpSources)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == 11 && name.rfind("HELP_", 0) == 0 && name.substr(7) == ".txt")
            codes.push_back(name.substr(5, 2));
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Words separated by single blanks: a text and its laid-out rows compare
// equal however the rows were broken.
std::string Words(const std::string &text)
{
    std::istringstream in(text);
    std::string word, out;
    while (in >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

class HelpLibrary : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        m_languages = HelpLanguages();
        fs::create_directories(m_strRoot + "/HELP");
        for (const std::string &code : m_languages) {
            const std::string source = kHelpSources + "/HELP_" + code + ".txt";
            const std::string errors = m_strRoot + "/textlib_" + code + ".err";
            ASSERT_TRUE(textlibrun::BuildLibrary(TEXTLIB_PROG, source, code,
                                                 m_strRoot + "/HELP/HELP_" + code + ".GAG", errors))
                << source << " does not build in its language's encoding";
            std::string error;
            m_sources[code] = textlibrun::ReadSource(source, &error);
            ASSERT_EQ(error, "");
        }
        // The help library name is relative to the working directory.
        WorkIn(m_strRoot);
    }
    void UseLanguage(int iLanguage)
    {
        SetLanguage(iLanguage);
        InitFileName(nullptr);
    }

    std::vector<std::string> m_languages;
    std::map<std::string, std::map<uint32_t, std::string>> m_sources;
};

TEST_F(HelpLibrary, TheWorldHasTheRequiredLanguages)
{
    for (const char *code : {"EN", "DE", "FR", "CN", "AR"}) {
        EXPECT_NE(std::find(m_languages.begin(), m_languages.end(), code), m_languages.end()) << code;
    }
    for (const std::string &code : m_languages) {
        EXPECT_GE(LanguageOfCode(code), 0) << "HELP_" << code << ".txt: no such language";
    }
}

// Every topic that the help window takes from the shell's library finds its
// text in every language, the text decodes to exactly the source's text, and
// no entry of a library is out of every topic's reach (a wrongly numbered
// entry would be).
TEST_F(HelpLibrary, EveryTopicIsServedInEveryLanguage)
{
    for (const std::string &code : m_languages) {
        SCOPED_TRACE("HELP_" + code);
        const int iLanguage = LanguageOfCode(code);
        ASSERT_GE(iLanguage, 0);
        UseLanguage(iLanguage);
        const std::string notFound = ShowText[ST_NO_HELP_TEXT][iLanguage];
        const std::set<std::string> others = {"", ShowText[ST_SELECT_TROUBLE_CODE_HELP][iLanguage],
                                              ShowText[ST_SELECT_DATA_STREAM_HELP][iLanguage]};
        const auto &source = m_sources[code];
        std::set<uint32_t> reached;
        std::set<int> served;
        for (int topic = 0; topic < 256; ++topic) {
            const std::string text = HelpTextOf(static_cast<unsigned char>(topic), nullptr);
            ASSERT_NE(text, notFound) << "topic " << topic << " is looked up but missing";
            if (others.count(text) != 0)
                continue;
            served.insert(topic);
            std::string utf8;
            ASSERT_TRUE(worldtest::Convert(text, GetLanguageCharset(iLanguage), "UTF-8", &utf8))
                << "topic " << topic << " does not decode from " << GetLanguageCharset(iLanguage);
            auto match = std::find_if(source.begin(), source.end(), [&](const auto &e) { return e.second == utf8; });
            ASSERT_NE(match, source.end()) << "topic " << topic << " gives a text that is not in the source: " << utf8;
            reached.insert(match->first);
        }
        for (int topic : kCallerTopics)
            EXPECT_EQ(served.count(topic), 1u) << "topic " << topic << " has no text of its own";
        for (const auto &entry : source)
            EXPECT_EQ(reached.count(entry.first), 1u) << std::hex << "entry " << entry.first << " is never shown";
    }
}

// The texts are made for the help window's pages: no empty paragraphs, no
// paragraph that starts or ends with blanks, nothing that the page layout
// would show as stray characters.
TEST_F(HelpLibrary, TextsAreCleanParagraphs)
{
    for (const auto &[code, source] : m_sources)
        for (const auto &[id, text] : source) {
            SCOPED_TRACE("HELP_" + code + " entry " + std::to_string(id));
            ASSERT_FALSE(text.empty());
            EXPECT_EQ(text.find("\n\n"), std::string::npos) << "empty paragraph";
            EXPECT_NE(text.back(), '\n');
            EXPECT_EQ(text.find(" \n"), std::string::npos) << "blank before a paragraph end";
            EXPECT_EQ(text.find("\n "), std::string::npos) << "paragraph starting with a blank";
            for (unsigned char c : text)
                EXPECT_TRUE(c >= 0x20 || c == '\n') << "control byte " << int(c);
        }
}

// Checks laid-out rows (UTF-8, blanks as padding) against the text they
// were made of: together they hold every character of it in order, and no
// row ends between two letters that are neighbours in the text (a cut word).
// A row may end after a blank or a punctuation mark ("Interface-" / "Box").
void ExpectWholeWordsInOrder(const std::string &text, const std::vector<std::string> &rows)
{
    auto gap = [](char c) { return c == ' ' || c == '\n'; };
    auto letter = [](unsigned char c) { return c >= 0x80 || std::isalnum(c); };
    std::string dense;          // the text without blanks and line ends
    std::vector<bool> gapBefore;  // a blank or line end before dense[i]
    for (char c : text) {
        if (gap(c)) {
            if (!gapBefore.empty())
                gapBefore.back() = true;
            continue;
        }
        dense += c;
        gapBefore.push_back(false);
    }
    // gapBefore[i] was set on the character before the gap: shift it.
    gapBefore.insert(gapBefore.begin(), false);
    std::string shown;
    std::vector<size_t> cuts;
    for (const std::string &row : rows) {
        for (char c : row)
            if (!gap(c))
                shown += c;
        cuts.push_back(shown.size());
    }
    ASSERT_EQ(shown, dense) << "every character of the text, in order";
    for (size_t cut : cuts) {
        if (cut == 0 || cut >= dense.size() || gapBefore[cut])
            continue;
        EXPECT_FALSE(letter(dense[cut - 1]) && letter(dense[cut]))
            << "a row ends inside a word: \"" << dense.substr(cut >= 12 ? cut - 12 : 0, 12) << "|"
            << dense.substr(cut, 12) << "\"";
    }
}

// Every word of the start-screen help reaches the window's pages whole, in
// the one-byte languages too, where letters such as umlauts, Cyrillic and
// Arabic letters lie above 0x80 and a page row must not cut a word there.
TEST_F(HelpLibrary, HelpWindowShowsTheStartScreenHelpWithWholeWords)
{
    HWND hOwner = MakeWindow(DefaultMainWinProc, RECT{0, 0, 240, 300});
    HWND hInspector = MakeWindow(helpprobe::ProbeProc, RECT{0, 0, 1, 1}, 0, 0, false);
    ASSERT_NE(hInspector, HWND_INVALID);
    for (const char *code : {"EN", "DE", "FR", "RU", "AR"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(m_sources.count(code));
        const int iLanguage = LanguageOfCode(code);
        UseLanguage(iLanguage);
        std::vector<std::string> rows;
        std::string firstPage;
        const bool bInspected =
            helpprobe::OpenHelpAndInspect(hInspector, hOwner, HELP_TOPIC_MAIN_WINDOW, nullptr, [&] {
                ListCtrl *pText = HelpTextList();
                ASSERT_NE(pText, nullptr);
                ASSERT_GE(pText->iItemNum, 1);
                ASSERT_GT(pText->iColNum, 0);
                for (int p = 0; p < pText->iItemNum; ++p) {
                    const std::string page = pText->ItemText[p].get();
                    for (size_t r = 0; r < page.size(); r += pText->iColNum)
                        rows.push_back(page.substr(r, pText->iColNum));
                }
                firstPage = pText->ItemText[0].get();
            });
        ASSERT_TRUE(bInspected);
        EXPECT_EQ(g_hHelpWnd, 0u) << "closed again";
        for (std::string &row : rows) {
            // Arabic rows are padded with filler glyphs instead of blanks.
            if (iLanguage == LANG_AR)
                for (char &c : row)
                    if (static_cast<unsigned char>(c) >= ARABIC_FILL_4 && static_cast<unsigned char>(c) <= ARABIC_FILL_0)
                        c = ' ';
            EXPECT_EQ(row.find(ShowText[ST_NO_HELP_TEXT][iLanguage]), std::string::npos);
            std::string utf8;
            ASSERT_TRUE(worldtest::Convert(row, GetLanguageCharset(iLanguage), "UTF-8", &utf8)) << "a row that is no text: " << row;
            row = utf8;
        }
        ExpectWholeWordsInOrder(m_sources[code].at(0x00000062), rows);
        if (iLanguage == LANG_EN) {
            EXPECT_EQ(Words(firstPage).rfind("START SCREEN Before you start", 0), 0u) << firstPage;
        }
    }
    UseLanguage(LANG_EN);
}

}  // namespace
