// The show window's fuzz target (tests/fuzz/fuzz_show_packet.cpp) over a
// table of malformed requests, so that the plain suite (and a sanitizer
// build of it) runs them: huge and empty item counts, texts without their
// terminator, counts beyond the payload, bounds that are not numbers,
// actuation tests of no, eight and 255 buttons pressed on both rows, boxes
// of unknown types and of 3000 characters, input screens typed past their
// limits, boxes of the print process.  The target checks its properties
// itself and stops the program when one fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/CommunicationPacketFormat.h"

// The target's entry point, called here directly with each encoded run of steps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

typedef std::vector<uint8_t> Bytes;

// Step encoders of the target's input (see its header comment).
Bytes Req(unsigned char ucCode, const Bytes &payload)
{
    // A request step carries the code's position in this table, not the code itself: for CPT_MENU,
    // the ninth entry, index 8 is written. The step is a zero byte, that index, the payload length
    // in two big-endian bytes, and then the payload.
    static const unsigned char codes[] = {CPT_TROUBLE_CODE,     CPT_STREAM_SELECT,   CPT_DATA_STREAM,
                                          CPT_AUDI_DATA_STREAM, CPT_TROUBLE_CODE_EX, CPT_STREAM_SELECT_EX,
                                          CPT_DATA_STREAM_EX,   CPT_VW_DATA_STREAM,  CPT_MENU,
                                          CPT_MESSAGE_BOX,      CPT_NO_BUTTON_BOX,   CPT_INPUT_INTEGER,
                                          CPT_INPUT_STRING,     CPT_INPUT_NUMERIC,   CPT_INPUT_STRING_EX,
                                          CPT_FILE_DIALOG,      CPT_ACTIVE_TEST};
    size_t index = 0;
    while (index < sizeof codes && codes[index] != ucCode)
        ++index;
    // A code missing from the table fails here, and its index, one past the table's end, is still
    // written.
    EXPECT_LT(index, sizeof codes) << int(ucCode);
    Bytes step = {0, static_cast<uint8_t>(index), static_cast<uint8_t>(payload.size() >> 8),
                  static_cast<uint8_t>(payload.size())};
    step.insert(step.end(), payload.begin(), payload.end());
    return step;
}
// Control steps are a kind byte and an argument: kind 4 picks among page up, page down, save or
// OK, and mode; kind 5 picks between back and print; kRedraw is the one-byte kind 7.
const Bytes kPageUp = {4, 0}, kPageDown = {4, 1}, kSaveOrOk = {4, 2}, kMode = {4, 3};
const Bytes kBack = {5, 0}, kPrint = {5, 1}, kRedraw = {7};
// A kind-6 step naming row y.
Bytes Row(int y)
{
    return {6, static_cast<uint8_t>(y)};
}
// A tap at x on the buttons and arrows of an actuation test.
Bytes Bar2(int x)
{
    // x is scaled up by rounding, x*253/239, then 2 is added, which keeps the arguments clear of
    // back (0) and print (1) on the same kind 5. For x = 7: (1771 + 238) / 239 = 8, and adding 2
    // gives 10.
    return {5, static_cast<uint8_t>(2 + (x * 253 + 238) / 239)};
}
// Arrow taps at x = 7 and x = 232, near the two ends of the row.
const Bytes kLeftArrow = Bar2(7), kRightArrow = Bar2(232);
// A request of the print process (code 5 or 6) with its packet ID.
Bytes PrintReq(unsigned char ucCode, unsigned char ucID, const Bytes &payload)
{
    // Kind 8, then 1 for a message box or 0 for any other code, the packet ID, and the big-endian
    // length.
    Bytes step = {8, static_cast<uint8_t>(ucCode == CPT_MESSAGE_BOX ? 1 : 0), ucID,
                  static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size())};
    step.insert(step.end(), payload.begin(), payload.end());
    return step;
}
// A tap at a screen point (to within a pixel).
Bytes TapAt(int x, int y)
{
    // Each coordinate is scaled to a byte by rounding up, x over 240 and y over 300: (120, 270)
    // becomes (128, 231).
    return {9, static_cast<uint8_t>((x * 256 + 239) / 240), static_cast<uint8_t>((y * 256 + 299) / 300)};
}
// Column i of n of a bar whose middle is at y.
Bytes TapColumn(int i, int n, int y)
{
    // The middle of column i: for i = 1 of 4 columns, x = (240 + 120) / 4 = 90.
    return TapAt((i * 240 + 120) / n, y);
}
// One kind-10 step per character, carrying its byte.
Bytes Chars(const std::string &text)
{
    Bytes b;
    for (char c : text)
        b.insert(b.end(), {10, static_cast<uint8_t>(c)});
    return b;
}
// Kind 11, with backspace, escape and enter as 0, 1 and 2.
const Bytes kBackSpaceKey = {11, 0}, kEscapeKey = {11, 1}, kEnterKey = {11, 2};
// Bars of the message boxes and the input screens, by the y of their middle.
const int kBoxBar = 270, kNumberBar1 = 204, kKeypad2 = 242, kKeypad3 = 280;

// Four bytes, most significant first.
void ID(Bytes &b, uint32_t id)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<uint8_t>(id >> shift));
}
// With bTerminated false the zero is left off, so the text runs into whatever follows it.
void Text(Bytes &b, const std::string &text, bool bTerminated = true)
{
    b.insert(b.end(), text.begin(), text.end());
    if (bTerminated)
        b.push_back(0);
}

// A data-stream page: count field by code, n items of the ID id + k (code
// 19: and a unit ID) and the value text; the last text without its zero
// when bCut.
Bytes Page(unsigned char ucCode, unsigned count, int n, uint32_t id, const std::string &value, bool bCut = false)
{
    Bytes b;
    // The two short data stream codes take a one-byte count that keeps only the low byte of count;
    // the other codes take two bytes, big-endian.
    if (ucCode == CPT_DATA_STREAM || ucCode == CPT_AUDI_DATA_STREAM)
        b.push_back(static_cast<uint8_t>(count));
    else
        b = {static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
    // count and n are independent, so a page can announce more or fewer items than it holds; the
    // IDs cycle through id, id + 1 and id + 2.
    for (int k = 0; k < n; ++k) {
        ID(b, id + static_cast<uint32_t>(k % 3));
        if (ucCode == CPT_VW_DATA_STREAM)
            ID(b, 1);
        // Only the last item's text can be cut, and only when bCut is set.
        Text(b, value, !(bCut && k == n - 1));
    }
    return b;
}

Bytes Codes(unsigned char ucCode, unsigned count, int n, bool bCut = false)
{
    Bytes b;
    if (ucCode == CPT_TROUBLE_CODE)
        b.push_back(static_cast<uint8_t>(count));
    else
        b = {static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
    for (int k = 0; k < n; ++k) {
        ID(b, 1 + static_cast<uint32_t>(k % 3));
        // The second ID is 0xFFFFFFFF for even k and 1 for odd k; the EX code adds a text X0, X1
        // and so on.
        ID(b, k % 2 ? 1 : 0xFFFFFFFF);
        if (ucCode == CPT_TROUBLE_CODE_EX)
            Text(b, "X" + std::to_string(k), !(bCut && k == n - 1));
    }
    return b;
}

Bytes Select(unsigned char ucCode, unsigned count, int n, const Bytes &bitmap)
{
    Bytes b;
    // The short code's two-byte field keeps only the low byte of count, and the EX code's
    // four-byte field holds count in its last two bytes. The bitmap follows the IDs as given, at
    // any length.
    if (ucCode == CPT_STREAM_SELECT)
        b = {0, static_cast<uint8_t>(count)};
    else
        b = {0, 0, static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
    for (int k = 0; k < n; ++k)
        ID(b, 1 + static_cast<uint32_t>(k % 3));
    b.insert(b.end(), bitmap.begin(), bitmap.end());
    return b;
}

// An actuation test page: button count and nButtons IDs, item count and
// nItems items of an ID and the value (the last text without its zero when
// bCut), then titleBytes bytes of a title ID.
Bytes ActuationPage(unsigned buttons, int nButtons, unsigned items, int nItems, const std::string &value, bool bCut = false,
           size_t titleBytes = 0)
{
    // Both counts are single bytes, written independently of nButtons and nItems.
    Bytes b = {static_cast<uint8_t>(buttons)};
    for (int k = 0; k < nButtons; ++k)
        ID(b, 1 + static_cast<uint32_t>(k % 3));
    b.push_back(static_cast<uint8_t>(items));
    for (int k = 0; k < nItems; ++k) {
        ID(b, 1 + static_cast<uint32_t>(k % 3));
        Text(b, value, !(bCut && k == nItems - 1));
    }
    // The title ID 0,0,0,2 is appended in part: a titleBytes below 4 leaves it cut, 0 leaves it
    // out, and anything above 4 still gives four bytes.
    const Bytes title = {0, 0, 0, 2};
    b.insert(b.end(), title.begin(), title.begin() + static_cast<std::ptrdiff_t>(std::min(titleBytes, title.size())));
    return b;
}

Bytes Box(int type, const std::string &title, const std::string &message)
{
    Bytes b = {static_cast<uint8_t>(type)};
    Text(b, title);
    Text(b, message);
    return b;
}

// Each text is terminated, and the texts follow one another directly.
Bytes Texts(std::initializer_list<std::string> texts)
{
    Bytes b;
    for (const std::string &t : texts)
        Text(b, t);
    return b;
}

// Keypad digits and keys of the numeric screen ('.' and '~' for "+/-").
Bytes Keypad(const std::string &keys)
{
    Bytes b;
    for (char c : keys) {
        Bytes tap;
        // The keypad has six columns on two rows: 1 to 5 and '.' on the row at kKeypad2, and 6 to
        // 9, 0 and any other character on the row at kKeypad3, so '~' lands in its last column.
        // For example, '7' becomes TapColumn(1, 6, 280), which is x = 60.
        if (c >= '1' && c <= '5')
            tap = TapColumn(c - '1', 6, kKeypad2);
        else if (c == '.')
            tap = TapColumn(5, 6, kKeypad2);
        else if (c >= '6' && c <= '9')
            tap = TapColumn(c - '6', 6, kKeypad3);
        else if (c == '0')
            tap = TapColumn(4, 6, kKeypad3);
        else
            tap = TapColumn(5, 6, kKeypad3);
        b.insert(b.end(), tap.begin(), tap.end());
    }
    return b;
}

Bytes Steps(std::initializer_list<Bytes> steps)
{
    Bytes input;
    for (const Bytes &s : steps)
        input.insert(input.end(), s.begin(), s.end());
    return input;
}

struct Case {
    std::string name;
    Bytes input;
};

std::vector<Case> Cases()
{
    // The four data stream codes, each run through the same per-code cases below.
    const unsigned char ds[] = {CPT_DATA_STREAM, CPT_AUDI_DATA_STREAM, CPT_DATA_STREAM_EX, CPT_VW_DATA_STREAM};
    // Each item of a page with value "1" takes a four-byte ID and two text bytes; the two
    // subtracted bytes are the page's count field, so most items fill what the channel leaves
    // after the header.
    const int most = static_cast<int>((SHOW_CHANNEL_SIZE - PACKET_HEADER_SIZE - 2) / 6);  // items of 6 bytes
    // The first page announces 2000 items but holds most, and full-channel packets replace it
    // while it is paged, switched in mode and printed. In the second case, 113 bytes of 0xFF mark
    // 904 bits, enough for all 900 selectable items given.
    std::vector<Case> cases = {
        {"a page of 2000 items, as many as a packet holds",
         Steps({Req(CPT_DATA_STREAM_EX, Page(CPT_DATA_STREAM_EX, 2000, most, 1, "1")), kRedraw,
                Req(CPT_DATA_STREAM_EX, Page(CPT_DATA_STREAM_EX, 2000, most, 1, "2")), kPageDown, kMode, kRedraw,
                kMode, kRedraw, kPageDown, kMode, kRedraw, kPrint,
                Req(CPT_DATA_STREAM_EX, Page(CPT_DATA_STREAM_EX, 2000, most, 1, "3"))})},
        {"2000 trouble codes and selectable items announced",
         Steps({Req(CPT_TROUBLE_CODE_EX, Codes(CPT_TROUBLE_CODE_EX, 2000, 300)), kPageDown, kRedraw, kPrint,
                Req(CPT_STREAM_SELECT_EX, Select(CPT_STREAM_SELECT_EX, 2000, 900, Bytes(113, 0xFF))), kPageDown,
                Row(40), kRedraw, kSaveOrOk, kSaveOrOk, kBack})},
        {"bounds that are not numbers",
         Steps({Req(CPT_DATA_STREAM_EX, Page(CPT_DATA_STREAM_EX, 3, 3, 1, "7")), kRedraw,
                Req(CPT_DATA_STREAM_EX, Page(CPT_DATA_STREAM_EX, 3, 3, 1, "OK")), kRedraw,
                Req(CPT_VW_DATA_STREAM, Page(CPT_VW_DATA_STREAM, 3, 3, 1, "-1e999")), kRedraw})},
        {"a stream selection answered once",
         Steps({Req(CPT_STREAM_SELECT, Select(CPT_STREAM_SELECT, 9, 9, {0xFF, 0xFF})), kRedraw, kSaveOrOk,
                kSaveOrOk, kBack, Row(30), kSaveOrOk})},
        {"group paging, back and an unbuilt request",
         Steps({Req(CPT_VW_DATA_STREAM, Page(CPT_VW_DATA_STREAM, 30, 30, 1, "5")), kRedraw, kPageUp, kPageDown,
                Req(CPT_VW_DATA_STREAM, Page(CPT_VW_DATA_STREAM, 30, 30, 1, "6")), kBack, kPageUp,
                Req(CPT_VW_DATA_STREAM, Page(CPT_VW_DATA_STREAM, 30, 30, 1, "7")),
                Req(CPT_FILE_DIALOG, {1, 'T', 0, 'M', 0, 0, '/', 0}), kBack, kPageDown, kRedraw,
                Req(CPT_MENU, {0xFF, 0xFF, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1}), Row(30), Row(30), kBack})},
    };
    // The same menu request as in the group paging case, reused between the actuation pages below.
    const Bytes kMenu = Req(CPT_MENU, {0xFF, 0xFF, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1});
    const unsigned char at = CPT_ACTIVE_TEST;
    // Pages of eight buttons with taps on both rows and on the arrows between them; later pages of
    // two buttons, with a data stream page and a menu in between, change the screen under the
    // taps.
    cases.push_back({"actuation test: presses go with the next page, on both button rows",
                     Steps({Req(at, ActuationPage(8, 8, 3, 3, "1", false, 4)), kRedraw, Bar2(60), Bar2(100), kRedraw,
                            Bar2(150), Req(at, ActuationPage(8, 8, 3, 3, "2")), kRedraw, kRightArrow, kRedraw, kRightArrow,
                            kRightArrow, kRightArrow, kRightArrow, kRedraw, Bar2(200), kLeftArrow,
                            Req(at, ActuationPage(8, 8, 3, 3, "3")), kSaveOrOk, kSaveOrOk, kPageDown,
                            Req(at, ActuationPage(8, 8, 30, 30, "4")), kPageDown, kRedraw, Bar2(120),
                            Req(CPT_DATA_STREAM_EX, Page(CPT_DATA_STREAM_EX, 0, 0, 1, "")), Bar2(120),
                            Req(at, ActuationPage(8, 8, 3, 3, "5")), Bar2(30), kMenu, Row(30), Req(at, ActuationPage(2, 2, 1, 1, "6")),
                            kRedraw, Bar2(30), Bar2(14), Bar2(225), Req(at, ActuationPage(2, 2, 1, 1, "7"))})});
    // Pages whose counts outrun their bytes: an empty payload, 255 buttons announced with two
    // present, 200 items with three present, cut value texts, and title IDs of 2, 3 and 4 bytes.
    cases.push_back({"actuation test pages that do not hold what they announce",
                     Steps({Req(at, {}), kRedraw, Bar2(120), kSaveOrOk, Req(at, ActuationPage(0, 0, 0, 0, "")), kMenu,
                            Req(at, ActuationPage(255, 2, 0, 0, "")), kRedraw, Bar2(120), kRightArrow,
                            Req(at, ActuationPage(1, 1, 200, 3, "5")), kSaveOrOk, kMenu, Req(at, ActuationPage(1, 1, 2, 2, "5", true)),
                            kRedraw, kSaveOrOk, Req(at, ActuationPage(1, 1, 2, 2, "5", true, 3)), kMenu,
                            Req(at, ActuationPage(0, 0, 0, 0, "", false, 2)), kRedraw, Bar2(120),
                            Req(at, ActuationPage(0, 0, 0, 0, "", false, 4)), kMenu, Req(at, ActuationPage(255, 255, 0, 0, "")),
                            kRedraw, kRightArrow, kRightArrow, Bar2(200), kSaveOrOk,
                            Req(at, ActuationPage(255, 255, 3, 3, "9", false, 4)), kRedraw, Bar2(200),
                            Req(at, ActuationPage(255, 255, 3, 3, "9", true)), kRedraw})});
    // For each data stream code: an empty page after a full one, unterminated values, a count of
    // 65535 with one item, and no payload at all.
    for (unsigned char code : ds) {
        const std::string c = std::to_string(code);
        // The last page announces 0 items but holds two.
        cases.push_back({"item count 0, code " + c,
                         Steps({Req(code, Page(code, 1, 1, 1, "4")), Req(code, Page(code, 0, 0, 1, "")), kBack,
                                kPageDown, kRedraw, Req(code, Page(code, 0, 2, 1, "9"))})});
        cases.push_back({"text without its terminator, code " + c,
                         Steps({Req(code, Page(code, 2, 2, 1, "12.5", true)), kRedraw, kMode, kRedraw,
                                Req(code, Page(code, 1, 1, 1, "12.5", true)), kRedraw})});
        cases.push_back({"count beyond the payload, code " + c,
                         Steps({Req(code, Page(code, 65535, 1, 1, "3")), kRedraw,
                                Req(code, Page(code, 65535, 1, 1, "4")), kMode, kRedraw})});
        cases.push_back({"no payload, code " + c, Steps({Req(code, {}), kRedraw, kBack})});
    }
    // Trouble codes in both forms: none at all, and 200 announced with three present, the last EX
    // text cut.
    for (unsigned char code : {CPT_TROUBLE_CODE, CPT_TROUBLE_CODE_EX}) {
        const std::string c = std::to_string(code);
        cases.push_back({"trouble codes, code " + c,
                         Steps({Req(code, Codes(code, 0, 0)), kRedraw, kBack, Req(code, Codes(code, 200, 3, true)),
                                kRedraw, kPrint, Row(30), kBack, kBack, Req(code, {}), kRedraw})});
    }
    // Message boxes: every type, tapped on every column of its bar; long ones
    // paged; odd ones.
    std::string longMessage;
    // The message grows to at least 3000 characters; after every seventh word come a backslash and
    // an n as two plain characters, not a newline.
    for (int i = 0; longMessage.size() < 3000; ++i)
        longMessage += "w" + std::to_string(i) + (i % 7 == 6 ? "\\n" : " ");
    // Types 0 to 7 and 255, each after a menu request, tapped at each column of a four-column and
    // a two-column bar at kBoxBar, then at a single-column middle, then Enter.
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 255}) {
        const std::string t = std::to_string(type);
        for (int column = 0; column < 4; ++column)
            cases.push_back({"box type " + t + ", column " + std::to_string(column),
                             Steps({Req(CPT_MENU, {0xFF, 0xFF, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1}),
                                    Req(CPT_MESSAGE_BOX, Box(type, "T", "Go on?")), kRedraw,
                                    TapColumn(column, 4, kBoxBar), TapColumn(column, 2, kBoxBar), kRedraw,
                                    TapColumn(0, 1, kBoxBar), kEnterKey, Row(30), kBack})});
        // The long box is tapped on columns 2, 1, 3 and 0 of four, with redraws in between.
        cases.push_back({"box type " + t + ", 3000 characters",
                         Steps({Req(CPT_MESSAGE_BOX, Box(type, "", longMessage)), kRedraw, TapColumn(2, 4, kBoxBar),
                                kRedraw, TapColumn(2, 4, kBoxBar), TapColumn(1, 4, kBoxBar), kRedraw,
                                TapColumn(3, 4, kBoxBar), TapColumn(0, 4, kBoxBar)})});
        // A print process box of each type arrives right after a diagnostic box of type 3, and its
        // bar is then tapped.
        cases.push_back({"print process box type " + t,
                         Steps({Req(CPT_MESSAGE_BOX, Box(3, "Q", "Sure?")),
                                PrintReq(CPT_MESSAGE_BOX, 1, Box(type, "PRINT", "NO PAPER!")), kRedraw,
                                TapColumn(1, 4, kBoxBar), TapColumn(1, 2, kBoxBar), kRedraw,
                                TapColumn(0, 2, kBoxBar), TapColumn(1, 2, kBoxBar)})});
    }
    // Boxes with no payload, with a type only, with a title lacking its zero, and with a message
    // lacking its zero, plus no-button boxes that are empty or hold one unterminated byte.
    cases.push_back({"odd boxes",
                     Steps({Req(CPT_MESSAGE_BOX, {}), kRedraw, Req(CPT_MESSAGE_BOX, {2}), kRedraw,
                            Req(CPT_MESSAGE_BOX, {3, 'T', 'I'}), kRedraw, Req(CPT_MESSAGE_BOX, {1, 'T', 0, 'M'}),
                            kRedraw, Req(CPT_NO_BUTTON_BOX, {}), kRedraw, Req(CPT_NO_BUTTON_BOX, {'T'}), kRedraw,
                            TapAt(120, 270), TapColumn(1, 2, kBoxBar)})});
    // Twenty one-character lines joined by real newlines.
    std::string twentyLines = "x";
    for (int i = 1; i < 20; ++i)
        twentyLines += "\nx";
    // Print process requests with IDs 2, 0, 3 and 4: a no-button box that is tapped, a type-only
    // box, an empty one, and then a twenty-line box still tapped as the input ends.
    cases.push_back({"print process: a message, its own answer, a long box standing at the end",
                     Steps({PrintReq(CPT_NO_BUTTON_BOX, 2, Texts({"PRINT", "Printing"})), kRedraw,
                            TapColumn(0, 1, kBoxBar), PrintReq(CPT_MESSAGE_BOX, 0, {4}),
                            PrintReq(CPT_MESSAGE_BOX, 3, {}), kRedraw,
                            PrintReq(CPT_MESSAGE_BOX, 4, Box(2, "", twentyLines)),
                            kRedraw, TapColumn(2, 4, kBoxBar)})});
    // Input screens: typed past their limits, answered by buttons and keys.
    cases.push_back({"integer screen",
                     Steps({Req(CPT_INPUT_INTEGER, Texts({"T", "P"})), kRedraw,
                            Keypad("1234567890"), kRedraw, TapColumn(0, 2, kNumberBar1), kEnterKey,
                            Req(CPT_INPUT_INTEGER, {}), TapColumn(0, 2, kNumberBar1), kEnterKey, kBackSpaceKey,
                            Keypad("99999"), TapColumn(1, 2, kNumberBar1), kRedraw, kEnterKey, kEnterKey})});
    // The decimals byte follows the three texts; each value from 0 to 255 is tried with a default
    // of -12.345678 and typed digits, signs and a second point.
    for (int decimals : {0, 2, 5, 9, 255}) {
        Bytes payload = Texts({"T", "P", "-12.345678"});
        payload.push_back(static_cast<uint8_t>(decimals));
        cases.push_back({"numeric screen, " + std::to_string(decimals) + " decimals",
                         Steps({Req(CPT_INPUT_NUMERIC, payload), kRedraw, Keypad("9.87654~~~.1"), kRedraw,
                                TapColumn(2, 3, kNumberBar1), Keypad("."), TapColumn(0, 3, kNumberBar1),
                                TapColumn(1, 3, kNumberBar1), kEscapeKey})});
    }
    // A numeric request with no payload, one with a 40-digit default, and one whose default is
    // 1e9.
    cases.push_back({"numeric screen, odd packets",
                     Steps({Req(CPT_INPUT_NUMERIC, {}), Keypad("~"), kEnterKey, Keypad("5"), kRedraw,
                            TapColumn(0, 3, kNumberBar1),
                            Req(CPT_INPUT_NUMERIC, Texts({"T", "P", std::string(40, '9')})),
                            kRedraw, Keypad("~."), kEnterKey, Req(CPT_INPUT_NUMERIC, Texts({"T", "P", "1e9"})),
                            kEscapeKey})});
    // For both text input codes: 40 'a's typed past the limit, then control and high characters,
    // then answers by buttons and keys, and again after an empty request.
    for (unsigned char code : {CPT_INPUT_STRING, CPT_INPUT_STRING_EX}) {
        const std::string c = std::to_string(code);
        cases.push_back({"text screen, code " + c,
                         Steps({Req(code, Texts({"T", "P", ""})), kRedraw, Chars(std::string(40, 'a')),
                                Chars("\x01\x7F\xB0\x08\x0A"), kRedraw, kBackSpaceKey,
                                TapColumn(2, 3, kBoxBar), kRedraw, TapColumn(0, 3, kBoxBar), kEscapeKey, kEnterKey,
                                Req(code, {}), kEscapeKey, kBackSpaceKey, kEnterKey})});
        // Characters and Enter are sent while the print process box is on display, both before and
        // after it is tapped.
        cases.push_back({"text screen under a box, code " + c,
                         Steps({Req(code, Texts({"T", "P", ""})), Chars("ab"),
                                PrintReq(CPT_MESSAGE_BOX, 5, Box(1, "PRINT", "NOT ONLINE")), Chars("cd"),
                                kEnterKey, kRedraw, TapColumn(0, 1, kBoxBar), kEnterKey})});
    }
    for (unsigned char code : {CPT_STREAM_SELECT, CPT_STREAM_SELECT_EX}) {
        const std::string c = std::to_string(code);
        // Stream selections with no items, with 200 announced but three present and no bitmap,
        // with three bitmap bytes for three items, and with no payload; OK is tried on each.
        cases.push_back({"stream selection, code " + c,
                         Steps({Req(code, Select(code, 0, 0, {})), kRedraw, kSaveOrOk, kBack,
                                Req(code, Select(code, 200, 3, {})), Row(30), kSaveOrOk,
                                Req(code, Select(code, 3, 3, {0xFF, 0xFF, 0xFF})), kSaveOrOk, Req(code, {}),
                                kRedraw, kSaveOrOk, kBack})});
    }
    return cases;
}

TEST(ShowPacketFuzzTarget, MalformedRequests)
{
    for (const Case &c : Cases()) {
        // SCOPED_TRACE names the case in any failure of the check below.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LLVMFuzzerTestOneInput(c.input.data(), c.input.size()), 0);
    }
}

// Arbitrary bytes: every prefix of a run of steps, cut anywhere.
TEST(ShowPacketFuzzTarget, CutInputs)
{
    // One run of steps over data stream, trouble code and actuation pages.
    const Bytes input = Steps({Req(CPT_VW_DATA_STREAM, Page(CPT_VW_DATA_STREAM, 4, 4, 1, "5.5")), kMode, kRedraw,
                               Req(CPT_TROUBLE_CODE_EX, Codes(CPT_TROUBLE_CODE_EX, 3, 3)), kBack,
                               Req(CPT_ACTIVE_TEST, ActuationPage(6, 6, 2, 2, "1", false, 4)), kRedraw, Bar2(60),
                               kRightArrow, Req(CPT_ACTIVE_TEST, ActuationPage(6, 6, 2, 2, "2", false, 4))});
    // Every length from 0 to the whole run, so steps and packets are cut at every byte.
    for (size_t n = 0; n <= input.size(); ++n)
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), n), 0) << n;
}

}  // namespace
