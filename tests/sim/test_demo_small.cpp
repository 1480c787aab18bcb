// The small makes' diagnostic program (small_diag) against a scripted
// stand-in of the shell's show side: the test process owns the show channel,
// starts the program as the communication process does (it is the
// program's parent and answers its ready signal with the start
// information), checks every request the program sends and answers it as a
// user would.  Every text ID must be in the English libraries built from
// sim/vehicles/common/lib, every text the program looks up itself must be
// found there, live pages must come at most every 400 ms without the program
// spinning meanwhile, and BACK on the main menu must end the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "resources/Language.h"
#include "resources/SearchID.h"
#include "shell/CommunicationPacketFormat.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/show_side_stand_in.h"
#include "tests/support/textlib_run.h"

namespace {

namespace fs = std::filesystem;
using namespace testproc;
using namespace showside;

const std::string kLibSources = std::string(TEST_SOURCE_DIR) + "/sim/vehicles/common/lib";
const char *const kLibraries[] = {"TEXT", "TCODE", "TCODES", "TCODEH", "DSTREAM", "DSTREAMH", "DSTREAMU"};

// What one request showed, for the script to look at.
struct Screen {
    unsigned code = 0;
    uint32_t title = 0;                 // menus
    std::vector<uint32_t> ids;          // menu items, code IDs, item names
    std::vector<std::string> texts;     // values, message texts
    unsigned boxType = 0;               // message boxes
};

class SmallDiagProgram : public ShowSideTest {
protected:
    void SetUp() override
    {
        ShowSideTest::SetUp();
        if (HasFatalFailure())
            return;
        // The world's layout: the libraries in the version directory, where
        // the shell and the display interface look them up.
        m_make = m_dir.path / "VEHICLES" / "BRENNOR";
        m_version = m_make / "V2.10";
        fs::create_directories(m_version);
        for (const char *name : kLibraries) {
            const std::string base = std::string(name) + "_EN";
            ASSERT_TRUE(textlibrun::BuildLibrary(TEXTLIB_PROG, kLibSources + "/" + base + ".txt", "EN",
                                                 (m_version / (base + ".GAG")).string()))
                << base;
        }
        ASSERT_TRUE(textlibrun::BuildLibrary(TEXTLIB_PROG, kLibSources + "/DSTREAM_BOUNDS.txt", "",
                                             (m_version / "DSTREAM_BOUNDS.GAG").string()));
        std::string error;
        for (const auto &[id, text] : textlibrun::ReadSource(kLibSources + "/TEXT_EN.txt", &error))
            m_generalTexts.insert(text);
        ASSERT_EQ(error, "");
    }

    // Starts the program as its parent and admits it.
    void Start()
    {
        ASSERT_NO_FATAL_FAILURE(StartProgram(SMALL_DIAG_PROG));
        AdmitProgram(m_version.string(), LANG_EN, 3000);
    }

    // True when the ID has a text in the version directory's library NAME.
    bool InLibrary(const char *name, uint32_t id) { return !TextOf(name, id).empty(); }

    // The record of the ID in the version directory's library NAME; empty
    // when it is not there.
    std::string TextOf(const char *name, uint32_t id)
    {
        return LibraryRecord((m_version / (std::string(name) + "_EN.GAG")).string(), id);
    }

    // Waits for the next request and checks it against the libraries.
    Screen Next()
    {
        Screen screen;
        if (!Signalled()) {
            ADD_FAILURE() << "no request";
            return screen;
        }
        const int length = PacketLength(m_channel, SHOW_CHANNEL_SIZE);
        if (length < static_cast<int>(PACKET_HEADER_SIZE)) {
            ADD_FAILURE() << "malformed request";
            return screen;
        }
        const Bytes payload(m_channel + PACKET_PAYLOAD, m_channel + length);
        screen.code = m_channel[PACKET_CODE];
        PayloadReader in(payload);
        unsigned n = 0, u = 0;
        uint32_t id = 0;
        std::string text;
        switch (screen.code) {
        case CPT_MENU:
            EXPECT_TRUE(in.U8(u) && in.U8(u) && in.U8(n) && n >= 1);
            EXPECT_TRUE(in.ID(screen.title));
            EXPECT_TRUE(InLibrary("TEXT", screen.title)) << "menu title " << Hex(screen.title);
            for (unsigned k = 1; k < n && in.ID(id); ++k) {
                EXPECT_TRUE(InLibrary("TEXT", id)) << "menu item " << Hex(id);
                screen.ids.push_back(id);
            }
            EXPECT_EQ(screen.ids.size() + 1, n);
            break;
        case CPT_TROUBLE_CODE_EX:
            EXPECT_TRUE(in.U16(n));
            for (unsigned k = 0; k < n; ++k) {
                uint32_t state = 0;
                if (!(in.ID(id) && in.ID(state) && in.Text(text))) {
                    ADD_FAILURE() << "short trouble code entry " << k;
                    return screen;
                }
                EXPECT_TRUE(InLibrary("TCODE", id)) << "code " << Hex(id);
                EXPECT_TRUE(InLibrary("TCODEH", id)) << "code help " << Hex(id);
                EXPECT_TRUE(InLibrary("TCODES", state)) << "state " << Hex(state);
                // The hook's text is the code as the library spells it.
                EXPECT_EQ(text, TextOf("TCODE", id).substr(0, TextOf("TCODE", id).find('\0')));
                screen.ids.push_back(id);
                screen.texts.push_back(text);
            }
            break;
        case CPT_DATA_STREAM_EX:
        case CPT_VW_DATA_STREAM:
            EXPECT_TRUE(in.U16(n));
            EXPECT_GE(n, 4u);
            EXPECT_LE(n, 6u);
            for (unsigned k = 0; k < n; ++k) {
                uint32_t unit = 0;
                if (!in.ID(id) || (screen.code == CPT_VW_DATA_STREAM && !in.ID(unit)) || !in.Text(text)) {
                    ADD_FAILURE() << "short data stream item " << k;
                    return screen;
                }
                if (screen.code == CPT_VW_DATA_STREAM) {
                    EXPECT_TRUE(InLibrary("DSTREAMU", unit)) << "unit " << Hex(unit);
                }
                EXPECT_TRUE(InLibrary("DSTREAM", id)) << "item name " << Hex(id);
                EXPECT_TRUE(InLibrary("DSTREAMH", id)) << "item help " << Hex(id);
                EXPECT_FALSE(text.empty()) << "item " << Hex(id);
                screen.ids.push_back(id);
                screen.texts.push_back(text);
            }
            break;
        case CPT_MESSAGE_BOX:
        case CPT_INPUT_INTEGER:
            if (screen.code == CPT_MESSAGE_BOX) {
                EXPECT_TRUE(in.U8(screen.boxType));
            }
            for (int k = 0; k < 2 && in.Text(text); ++k) {
                EXPECT_EQ(m_generalTexts.count(text), 1u) << "not a text of the library: " << text;
                screen.texts.push_back(text);
            }
            EXPECT_EQ(screen.texts.size(), 2u);
            break;
        case CPT_EXIT:
            break;
        default:
            ADD_FAILURE() << "unexpected request code " << screen.code;
            break;
        }
        EXPECT_TRUE(in.AtEnd()) << "request code " << screen.code << " has trailing bytes";
        return screen;
    }

    // Expects a menu with the given title text and picks an item (-1: BACK).
    void Menu(const std::string &title, int item)
    {
        SCOPED_TRACE("menu " + title);
        Screen s = Next();
        ASSERT_EQ(s.code, CPT_MENU);
        EXPECT_EQ(TextOf("TEXT", s.title), title);
        ASSERT_LT(item, static_cast<int>(s.ids.size()));
        Answer(CPT_MENU, {static_cast<unsigned char>(item < 0 ? 0xFF : item), 0});
    }

    // The child's CPU time in clock ticks (user + system).
    long CpuTicks() { return CpuTicksOf(m_peer); }

    std::vector<std::string> LogLines()
    {
        std::ifstream in(m_version / "DIAG_LOG.TXT");
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }

    TempDir m_dir;
    fs::path m_make, m_version;
    std::set<std::string> m_generalTexts;
};

TEST_F(SmallDiagProgram, WholeTourWithLibraryTextsAndBackOnMainExits)
{
    Start();
    Menu("VEHICLE SYSTEMS", 0);

    // Engine trouble codes (with the hook's texts), then BACK.
    Menu("ENGINE", 0);
    Screen codes = Next();
    ASSERT_EQ(codes.code, CPT_TROUBLE_CODE_EX);
    EXPECT_GE(codes.ids.size(), 2u);
    Answer(codes.code, {0xFF});

    // Live data: pages keep coming with changing values until BACK.
    Menu("ENGINE", 2);
    std::vector<Screen> pages;
    std::vector<long long> times;
    long cpuBefore = 0;
    for (int k = 0; k < 5; ++k) {
        pages.push_back(Next());
        times.push_back(MonotonicMs());
        ASSERT_EQ(pages.back().code, CPT_DATA_STREAM_EX);
        if (k == 1)
            cpuBefore = CpuTicks();
        Answer(CPT_DATA_STREAM_EX, {static_cast<unsigned char>(k == 4 ? 0xFF : 0)});
    }
    const long cpuUsed = CpuTicks() - cpuBefore;
    for (size_t k = 1; k < pages.size(); ++k) {
        EXPECT_EQ(pages[k].ids, pages[0].ids) << "the same items on every page";
        EXPECT_GE(times[k] - times[k - 1], 400) << "pages closer than 400 ms";
    }
    EXPECT_NE(pages.front().texts, pages[3].texts) << "the values change";
    // Three intervals of about 420 ms: a program that waits sleeps, one that
    // spins burns about as many ticks as time passes (100 per second).
    EXPECT_LT(cpuUsed, 30) << "the program spins between pages";

    // Clearing the codes: YES/NO, then the confirmation; the list is then empty.
    Menu("ENGINE", 1);
    Screen question = Next();
    ASSERT_EQ(question.code, CPT_MESSAGE_BOX);
    EXPECT_EQ(question.boxType, 3u) << "YES / NO";
    Answer(question.code, {2});  // YES
    Screen done = Next();
    ASSERT_EQ(done.code, CPT_MESSAGE_BOX);
    Answer(done.code, {0});
    Menu("ENGINE", 0);
    Screen none = Next();
    ASSERT_EQ(none.code, CPT_MESSAGE_BOX) << "no trouble codes after clearing";
    Answer(none.code, {0});

    // The idle speed input: a value out of range is refused, one in range kept.
    for (uint32_t value : {5000u, 800u}) {
        Menu("ENGINE", 3);
        Screen input = Next();
        ASSERT_EQ(input.code, CPT_INPUT_INTEGER);
        unsigned char native[4];
        memcpy(native, &value, sizeof native);
        Answer(input.code, Bytes(native, native + 4));
        Screen result = Next();
        ASSERT_EQ(result.code, CPT_MESSAGE_BOX);
        EXPECT_EQ(result.texts.size() == 2 && result.texts[1].find("has been stored") != std::string::npos, value == 800u)
            << value;
        Answer(result.code, {0});
    }
    Menu("ENGINE", -1);

    // ABS: codes and the wheel speeds with their units.
    Menu("VEHICLE SYSTEMS", 1);
    Menu("ABS", 0);
    Screen absCodes = Next();
    ASSERT_EQ(absCodes.code, CPT_TROUBLE_CODE_EX);
    EXPECT_NE(absCodes.ids, codes.ids);
    Answer(absCodes.code, {0xFF});
    Menu("ABS", 1);
    Screen wheels = Next();
    ASSERT_EQ(wheels.code, CPT_VW_DATA_STREAM);
    Answer(wheels.code, {0xFF});
    Menu("ABS", -1);

    // The ECU information box, then BACK on the main menu ends the program.
    Menu("VEHICLE SYSTEMS", 2);
    Screen info = Next();
    ASSERT_EQ(info.code, CPT_MESSAGE_BOX);
    Answer(info.code, {0});
    Menu("VEHICLE SYSTEMS", -1);
    Screen exit = Next();
    ASSERT_EQ(exit.code, CPT_EXIT);
    Answer(CPT_EXIT, {});
    int status = -1;
    ASSERT_TRUE(WaitPeerEnd(3000, &status)) << "the program did not end after BACK on the main menu";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::vector<std::string> log = LogLines();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log.front(), "enter 0");
    EXPECT_EQ(log[1], "show main");
    EXPECT_EQ(log[2], "pick main 0");
    EXPECT_EQ(log[log.size() - 2], "back main");
    EXPECT_EQ(log.back(), "exit");
    for (const char *line : {"back engine", "back abs", "show datastream engine", "answer datastream engine 1",
                             "answer msgbox clear-question 2", "answer input idle-setpoint 800"})
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
}

// Every language's libraries (German at least) build in that language's
// encoding and hold exactly the IDs of the English ones, so that the
// program's screens are complete in every language; trouble codes keep their
// code in every language.
TEST(SmallDiagLibraries, EveryLanguageHasEveryEnglishId)
{
    TempDir dir;
    std::set<std::string> languages;
    for (const auto &entry : fs::directory_iterator(kLibSources)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("TEXT_", 0) == 0 && file.size() == 11 && file.substr(7) == ".txt")
            languages.insert(file.substr(5, 2));
    }
    EXPECT_EQ(languages.count("EN"), 1u);
    EXPECT_EQ(languages.count("DE"), 1u);
    for (const char *name : kLibraries) {
        std::string error;
        const auto en = textlibrun::ReadSource(kLibSources + "/" + name + "_EN.txt", &error);
        ASSERT_EQ(error, "");
        ASSERT_FALSE(en.empty()) << name;
        for (const std::string &code : languages) {
            SCOPED_TRACE(std::string(name) + "_" + code);
            const std::string source = kLibSources + "/" + name + "_" + code + ".txt";
            EXPECT_TRUE(textlibrun::BuildLibrary(TEXTLIB_PROG, source, code, (dir.path / "out.GAG").string()))
                << source << " does not build in its language's encoding";
            const auto other = textlibrun::ReadSource(source, &error);
            ASSERT_EQ(error, "");
            std::set<uint32_t> enIds, otherIds;
            for (const auto &e : en)
                enIds.insert(e.first);
            for (const auto &e : other)
                otherIds.insert(e.first);
            EXPECT_EQ(enIds, otherIds);
            if (std::string(name) == "TCODE") {
                for (const auto &[id, text] : en) {
                    ASSERT_EQ(other.count(id), 1u);
                    EXPECT_EQ(text.substr(0, text.find('\0')), other.at(id).substr(0, other.at(id).find('\0')));
                }
            }
        }
    }
}

}  // namespace
