// The show window's fuzz target (tests/fuzz/fuzz_show_packet.cpp) over a
// table of malformed requests, so that the plain suite (and a sanitizer
// build of it) runs them: huge and empty item counts, texts without their
// terminator, counts beyond the payload, bounds that are not numbers,
// actuation tests of no, eight and 255 buttons pressed on both rows.  The
// target checks its properties itself and stops the program when one fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/CommunicationPacketFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

typedef std::vector<uint8_t> Bytes;

// Step encoders of the target's input (see its header comment).
Bytes Req(unsigned char ucCode, const Bytes &payload)
{
    static const unsigned char codes[] = {CPT_TROUBLE_CODE,     CPT_STREAM_SELECT,  CPT_DATA_STREAM,
                                          CPT_AUDI_DATA_STREAM, CPT_TROUBLE_CODE_EX, CPT_STREAM_SELECT_EX,
                                          CPT_DATA_STREAM_EX,   CPT_VW_DATA_STREAM, CPT_MENU,
                                          CPT_MESSAGE_BOX,      CPT_ACTIVE_TEST};
    size_t index = 0;
    while (index < sizeof codes && codes[index] != ucCode)
        ++index;
    EXPECT_LT(index, sizeof codes) << int(ucCode);
    Bytes step = {0, static_cast<uint8_t>(index), static_cast<uint8_t>(payload.size() >> 8),
                  static_cast<uint8_t>(payload.size())};
    step.insert(step.end(), payload.begin(), payload.end());
    return step;
}
const Bytes kPageUp = {4, 0}, kPageDown = {4, 1}, kSaveOrOk = {4, 2}, kMode = {4, 3};
const Bytes kBack = {5, 0}, kPrint = {5, 1}, kRedraw = {7};
Bytes Row(int y)
{
    return {6, static_cast<uint8_t>(y)};
}
// A tap at x on the buttons and arrows of an actuation test.
Bytes Bar2(int x)
{
    return {5, static_cast<uint8_t>(2 + (x * 253 + 238) / 239)};
}
const Bytes kLeftArrow = Bar2(7), kRightArrow = Bar2(232);

void ID(Bytes &b, uint32_t id)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<uint8_t>(id >> shift));
}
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
    if (ucCode == CPT_DATA_STREAM || ucCode == CPT_AUDI_DATA_STREAM)
        b.push_back(static_cast<uint8_t>(count));
    else
        b = {static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
    for (int k = 0; k < n; ++k) {
        ID(b, id + static_cast<uint32_t>(k % 3));
        if (ucCode == CPT_VW_DATA_STREAM)
            ID(b, 1);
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
        ID(b, k % 2 ? 1 : 0xFFFFFFFF);
        if (ucCode == CPT_TROUBLE_CODE_EX)
            Text(b, "X" + std::to_string(k), !(bCut && k == n - 1));
    }
    return b;
}

Bytes Select(unsigned char ucCode, unsigned count, int n, const Bytes &bitmap)
{
    Bytes b;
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
    Bytes b = {static_cast<uint8_t>(buttons)};
    for (int k = 0; k < nButtons; ++k)
        ID(b, 1 + static_cast<uint32_t>(k % 3));
    b.push_back(static_cast<uint8_t>(items));
    for (int k = 0; k < nItems; ++k) {
        ID(b, 1 + static_cast<uint32_t>(k % 3));
        Text(b, value, !(bCut && k == nItems - 1));
    }
    const Bytes title = {0, 0, 0, 2};
    b.insert(b.end(), title.begin(), title.begin() + static_cast<std::ptrdiff_t>(std::min(titleBytes, title.size())));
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
    const unsigned char ds[] = {CPT_DATA_STREAM, CPT_AUDI_DATA_STREAM, CPT_DATA_STREAM_EX, CPT_VW_DATA_STREAM};
    const int most = static_cast<int>((SHOW_CHANNEL_SIZE - PACKET_HEADER_SIZE - 2) / 6);  // items of 6 bytes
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
                Req(CPT_MESSAGE_BOX, {1, 'T', 0, 'M', 0}), kBack, kPageDown, kRedraw,
                Req(CPT_MENU, {0xFF, 0xFF, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1}), Row(30), Row(30), kBack})},
    };
    const Bytes kMenu = Req(CPT_MENU, {0xFF, 0xFF, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1});
    const unsigned char at = CPT_ACTIVE_TEST;
    cases.push_back({"actuation test: presses go with the next page, on both button rows",
                     Steps({Req(at, ActuationPage(8, 8, 3, 3, "1", false, 4)), kRedraw, Bar2(60), Bar2(100), kRedraw,
                            Bar2(150), Req(at, ActuationPage(8, 8, 3, 3, "2")), kRedraw, kRightArrow, kRedraw, kRightArrow,
                            kRightArrow, kRightArrow, kRightArrow, kRedraw, Bar2(200), kLeftArrow,
                            Req(at, ActuationPage(8, 8, 3, 3, "3")), kSaveOrOk, kSaveOrOk, kPageDown,
                            Req(at, ActuationPage(8, 8, 30, 30, "4")), kPageDown, kRedraw, Bar2(120),
                            Req(CPT_DATA_STREAM_EX, Page(CPT_DATA_STREAM_EX, 0, 0, 1, "")), Bar2(120),
                            Req(at, ActuationPage(8, 8, 3, 3, "5")), Bar2(30), kMenu, Row(30), Req(at, ActuationPage(2, 2, 1, 1, "6")),
                            kRedraw, Bar2(30), Bar2(14), Bar2(225), Req(at, ActuationPage(2, 2, 1, 1, "7"))})});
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
    for (unsigned char code : ds) {
        const std::string c = std::to_string(code);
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
    for (unsigned char code : {CPT_TROUBLE_CODE, CPT_TROUBLE_CODE_EX}) {
        const std::string c = std::to_string(code);
        cases.push_back({"trouble codes, code " + c,
                         Steps({Req(code, Codes(code, 0, 0)), kRedraw, kBack, Req(code, Codes(code, 200, 3, true)),
                                kRedraw, kPrint, Row(30), kBack, kBack, Req(code, {}), kRedraw})});
    }
    for (unsigned char code : {CPT_STREAM_SELECT, CPT_STREAM_SELECT_EX}) {
        const std::string c = std::to_string(code);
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
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LLVMFuzzerTestOneInput(c.input.data(), c.input.size()), 0);
    }
}

// Arbitrary bytes: every prefix of a run of steps, cut anywhere.
TEST(ShowPacketFuzzTarget, CutInputs)
{
    const Bytes input = Steps({Req(CPT_VW_DATA_STREAM, Page(CPT_VW_DATA_STREAM, 4, 4, 1, "5.5")), kMode, kRedraw,
                               Req(CPT_TROUBLE_CODE_EX, Codes(CPT_TROUBLE_CODE_EX, 3, 3)), kBack,
                               Req(CPT_ACTIVE_TEST, ActuationPage(6, 6, 2, 2, "1", false, 4)), kRedraw, Bar2(60),
                               kRightArrow, Req(CPT_ACTIVE_TEST, ActuationPage(6, 6, 2, 2, "2", false, 4))});
    for (size_t n = 0; n <= input.size(); ++n)
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), n), 0) << n;
}

}  // namespace
