// The show window's fuzz target (tests/fuzz/fuzz_show_packet.cpp) over a
// table of malformed requests, so that the plain suite (and a sanitizer
// build of it) runs them: huge and empty item counts, texts without their
// terminator, counts beyond the payload, bounds that are not numbers.  The
// target checks its properties itself and stops the program when one fails.
#include <gtest/gtest.h>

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
                                          CPT_MESSAGE_BOX};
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
                               Req(CPT_TROUBLE_CODE_EX, Codes(CPT_TROUBLE_CODE_EX, 3, 3)), kBack});
    for (size_t n = 0; n <= input.size(); ++n)
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), n), 0) << n;
}

}  // namespace
