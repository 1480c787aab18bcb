// The ARVENA demo program (arvena_diag) against a scripted stand-in of the
// shell's show side.  The test process owns the show channel and starts the
// program as the communication process does (it is the program's parent and
// answers the ready signal with the start information); it then reads every
// request, decodes it by its command code, and answers as a user walking the
// whole menu tree would.  Checked on the way:
//   - every kind of request (command code) and every message box type is
//     reached;
//   - every text ID in every request is in the English library it is shown
//     from (libraries built with textlib from sim/vehicles/ARVENA/lib), and
//     the texts that the program looks up itself are found;
//   - live values are plausible, react to the actuation buttons, and one of
//     them leaves its bounds from DSTREAM_BOUNDS;
//   - live pages do not keep the program busy between refreshes;
//   - killing the program (HOME) and starting it again begins at its first
//     menu; BACK on the first menu ends it with the exit request.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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
#include "tests/sim/test_world_support.h"
#include "tests/support/textlib_run.h"

namespace {

namespace fs = std::filesystem;
using namespace testproc;
using namespace showside;

const std::string kLibSources = std::string(TEST_SOURCE_DIR) + "/sim/vehicles/ARVENA/lib";
// Libraries per language: NAME_LL.txt -> NAME_LL.GAG.
const char *const kLanguageLibraries[] = {"TEXT", "TCODE", "TCODES", "TCODEH", "DSTREAM", "DSTREAMH", "DSTREAMU"};
constexpr uint32_t NO_ID = 0xFFFFFFFFu;

// A live item as a page shows it.
struct LiveItem {
    uint32_t id = 0;
    uint32_t unit = NO_ID;
    std::string value;
};

// One request, decoded.
struct Request {
    int code = -1;
    Bytes payload;
    // menu
    uint32_t title = NO_ID;
    std::vector<uint32_t> items;  // menu items, stream selection IDs, button IDs
    // live pages and actuation tests
    std::vector<LiveItem> live;
    // trouble codes: code ID, status ID, code text
    struct Code {
        uint32_t id, status;
        std::string text;
    };
    std::vector<Code> codes;
    // message and input boxes, file dialog
    unsigned boxType = 0;
    std::vector<std::string> texts;
    unsigned decimals = 0;
    Bytes bitmap;
    bool ok = false;
};

Request Decode(const Bytes &packet)
{
    Request r;
    if (packet.size() < PACKET_HEADER_SIZE)
        return r;
    r.code = packet[PACKET_CODE];
    r.payload.assign(packet.begin() + PACKET_PAYLOAD, packet.end());
    PayloadReader in(r.payload);
    switch (r.code) {
    case CPT_MENU: {
        in.U8();
        in.U8();
        unsigned n = in.U8();
        r.title = n > 0 ? in.ID() : NO_ID;
        for (unsigned i = 1; i < n && in.Ok(); ++i)
            r.items.push_back(in.ID());
        break;
    }
    case CPT_TROUBLE_CODE_EX: {
        unsigned n = in.U16();
        for (unsigned i = 0; i < n && in.Ok(); ++i) {
            Request::Code c;
            c.id = in.ID();
            c.status = in.ID();
            c.text = in.Text();
            r.codes.push_back(c);
        }
        break;
    }
    case CPT_STREAM_SELECT_EX: {
        in.U16();
        unsigned n = in.U16();
        for (unsigned i = 0; i < n && in.Ok(); ++i)
            r.items.push_back(in.ID());
        r.bitmap = in.Rest();
        break;
    }
    case CPT_DATA_STREAM_EX:
    case CPT_VW_DATA_STREAM:
    case CPT_AUDI_DATA_STREAM: {
        unsigned n = r.code == CPT_AUDI_DATA_STREAM ? in.U8() : in.U16();
        for (unsigned i = 0; i < n && in.Ok(); ++i) {
            LiveItem item;
            item.id = in.ID();
            if (r.code == CPT_VW_DATA_STREAM)
                item.unit = in.ID();
            item.value = in.Text();
            r.live.push_back(item);
        }
        break;
    }
    case CPT_ACTIVE_TEST: {
        unsigned n = in.U8();
        for (unsigned i = 0; i < n && in.Ok(); ++i)
            r.items.push_back(in.ID());
        unsigned m = in.U8();
        for (unsigned i = 0; i < m && in.Ok(); ++i) {
            LiveItem item;
            item.id = in.ID();
            item.value = in.Text();
            r.live.push_back(item);
        }
        if (in.Left() >= 4)
            r.title = in.ID();
        break;
    }
    case CPT_MESSAGE_BOX:
        r.boxType = in.U8();
        r.texts = {in.Text(), in.Text()};
        break;
    case CPT_NO_BUTTON_BOX:
    case CPT_INPUT_INTEGER:
    case CPT_INPUT_STRING:
        r.texts = {in.Text(), in.Text()};
        break;
    case CPT_INPUT_STRING_EX:
        r.texts = {in.Text(), in.Text(), in.Text()};
        break;
    case CPT_INPUT_NUMERIC:
        r.texts = {in.Text(), in.Text(), in.Text()};
        r.decimals = in.U8();
        break;
    case CPT_PICTURE:
        r.title = in.ID();
        break;
    case CPT_FILE_DIALOG:
        r.boxType = in.U8();
        r.texts = {in.Text(), in.Text(), in.Text(), in.Text()};
        break;
    case CPT_EXIT:
        break;
    default:
        return r;
    }
    r.ok = in.Ok() && (r.code == CPT_STREAM_SELECT_EX || r.code == CPT_ACTIVE_TEST || in.Left() == 0);
    return r;
}

// The stand-in of the shell's show side and the make's libraries.
class ArvenaProgram : public ShowSideTest {
protected:
    void SetUp() override
    {
        ShowSideTest::SetUp();
        if (HasFatalFailure())
            return;
        // The make as the world installs it: libraries and bitmaps in every
        // version directory and nowhere else (they are built in the make
        // directory and moved down).
        m_make = m_dir.path / "ARVENA";
        for (const char *version : {"V11.20", "V10.05"})
            fs::create_directories(m_make / version);
        for (const char *name : kLanguageLibraries)
            BuildLibrary(std::string(name) + "_EN");
        for (const char *language : {"DE", "FR", "CN", "AR"})
            BuildLibrary(std::string("TEXT_") + language);
        BuildLibrary("DSTREAM_BOUNDS");
        BuildLibrary("PICTURE");
        for (const fs::path &dir : {m_make / "V11.20", m_make / "V10.05"}) {
            for (const auto &entry : fs::directory_iterator(m_make))
                if (entry.is_regular_file())
                    fs::copy_file(entry.path(), dir / entry.path().filename());
            fs::copy(kLibSources + "/BMP", dir / "BMP", fs::copy_options::recursive);
        }
        for (const auto &entry : fs::directory_iterator(m_make))
            if (entry.is_regular_file())
                fs::remove(entry.path());
    }

    void BuildLibrary(const std::string &name)
    {
        // NAME_LL: built for language LL; other names in the default encoding.
        const bool bLanguage = name.size() > 3 && name[name.size() - 3] == '_';
        const std::string language = bLanguage ? name.substr(name.size() - 2) : "";
        ASSERT_TRUE(textlibrun::BuildLibrary(TEXTLIB_PROG, kLibSources + "/" + name + ".txt", language,
                                             (m_make / (name + ".GAG")).string()))
            << name;
    }

    // The installed library (every version holds the same ones).
    std::string Library(const std::string &name) const { return (m_make / "V11.20" / (name + ".GAG")).string(); }

    // The record of an ID in a library; empty when it is not there.
    std::string Lookup(const std::string &library, uint32_t id) const { return LibraryRecord(Library(library), id); }
    std::string Text(uint32_t id) const { return Lookup("TEXT_EN", id); }

    // Records an ID that must be in a library.
    void Need(const std::string &library, uint32_t id, const std::string &where)
    {
        if (Lookup(library, id).empty())
            m_missing.insert(library + " " + Hex(id) + " (" + where + ")");
    }

    // Starts the program in a version directory, as the communication
    // process does.
    void Start(const std::string &version, int iLanguage = LANG_EN)
    {
        m_version = m_make / version;
        ASSERT_NO_FATAL_FAILURE(StartProgram(ARVENA_DIAG_PROG));
        AdmitProgram(m_version.string(), iLanguage, 10000);
    }

    // The next request of the program, decoded and checked against the
    // libraries.
    Request Next()
    {
        Request r;
        if (!Signalled(10000)) {
            ADD_FAILURE() << "no request from the program; log:\n" << LogText();
            return r;
        }
        int length = PacketLength(m_channel, SHOW_CHANNEL_SIZE);
        if (length < 0) {
            ADD_FAILURE() << "malformed request";
            return r;
        }
        r = Decode(Bytes(m_channel, m_channel + length));
        EXPECT_TRUE(r.ok) << "request " << r.code << " does not follow its layout";
        m_codes.insert(r.code);
        CheckIds(r);
        return r;
    }

    // Every ID of a request must be in the library its screen reads.
    void CheckIds(const Request &r)
    {
        const std::string where = "code " + std::to_string(r.code);
        switch (r.code) {
        case CPT_MENU:
            Need("TEXT_EN", r.title, where);
            for (uint32_t id : r.items)
                Need("TEXT_EN", id, where);
            break;
        case CPT_TROUBLE_CODE_EX:
            for (const auto &c : r.codes) {
                Need("TCODE_EN", c.id, where);
                Need("TCODEH_EN", c.id, where);
                if (c.status != NO_ID)
                    Need("TCODES_EN", c.status, where);
                // The code text of the hook is the code of the library's record.
                const std::string record = Lookup("TCODE_EN", c.id);
                EXPECT_EQ(record.substr(0, record.find('\0')), c.text) << Hex(c.id);
                EXPECT_LE(c.text.size(), 48u);
            }
            break;
        case CPT_STREAM_SELECT_EX:
            for (uint32_t id : r.items) {
                Need("DSTREAM_EN", id, where);
                Need("DSTREAMH_EN", id, where);
            }
            break;
        case CPT_DATA_STREAM_EX:
        case CPT_VW_DATA_STREAM:
        case CPT_AUDI_DATA_STREAM:
            for (const LiveItem &item : r.live) {
                Need("DSTREAM_EN", item.id, where);
                Need("DSTREAMH_EN", item.id, where);
                if (r.code == CPT_VW_DATA_STREAM)
                    Need("DSTREAMU_EN", item.unit, where);
            }
            break;
        case CPT_ACTIVE_TEST:
            for (uint32_t id : r.items)
                Need("TEXT_EN", id, where);
            for (const LiveItem &item : r.live)
                Need("DSTREAM_EN", item.id, where);
            if (r.title != NO_ID)
                Need("TEXT_EN", r.title, where);
            break;
        case CPT_PICTURE:
            CheckPicture(r.title, 0);
            break;
        case CPT_MESSAGE_BOX:
        case CPT_NO_BUTTON_BOX:
        case CPT_INPUT_INTEGER:
        case CPT_INPUT_STRING:
        case CPT_INPUT_STRING_EX:
        case CPT_INPUT_NUMERIC:
            // Texts that the program looked up by ID: a missing one comes as
            // the display interface's "Not found ..." / "Not fount ...".
            for (const std::string &text : r.texts) {
                EXPECT_EQ(text.find("Not found"), std::string::npos) << text;
                EXPECT_EQ(text.find("Not fount"), std::string::npos) << text;
            }
            break;
        default:
            break;
        }
    }

    // A picture page: its record, its texts, its bitmap and its flash
    // points (each a page of its own).
    void CheckPicture(uint32_t id, int depth)
    {
        const std::string record = Lookup("PICTURE", id);
        if (record.empty() || depth > 3) {
            m_missing.insert("PICTURE " + Hex(id));
            return;
        }
        const std::string first = record.substr(0, record.find('\0'));
        const std::string second = record.find('\0') == std::string::npos ? "" : record.substr(record.find('\0') + 1);
        // "x,y,NAME info-ID title-ID"
        size_t comma = first.find(',');
        comma = comma == std::string::npos ? comma : first.find(',', comma + 1);
        ASSERT_NE(comma, std::string::npos) << first;
        std::istringstream fields(first.substr(comma + 1));
        std::string bitmap, info, title;
        fields >> bitmap >> info >> title;
        Need("TEXT_EN", static_cast<uint32_t>(std::stoul(info, nullptr, 0)), "picture " + Hex(id));
        Need("TEXT_EN", static_cast<uint32_t>(std::stoul(title, nullptr, 0)), "picture " + Hex(id));
        CheckBitmap(m_version / "BMP" / bitmap);
        std::istringstream points(second);
        unsigned count = 0;
        points >> count;
        for (unsigned i = 0; i < count; ++i) {
            std::string point;
            points >> point;
            ASSERT_FALSE(point.empty()) << "flash point " << i << " of " << Hex(id);
            const uint32_t pointId = static_cast<uint32_t>(std::stoul(point, nullptr, 0));
            // The point's first two fields are its position on the bitmap.
            const std::string pointRecord = Lookup("PICTURE", pointId);
            int x = -1, y = -1;
            ASSERT_EQ(sscanf(pointRecord.c_str(), "%d,%d,", &x, &y), 2) << pointRecord;
            EXPECT_TRUE(x >= 0 && x < 240 && y >= 0 && y < 165) << x << "," << y;
            CheckPicture(pointId, depth + 1);
        }
        ++m_pictures;
    }

    // A small uncompressed 8- or 24-bit BMP whose size matches its header.
    void CheckBitmap(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(b.size(), 54u) << path;
        ASSERT_EQ(b[0], 'B');
        ASSERT_EQ(b[1], 'M');
        auto u32 = [&](size_t at) {
            return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
        };
        const int32_t width = static_cast<int32_t>(u32(18)), height = static_cast<int32_t>(u32(22));
        const unsigned bpp = b[28] | b[29] << 8;
        EXPECT_TRUE(bpp == 8 || bpp == 24) << path;
        EXPECT_EQ(u32(30), 0u) << "compressed " << path;
        EXPECT_TRUE(width > 0 && width <= 240 && std::abs(height) > 0 && std::abs(height) <= 200) << path;
        const size_t row = (static_cast<size_t>(width) * bpp / 8 + 3) & ~static_cast<size_t>(3);
        EXPECT_EQ(b.size(), u32(10) + row * static_cast<size_t>(std::abs(height))) << path;
    }

    std::string LogText() const
    {
        std::ifstream in(m_version / "DIAG_LOG.TXT");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(LogText());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // ------------------------------------------------------------ the user
    // Texts of a menu: title, then its items.
    std::vector<std::string> MenuTexts(const Request &r) const
    {
        std::vector<std::string> texts = {Text(r.title)};
        for (uint32_t id : r.items)
            texts.push_back(Text(id));
        return texts;
    }

    // Expects a menu with that title and chooses the item with that text.
    void Pick(const std::string &title, const std::string &item)
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_MENU) << "expected menu " << title;
        ASSERT_EQ(Text(r.title), title);
        for (size_t i = 0; i < r.items.size(); ++i)
            if (Text(r.items[i]) == item) {
                Answer(CPT_MENU, {static_cast<unsigned char>(i), 0});
                return;
            }
        FAIL() << "menu " << title << " has no item " << item;
    }
    void Back(const std::string &title)
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_MENU) << "expected menu " << title;
        ASSERT_EQ(Text(r.title), title);
        Answer(CPT_MENU, {0xFF, 0});
    }

    // Expects a message box of a type and presses the button with that answer.
    std::string Box(unsigned type, unsigned char button)
    {
        Request r = Next();
        EXPECT_EQ(r.code, CPT_MESSAGE_BOX);
        EXPECT_EQ(r.boxType, type);
        m_boxTypes.insert(r.boxType);
        Answer(CPT_MESSAGE_BOX, {button});
        return r.texts.size() == 2 ? r.texts[1] : std::string();
    }
    // A message without buttons, answered at once.
    void Notice()
    {
        Request r = Next();
        EXPECT_EQ(r.code, CPT_NO_BUTTON_BOX);
        Answer(CPT_NO_BUTTON_BOX, {});
    }

    // A live page: answers nothing for pages - 1 pages, then the action;
    // returns the pages seen.  The bounds of every numeric value are noted.
    std::vector<Request> Live(int code, int pages, unsigned char leave)
    {
        std::vector<Request> seen;
        for (int i = 0; i < pages; ++i) {
            Request r = Next();
            EXPECT_EQ(r.code, code);
            if (r.code != code)
                return seen;
            NoteBounds(r);
            seen.push_back(r);
            Answer(code, {static_cast<unsigned char>(i + 1 < pages ? 0 : leave)});
        }
        return seen;
    }

    void NoteBounds(const Request &r)
    {
        for (const LiveItem &item : r.live) {
            const std::string bounds = Lookup("DSTREAM_BOUNDS", item.id);
            if (bounds.empty() || bounds.find('\0') == std::string::npos)
                continue;
            char *end = nullptr;
            const double value = strtod(item.value.c_str(), &end);
            if (end == item.value.c_str() || *end != '\0')
                continue;
            const double low = atof(bounds.c_str()), high = atof(bounds.c_str() + bounds.find('\0') + 1);
            if (value < low || value > high)
                m_outOfBounds.insert(item.id);
            else
                m_inBounds.insert(item.id);
        }
    }

    // The value of an item on a page ("" when the page lacks it).
    static std::string ValueOf(const Request &r, uint32_t id)
    {
        for (const LiveItem &item : r.live)
            if (item.id == id)
                return item.value;
        return std::string();
    }

    // CPU seconds the program has used (user + system).
    double ProgramCpuSeconds() const
    {
        return static_cast<double>(CpuTicksOf(m_peer)) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

    // Expects the exit request, answers it and waits for the program's end.
    void ExpectExit()
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_EXIT);
        Answer(CPT_EXIT, {});
        int status = -1;
        ASSERT_TRUE(WaitPeerEnd(10000, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    TempDir m_dir;
    fs::path m_make, m_version;
    std::set<int> m_codes;
    std::set<unsigned> m_boxTypes;
    std::set<std::string> m_missing;
    std::set<uint32_t> m_outOfBounds, m_inBounds;
    int m_pictures = 0;
};

// IDs of the live items the test reads (see sim/demo/arvena/ArvenaIds.h).
constexpr uint32_t D_RPM = 0x00010001, D_COOLANT = 0x00010002, D_LTFT = 0x0001000A, D_FUEL_PUMP = 0x00010101,
                   D_FUEL_PRESSURE = 0x00010102, D_INJECTOR1 = 0x00010105;

TEST_F(ArvenaProgram, WholeTreeReachesEveryRequestWithLibraryTexts)
{
    Start("V11.20");
    const std::string main = "ARVENA V11.20", engine = "ENGINE (ECM)";

    // The first menu as the world's tests rely on it.
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_MENU);
        EXPECT_EQ(MenuTexts(r), (std::vector<std::string>{main, "ENGINE (ECM)", "ABS / ESP", "AIRBAG (SRS)",
                                                          "BODY CONTROL", "INSTRUMENT CLUSTER",
                                                          "DIAGNOSTIC SOCKET LOCATION"}));
        Answer(CPT_MENU, {0, 0});
    }
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_MENU);
        EXPECT_EQ(MenuTexts(r), (std::vector<std::string>{engine, "READ TROUBLE CODES", "CLEAR TROUBLE CODES",
                                                          "LIVE DATA", "ACTUATION TESTS", "SPECIAL FUNCTIONS",
                                                          "ECU IDENTIFICATION"}));
        Answer(CPT_MENU, {0, 0});  // READ TROUBLE CODES
    }
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_TROUBLE_CODE_EX);
        EXPECT_GE(r.codes.size(), 4u);
        Answer(CPT_TROUBLE_CODE_EX, {0xFF});
    }
    // Clearing keeps the present fault only.
    Pick(engine, "CLEAR TROUBLE CODES");
    Box(3, 2);  // YES
    Notice();
    Box(1, 0);
    Pick(engine, "READ TROUBLE CODES");
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_TROUBLE_CODE_EX);
        ASSERT_EQ(r.codes.size(), 1u);
        EXPECT_EQ(r.codes[0].text, "P0171");
        Answer(CPT_TROUBLE_CODE_EX, {0xFF});
    }

    // Live data: the selection, then the chosen items.
    Pick(engine, "LIVE DATA");
    Pick("LIVE DATA", "SELECT DATA ITEMS");
    std::vector<uint32_t> chosen;
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_STREAM_SELECT_EX);
        ASSERT_GE(r.items.size(), 10u);
        ASSERT_EQ(r.bitmap.size(), (r.items.size() + 7) / 8);
        // Keep what the program preselected and add the long-term fuel trim.
        Bytes bitmap = r.bitmap;
        for (size_t i = 0; i < r.items.size(); ++i) {
            if (r.items[i] == D_LTFT)
                bitmap[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
            if (r.items[i] == D_RPM)
                bitmap[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
            if (r.items[i] == D_COOLANT)
                bitmap[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
            if (bitmap[i / 8] & (0x80 >> (i % 8)))
                chosen.push_back(r.items[i]);
        }
        Bytes answer = {0, 0, 0, static_cast<unsigned char>(bitmap.size())};
        answer.insert(answer.end(), bitmap.begin(), bitmap.end());
        Answer(CPT_STREAM_SELECT_EX, answer);
    }
    {
        const double cpuBefore = ProgramCpuSeconds();
        const auto startMs = std::chrono::steady_clock::now();
        std::vector<Request> pages = Live(CPT_DATA_STREAM_EX, 16, 0xFF);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - startMs).count();
        ASSERT_EQ(pages.size(), 16u);
        // The program waits between refreshes instead of spinning: pages
        // come about every 400 ms, and it uses a tiny part of that time.
        EXPECT_GE(wall, 15 * 0.38);
        // (A spinning program gets a good share of a CPU even on a busy
        // machine; a sleeping one needs almost nothing.)
        EXPECT_LT(ProgramCpuSeconds() - cpuBefore, 0.05 * wall);
        std::vector<uint32_t> shown;
        for (const LiveItem &item : pages[0].live)
            shown.push_back(item.id);
        EXPECT_EQ(shown, chosen);
        // A warming engine: the coolant temperature never falls, and rises
        // over the pages; the engine speed stays plausible.
        double previous = -100.0;
        for (const Request &page : pages) {
            const double coolant = atof(ValueOf(page, D_COOLANT).c_str());
            EXPECT_GE(coolant, previous);
            previous = coolant;
            const double rpm = atof(ValueOf(page, D_RPM).c_str());
            EXPECT_TRUE(rpm > 500 && rpm < 6500) << rpm;
        }
        EXPECT_GT(atof(ValueOf(pages.back(), D_COOLANT).c_str()), atof(ValueOf(pages.front(), D_COOLANT).c_str()));
        // The long-term fuel trim passes its upper bound (10 %) on page 3
        // and is back within it from page 14 on: the first live pages of
        // a run are the first pages of the vehicle's clock.
        for (size_t i = 0; i < pages.size(); ++i) {
            const double trim = atof(ValueOf(pages[i], D_LTFT).c_str());
            EXPECT_EQ(trim > 10.0, i + 1 >= 3 && i + 1 <= 13) << "page " << i + 1 << ": " << trim;
        }
    }
    // Back to the selection: leave it with back (no bits).
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_STREAM_SELECT_EX);
        Bytes answer = {0, 0, 0, static_cast<unsigned char>(r.bitmap.size())};
        answer.resize(4 + r.bitmap.size(), 0);
        Answer(CPT_STREAM_SELECT_EX, answer);
    }
    // Measuring groups: next group, next group, previous group, back.
    Pick("LIVE DATA", "MEASURING GROUPS");
    {
        std::vector<std::vector<uint32_t>> groups;
        for (unsigned char action : {2, 2, 1, 0xFF}) {
            std::vector<Request> pages = Live(CPT_VW_DATA_STREAM, 2, action);
            ASSERT_EQ(pages.size(), 2u);
            std::vector<uint32_t> ids;
            for (const LiveItem &item : pages.back().live)
                ids.push_back(item.id);
            groups.push_back(ids);
        }
        EXPECT_NE(groups[0], groups[1]);
        EXPECT_NE(groups[1], groups[2]);
        EXPECT_EQ(groups[1], groups[3]);  // one forward, one back again
    }
    // The quick view pages through its groups too: next, previous,
    // previous (the groups form a ring: the last one), back.  Every group
    // has as many items as the first.
    Pick("LIVE DATA", "QUICK VIEW");
    {
        std::vector<std::vector<uint32_t>> groups;
        for (unsigned char action : {2, 1, 1, 0xFF}) {
            std::vector<Request> pages = Live(CPT_AUDI_DATA_STREAM, 2, action);
            ASSERT_EQ(pages.size(), 2u);
            std::vector<uint32_t> ids;
            for (const LiveItem &item : pages.back().live)
                ids.push_back(item.id);
            groups.push_back(ids);
        }
        ASSERT_GE(groups[0].size(), 4u);
        EXPECT_EQ(groups[0][0], D_RPM);
        EXPECT_NE(groups[0], groups[1]);
        EXPECT_EQ(groups[0], groups[2]);
        EXPECT_NE(groups[3], groups[0]);
        EXPECT_NE(groups[3], groups[1]);
        for (const auto &group : groups)
            EXPECT_EQ(group.size(), groups[0].size());
    }
    Back("LIVE DATA");

    // Actuation test with more than four buttons whose values react.
    Pick(engine, "ACTUATION TESTS");
    {
        Request first = Next();
        ASSERT_EQ(first.code, CPT_ACTIVE_TEST);
        EXPECT_GT(first.items.size(), 4u);
        ASSERT_NE(first.title, NO_ID);
        std::map<std::string, unsigned char> button;
        for (size_t i = 0; i < first.items.size(); ++i)
            button[Text(first.items[i])] = static_cast<unsigned char>(i);
        ASSERT_TRUE(button.count("FUEL PUMP") && button.count("INJECTOR 1") && button.count("EXIT"));
        EXPECT_EQ(ValueOf(first, D_FUEL_PUMP), "OFF");
        EXPECT_EQ(ValueOf(first, D_INJECTOR1), "ACTIVE");
        Answer(CPT_ACTIVE_TEST, {button["FUEL PUMP"]});
        Request r = Next();
        ASSERT_EQ(r.code, CPT_ACTIVE_TEST);
        EXPECT_EQ(ValueOf(r, D_FUEL_PUMP), "ON");
        Answer(CPT_ACTIVE_TEST, {button["INJECTOR 1"]});
        r = Next();
        EXPECT_EQ(ValueOf(r, D_INJECTOR1), "CUT OFF");
        // The pump builds pressure within a few pages.
        double pressure = 0.0;
        for (int i = 0; i < 6 && pressure < 3.0; ++i) {
            Answer(CPT_ACTIVE_TEST, {0xFF});
            r = Next();
            pressure = atof(ValueOf(r, D_FUEL_PRESSURE).c_str());
        }
        EXPECT_GE(pressure, 3.0);
        // An answer that names none of the buttons changes nothing but is
        // logged.
        Answer(CPT_ACTIVE_TEST, {200});
        r = Next();
        ASSERT_EQ(r.code, CPT_ACTIVE_TEST);
        EXPECT_EQ(ValueOf(r, D_FUEL_PUMP), "ON");
        Answer(CPT_ACTIVE_TEST, {button["EXIT"]});
    }

    // Special functions: adaptation with RETRY, idle speed, coding, service.
    Pick(engine, "SPECIAL FUNCTIONS");
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_MENU);
        EXPECT_EQ(MenuTexts(r), (std::vector<std::string>{"SPECIAL FUNCTIONS", "THROTTLE BODY ADAPTATION",
                                                          "IDLE SPEED ADJUSTMENT", "INJECTOR CODING",
                                                          "SERVICE INTERVAL RESET"}));
        Answer(CPT_MENU, {0, 0});
    }
    Box(2, 0);  // OK
    Notice();
    Box(4, 4);  // RETRY
    Notice();
    Box(1, 0);
    Pick("SPECIAL FUNCTIONS", "IDLE SPEED ADJUSTMENT");
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_INPUT_INTEGER);
        EXPECT_EQ(r.texts[0], "IDLE SPEED ADJUSTMENT");
        Bytes value(4);
        PutNative32(value.data(), 820);
        Answer(CPT_INPUT_INTEGER, value);
        EXPECT_NE(Box(1, 0).find("820"), std::string::npos);
    }
    Pick("SPECIAL FUNCTIONS", "INJECTOR CODING");
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_INPUT_INTEGER);
        Bytes value(4);
        PutNative32(value.data(), 3);
        Answer(CPT_INPUT_INTEGER, value);
        r = Next();
        ASSERT_EQ(r.code, CPT_INPUT_STRING_EX);
        EXPECT_EQ(r.texts[2], "");
        Answer(CPT_INPUT_STRING_EX, Payload().U8(0xFF).Text("a7f3k9"));
        EXPECT_NE(Box(1, 0).find("Injector 3 coded with A7F3K9"), std::string::npos);
    }
    Pick("SPECIAL FUNCTIONS", "SERVICE INTERVAL RESET");
    Box(2, 0);  // OK
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_INPUT_NUMERIC);
        EXPECT_EQ(r.texts[2], "15.0");
        EXPECT_EQ(r.decimals, 1u);
        Answer(CPT_INPUT_NUMERIC, Payload().U8(0xFF).Text("20.5"));
        EXPECT_NE(Box(1, 0).find("20.5"), std::string::npos);
    }
    Back("SPECIAL FUNCTIONS");

    // Identification: data, VIN, workshop code, freeze frame export.
    Pick(engine, "ECU IDENTIFICATION");
    Pick("ECU IDENTIFICATION", "WRITE VIN");
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_INPUT_STRING);
        Answer(CPT_INPUT_STRING, Payload().Text("war8zzz1kt0099999"));
        Box(1, 0);
    }
    Pick("ECU IDENTIFICATION", "WRITE WORKSHOP CODE");
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_INPUT_STRING);
        Answer(CPT_INPUT_STRING, Payload().Text("12345"));
        Box(1, 0);
    }
    Pick("ECU IDENTIFICATION", "IDENTIFICATION DATA");
    {
        const std::string text = Box(6, 0);
        EXPECT_NE(text.find("VIN: WAR8ZZZ1KT0099999"), std::string::npos) << text;
        EXPECT_NE(text.find("Workshop code: 12345"), std::string::npos) << text;
    }
    Pick("ECU IDENTIFICATION", "EXPORT FREEZE FRAME");
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_FILE_DIALOG);
        EXPECT_EQ(r.texts[3], m_version.string());  // the working directory
        const fs::path target = m_dir.path / "FREEZE.TXT";
        Answer(CPT_FILE_DIALOG, Payload().Text(target.string()));
        Box(1, 0);
        std::ifstream in(target);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("P0171"), std::string::npos);
        EXPECT_NE(text.str().find("LONG TERM FUEL TRIM: "), std::string::npos);
    }
    Back("ECU IDENTIFICATION");
    Back(engine);

    // The other units.
    Pick(main, "ABS / ESP");
    Pick("ABS / ESP", "LIVE DATA");
    Live(CPT_DATA_STREAM_EX, 2, 0xFF);
    Pick("ABS / ESP", "ACTUATION TESTS");
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_ACTIVE_TEST);
        Answer(CPT_ACTIVE_TEST, {static_cast<unsigned char>(r.items.size() - 1)});  // EXIT
    }
    Back("ABS / ESP");
    Pick(main, "AIRBAG (SRS)");
    Pick("AIRBAG (SRS)", "READ TROUBLE CODES");
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_TROUBLE_CODE_EX);
        Answer(CPT_TROUBLE_CODE_EX, {0xFF});
    }
    Pick("AIRBAG (SRS)", "LIVE DATA");
    Live(CPT_AUDI_DATA_STREAM, 2, 0xFF);
    Back("AIRBAG (SRS)");
    Pick(main, "BODY CONTROL");
    Pick("BODY CONTROL", "PROGRAM REMOTE KEY");
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_INPUT_STRING_EX);
        Answer(CPT_INPUT_STRING_EX, Payload().U8(0xFF).Text("4711"));
        Notice();
        Box(1, 0);
    }
    Pick("BODY CONTROL", "PROGRAM REMOTE KEY");
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_INPUT_STRING_EX);
        Answer(CPT_INPUT_STRING_EX, Payload().U8(0).Text(""));  // CANCEL
    }
    Back("BODY CONTROL");
    Pick(main, "INSTRUMENT CLUSTER");
    Pick("INSTRUMENT CLUSTER", "SPEEDOMETER CALIBRATION");
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_INPUT_NUMERIC);
        EXPECT_EQ(r.texts[2], "1985");
        EXPECT_EQ(r.decimals, 0u);
        Answer(CPT_INPUT_NUMERIC, Payload().U8(0xFF).Text("2010"));
        EXPECT_NE(Box(1, 0).find("2010 mm"), std::string::npos);
    }
    Pick("INSTRUMENT CLUSTER", "LIVE DATA");
    Live(CPT_VW_DATA_STREAM, 2, 0xFF);
    Back("INSTRUMENT CLUSTER");

    // The socket picture.
    Pick(main, "DIAGNOSTIC SOCKET LOCATION");
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_PICTURE);
        // The picture page answers with code 6 when it is left.
        Answer(CPT_MESSAGE_BOX, {0});
    }
    Back(main);
    ExpectExit();

    // Every kind of request and message box was reached.
    const std::set<int> kinds = {CPT_MENU,         CPT_NO_BUTTON_BOX,   CPT_MESSAGE_BOX,      CPT_INPUT_INTEGER,
                                 CPT_INPUT_STRING, CPT_ACTIVE_TEST,     CPT_EXIT,             CPT_PICTURE,
                                 CPT_AUDI_DATA_STREAM, CPT_TROUBLE_CODE_EX, CPT_INPUT_NUMERIC, CPT_INPUT_STRING_EX,
                                 CPT_STREAM_SELECT_EX, CPT_DATA_STREAM_EX, CPT_VW_DATA_STREAM, CPT_FILE_DIALOG};
    EXPECT_EQ(m_codes, kinds);
    EXPECT_EQ(m_boxTypes, (std::set<unsigned>{1, 2, 3, 4, 6}));
    EXPECT_TRUE(m_missing.empty()) << [&] {
        std::string all;
        for (const std::string &m : m_missing)
            all += m + "\n";
        return all;
    }();
    EXPECT_EQ(m_pictures, 2);  // the socket and its flash point's page
    // A live value left its bounds (the long-term fuel trim of the lean
    // engine) while the others stayed within theirs.
    EXPECT_TRUE(m_outOfBounds.count(D_LTFT));
    EXPECT_TRUE(m_inBounds.count(D_RPM) && m_inBounds.count(D_COOLANT));
    EXPECT_EQ(m_outOfBounds, std::set<uint32_t>{D_LTFT});

    const std::vector<std::string> log = LogLines();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "enter 0");
    EXPECT_EQ(log[1], "show main");
    EXPECT_EQ(log[2], "pick main 0");
    EXPECT_EQ(log[3], "show engine");
    EXPECT_EQ(log[log.size() - 2], "back main");
    EXPECT_EQ(log.back(), "exit");
    for (const char *line : {"back engine", "pick engine-special 1", "show datastream engine",
                             "group datastream engine-groups 3", "group datastream engine-quick 3",
                             "button actuation engine 0", "stray actuation engine 200", "back actuation engine",
                             "show picture socket"})
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
    // One line for each of the three presses of the engine's test: FUEL
    // PUMP, INJECTOR 1 and EXIT.
    std::vector<std::string> presses;
    for (const std::string &line : log)
        if (line.rfind("button actuation engine ", 0) == 0)
            presses.push_back(line);
    EXPECT_EQ(presses, (std::vector<std::string>{"button actuation engine 0", "button actuation engine 3",
                                                 "button actuation engine 7"}));
}

// Live values follow the pages, not the wall clock: two runs of the same
// walk show the same values page for page, also when a run is held between
// two pages (LIVE_HOLD.TXT) for a while.  A held screen sends nothing.
TEST_F(ArvenaProgram, LiveValuesFollowThePagesAndAHoldStopsThem)
{
    const fs::path hold = m_make / "V11.20" / "LIVE_HOLD.TXT";
    auto writeHold = [&](const std::string &text) {
        const fs::path part = hold.string() + ".part";
        std::ofstream(part) << text;
        fs::rename(part, hold);
    };
    auto values = [](const std::vector<Request> &pages) {
        std::vector<std::string> all;
        for (const Request &page : pages)
            for (const LiveItem &item : page.live)
                all.push_back(item.value);
        return all;
    };
    auto logHas = [&](const std::string &line) {
        const std::vector<std::string> log = LogLines();
        return std::find(log.begin(), log.end(), line) != log.end();
    };
    auto toQuickView = [&] {
        Pick("ARVENA V11.20", "ENGINE (ECM)");
        Pick("ENGINE (ECM)", "LIVE DATA");
        Pick("LIVE DATA", "QUICK VIEW");
    };

    Start("V11.20");
    toQuickView();
    const std::vector<Request> free = Live(CPT_AUDI_DATA_STREAM, 5, 0);
    ASSERT_EQ(free.size(), 5u);
    EndPeer();
    // The values change from page to page.
    for (size_t i = 1; i < free.size(); ++i)
        EXPECT_NE(values({free[i]}), values({free[i - 1]})) << "page " << i + 1;

    writeHold("2\n");
    Start("V11.20");
    toQuickView();
    std::vector<Request> held = Live(CPT_AUDI_DATA_STREAM, 2, 0);
    ASSERT_EQ(held.size(), 2u);
    ASSERT_TRUE(WaitFor([&] { return logHas("hold datastream engine-quick 2"); }, 10000)) << LogText();
    // While it holds, the program sends nothing: a page would come within
    // half a second, this is four times that.
    EXPECT_FALSE(Signalled(2000)) << "a page while held";
    writeHold("4");
    std::vector<Request> more = Live(CPT_AUDI_DATA_STREAM, 2, 0);
    ASSERT_TRUE(WaitFor([&] { return logHas("hold datastream engine-quick 4"); }, 10000)) << LogText();
    fs::remove(hold);
    std::vector<Request> rest = Live(CPT_AUDI_DATA_STREAM, 1, 0xFF);
    held.insert(held.end(), more.begin(), more.end());
    held.insert(held.end(), rest.begin(), rest.end());
    ASSERT_EQ(held.size(), 5u);
    EXPECT_EQ(values(held), values(free));
    Back("LIVE DATA");
}

TEST_F(ArvenaProgram, HomeRestartsAtTheFirstMenuAndBackThereExits)
{
    Start("V10.05");
    Pick("ARVENA V10.05", "ENGINE (ECM)");
    Pick("ENGINE (ECM)", "SPECIAL FUNCTIONS");
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_MENU);
        ASSERT_EQ(Text(r.title), "SPECIAL FUNCTIONS");
        // HOME: the shell kills the program while it waits and starts it
        // again.
        EndPeer();
    }
    Start("V10.05");
    Back("ARVENA V10.05");
    ExpectExit();
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"enter 0", "show main", "pick main 0", "show engine",
                                                     "pick engine 4", "show engine-special", "enter 0", "show main",
                                                     "back main", "exit"}));
}

// In German, the texts looked up by ID come from the German library and the
// texts the program composes itself are German (ISO 8859-1).
TEST_F(ArvenaProgram, GermanRunShowsGermanTexts)
{
    Start("V11.20", LANG_DE);
    Pick("ARVENA V11.20", "ENGINE (ECM)");
    Pick("ENGINE (ECM)", "SPECIAL FUNCTIONS");
    Pick("SPECIAL FUNCTIONS", "SERVICE INTERVAL RESET");
    EXPECT_EQ(Box(2, 0), "Serviceintervall-Anzeige zur\xFC" "cksetzen?");
    {
        Request r = Next();
        ASSERT_EQ(r.code, CPT_INPUT_NUMERIC);
        Answer(CPT_INPUT_NUMERIC, Payload().U8(0xFF).Text("20.0"));
        EXPECT_EQ(Box(1, 0), "Serviceintervall zur\xFC" "ckgesetzt. N\xE4" "chster Service in 20.0 x 1000 km.");
    }
    Back("SPECIAL FUNCTIONS");
    Back("ENGINE (ECM)");
    Back("ARVENA V11.20");
    ExpectExit();
    ASSERT_FALSE(LogLines().empty());
    EXPECT_EQ(LogLines()[0], "enter 3");
}

// In every language a version is offered in, the prompt looked up by ID
// comes from that language's library and the sentence the program composes
// around the entered value is in that language, in its encoding.
TEST_F(ArvenaProgram, ComposedTextsFollowTheLanguage)
{
    struct LanguageCase {
        int language;
        const char *code;
        const char *confirmation;  // UTF-8
    };
    const LanguageCase cases[] = {
        {LANG_EN, "EN", "Idle speed set to 820 rpm."},
        {LANG_DE, "DE", "Leerlaufdrehzahl auf 820 1/min eingestellt."},
        {LANG_FR, "FR", "Régime de ralenti réglé à 820 tr/min."},
        {LANG_CN, "CN", "怠速已设定为 820 rpm。"},
        {LANG_AR, "AR", "تم ضبط سرعة الخمول على 820 د/د."},
    };
    for (const LanguageCase &c : cases) {
        SCOPED_TRACE(c.code);
        auto encoded = [&](const std::string &utf8) {
            std::string out;
            EXPECT_TRUE(worldtest::Convert(utf8, "UTF-8", GetLanguageCharset(c.language), &out)) << utf8;
            return out;
        };
        std::string error;
        auto library = textlibrun::ReadSource(kLibSources + "/TEXT_" + c.code + ".txt", &error);
        ASSERT_EQ(error, "");
        Start("V11.20", c.language);
        Pick("ARVENA V11.20", "ENGINE (ECM)");
        Pick("ENGINE (ECM)", "SPECIAL FUNCTIONS");
        Pick("SPECIAL FUNCTIONS", "IDLE SPEED ADJUSTMENT");
        {
            Request r = Next();
            ASSERT_EQ(r.code, CPT_INPUT_INTEGER);
            EXPECT_EQ(r.texts, (std::vector<std::string>{encoded(library[0x00010031]), encoded(library[0x00011020])}));
            Bytes value(4);
            PutNative32(value.data(), 820);
            Answer(CPT_INPUT_INTEGER, value);
            EXPECT_EQ(Box(1, 0), encoded(c.confirmation));
        }
        Back("SPECIAL FUNCTIONS");
        Back("ENGINE (ECM)");
        Back("ARVENA V11.20");
        ExpectExit();
        ASSERT_NO_FATAL_FAILURE(EndPeer());
    }
}

// Every library source builds, and every language a version is offered in
// (its INI_LL markers) has every library, holding exactly the English IDs.
TEST(ArvenaLibraries, SourcesBuildAndTranslationsMatchEnglish)
{
    TempDir dir;
    std::set<std::string> languages;
    for (const auto &version : fs::directory_iterator(fs::path(kLibSources).parent_path()))
        if (version.is_directory())
            for (const auto &e : fs::directory_iterator(version.path())) {
                const std::string file = e.path().filename().string();
                if (file.rfind("INI_", 0) == 0 && file != "INI_EN")
                    languages.insert(file.substr(4));
            }
    ASSERT_GE(languages.size(), 2u) << "the versions' markers";
    std::vector<std::pair<std::string, std::string>> translations;
    for (const std::string &language : languages)
        for (const char *name : kLanguageLibraries)
            translations.push_back({name, language});
    for (const auto &[name, language] : translations) {
        SCOPED_TRACE(name + "_" + language);
        for (const std::string &ll : {std::string("EN"), language}) {
            const std::string base = name + "_" + ll;
            const std::string source = kLibSources + "/" + base + ".txt";
            ASSERT_TRUE(fs::exists(source)) << source;
            EXPECT_TRUE(textlibrun::BuildLibrary(TEXTLIB_PROG, source, ll, (dir.path / (base + ".GAG")).string()));
        }
        std::string error;
        auto english = textlibrun::ReadSource(kLibSources + "/" + name + "_EN.txt", &error);
        ASSERT_TRUE(error.empty()) << error;
        auto translated = textlibrun::ReadSource(kLibSources + "/" + name + "_" + language + ".txt", &error);
        ASSERT_TRUE(error.empty()) << error;
        std::vector<uint32_t> en, other;
        for (const auto &entry : english)
            en.push_back(entry.first);
        for (const auto &entry : translated)
            other.push_back(entry.first);
        EXPECT_EQ(en, other);
        // A record of several strings keeps its shape in translation
        // (trouble code and description, name and unit).
        for (const auto &entry : english) {
            if (translated.count(entry.first) == 0)
                continue;
            const std::string &text = translated[entry.first];
            EXPECT_EQ(std::count(entry.second.begin(), entry.second.end(), '\0'),
                      std::count(text.begin(), text.end(), '\0'))
                << Hex(entry.first);
        }
    }
    for (const char *name : {"DSTREAM_BOUNDS", "PICTURE"})
        EXPECT_TRUE(textlibrun::BuildLibrary(TEXTLIB_PROG, kLibSources + "/" + name + ".txt", "",
                                             (dir.path / (std::string(name) + ".GAG")).string()))
            << name;
    // Bounds: two numbers, the lower one first, for items that exist.
    std::string error;
    auto names = textlibrun::ReadSource(kLibSources + "/DSTREAM_EN.txt", &error);
    for (const auto &entry : textlibrun::ReadSource(kLibSources + "/DSTREAM_BOUNDS.txt", &error)) {
        const size_t zero = entry.second.find('\0');
        ASSERT_NE(zero, std::string::npos) << Hex(entry.first);
        char *end = nullptr;
        const double low = strtod(entry.second.c_str(), &end);
        EXPECT_EQ(end, entry.second.c_str() + zero) << Hex(entry.first);
        const double high = strtod(entry.second.c_str() + zero + 1, &end);
        EXPECT_EQ(*end, '\0') << Hex(entry.first);
        EXPECT_LT(low, high) << Hex(entry.first);
        EXPECT_TRUE(names.count(entry.first)) << Hex(entry.first);
    }
}

}  // namespace
