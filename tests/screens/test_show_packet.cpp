// Reading text IDs and texts inside request packets: for each code, indices
// inside, at and beyond the packet's counts, truncated payloads and texts
// without their terminating zero.  Every packet lies in a buffer of exactly
// its length, so that a read past it is caught by the address sanitizer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/Show.h"
#include "show_test_support.h"

using namespace showtest;

namespace {

// Where returns these instead of an offset; both are negative, so no payload offset can equal
// them.
constexpr int NUL = -1;  // null expected
constexpr int END = -2;  // the end of the payload expected

// Offset of a result inside the payload, or NUL / END.
int Where(const Bytes &packet, const void *p)
{
    // Null is checked first, then a pointer equal to PayloadEnd reports END, so a walk that
    // stopped at the end reads END whatever the payload's length.
    if (p == nullptr)
        return NUL;
    const unsigned char *u = static_cast<const unsigned char *>(p);
    if (u == PayloadEnd(packet.data()))
        return END;
    // Any other result counts from the first payload byte, which lies PACKET_PAYLOAD bytes into
    // the packet.
    return static_cast<int>(u - (packet.data() + PACKET_PAYLOAD));
}

struct Case {
    const char *name;
    unsigned char code;
    Bytes payload;
    std::vector<std::pair<int, int>> ids;    // index, expected
    std::vector<std::pair<int, int>> texts;  // index, expected
};

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The four bytes PutID writes for id.
Bytes ID(uint32_t id)
{
    Bytes b;
    PutID(b, id);
    return b;
}

// The text is followed by a zero byte, as the offsets below show: T("ab") takes three bytes.
Bytes T(const std::string &text)
{
    Bytes b;
    PutText(b, text);
    return b;
}

// Copies only the characters, with no terminator, to build unterminated texts.
Bytes Raw(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

// Cut payloads give END for some codes and null for others: "audi data stream cut" reaches END at
// item 2, while "trouble codes cut" gives null for ID 2 even though ID(3) lies at offset 16,
// because that item's text is missing.
std::vector<Case> Cases()
{
    // Offsets count from the payload start. In "data stream" the count is at 0, ID(1) at 1, "ab"
    // with its zero at 5 to 7, ID(2) at 8 and the empty text at 12, and index 2 lies past the
    // count of 2. In "actuation test" the button IDs sit at 1 and 5, the item count at 9, the item
    // IDs at 10 and 17 and their texts at 14 and 21; ID indices run over buttons and then items,
    // and text indices over items only.
    return {
        {"menu", CPT_MENU, MenuPayload(0xFF, 0xFF, 0xFFFFFFFF, {0x101, 0x102}),
         {{0, 3}, {1, 7}, {2, 11}, {3, NUL}, {-1, NUL}, {200, NUL}},
         {{0, NUL}}},
        {"menu count beyond its IDs", CPT_MENU, Concat({{0, 0, 5}, ID(1), ID(2), {0xAA, 0xBB}}),
         {{0, 3}, {1, 7}, {2, NUL}, {4, NUL}, {5, NUL}},
         {}},
        {"menu without its count", CPT_MENU, {0, 0}, {{0, NUL}}, {}},
        {"short trouble codes", CPT_TROUBLE_CODE, Concat({{2}, ID(1), ID(2), ID(3), ID(4)}),
         {{0, 1}, {1, 5}, {3, 13}, {4, NUL}},
         {{0, NUL}}},
        {"short trouble codes cut", CPT_TROUBLE_CODE, Concat({{2}, ID(1), ID(2), ID(3)}),
         {{2, 9}, {3, NUL}},
         {}},
        {"short stream selection", CPT_STREAM_SELECT, Concat({{0, 2}, ID(1), ID(2), {0x80}}),
         {{0, 2}, {1, 6}, {2, NUL}},
         {{0, NUL}}},
        {"data stream", CPT_DATA_STREAM, Concat({{2}, ID(1), T("ab"), ID(2), T("")}),
         {{0, 1}, {1, 8}, {2, NUL}},
         {{0, 5}, {1, 12}, {2, NUL}}},
        {"audi data stream cut", CPT_AUDI_DATA_STREAM, Concat({{3}, ID(1), T("ab"), ID(2), T("")}),
         {{1, 8}, {2, END}},
         {{1, 12}, {2, END}}},
        {"data stream text unterminated", CPT_DATA_STREAM, Concat({{3}, ID(1), Raw("ab")}),
         {{0, 1}, {1, END}, {2, END}},
         {{0, END}, {1, END}}},
        {"data stream ID cut", CPT_DATA_STREAM, Concat({{1}, {0, 0}}), {{0, END}}, {{0, END}}},
        {"no-button box", CPT_NO_BUTTON_BOX, Concat({T("T"), T("M")}),
         {{0, NUL}},
         {{0, 0}, {1, 2}, {2, NUL}}},
        {"no-button box message unterminated", CPT_NO_BUTTON_BOX, Concat({T("T"), Raw("M")}),
         {},
         {{0, 0}, {1, END}}},
        {"no-button box empty", CPT_NO_BUTTON_BOX, {}, {}, {{0, END}, {1, END}}},
        {"message box", CPT_MESSAGE_BOX, Concat({{2}, T("T"), T("M")}), {{0, NUL}}, {{0, 1}, {1, 3}, {2, NUL}}},
        {"message box type only", CPT_MESSAGE_BOX, {2}, {}, {{0, END}, {1, END}}},
        {"integer input", CPT_INPUT_INTEGER, Concat({T("T"), T("P")}), {}, {{1, 2}, {2, NUL}}},
        {"text input", CPT_INPUT_STRING, Concat({T("Ti"), T("P")}), {}, {{0, 0}, {1, 3}, {2, NUL}}},
        {"text input with cancel", CPT_INPUT_STRING_EX, Concat({T("T"), T("P"), T("")}), {}, {{2, 4}, {3, NUL}}},
        {"numeric input", CPT_INPUT_NUMERIC, Concat({T("T"), T("P"), T("1.50"), {2}}),
         {},
         {{2, 4}, {3, 9}, {4, NUL}}},
        {"numeric input without decimals", CPT_INPUT_NUMERIC, Concat({T("T"), T("P"), T("1")}), {}, {{3, END}}},
        {"actuation test", CPT_ACTIVE_TEST, Concat({{2}, ID(0xB0), ID(0xB1), {2}, ID(1), T("v1"), ID(2), T(""), ID(0x77)}),
         {{0, 1}, {1, 5}, {2, 10}, {3, 17}, {4, NUL}},
         {{0, 14}, {1, 21}, {2, NUL}}},
        {"actuation test items cut", CPT_ACTIVE_TEST, Concat({{1}, ID(0xB0), {3}, ID(1), T("v1")}),
         {{1, 6}, {2, END}, {3, END}, {4, NUL}},
         {{0, 10}, {1, NUL}, {2, NUL}}},
        {"actuation test buttons cut", CPT_ACTIVE_TEST, Concat({{3}, ID(0xB0)}),
         {{0, 1}, {1, NUL}, {3, NUL}},
         {{0, NUL}}},
        {"trouble codes", CPT_TROUBLE_CODE_EX, Concat({{0, 2}, ID(1), ID(2), T("P0100"), ID(3), ID(4), T("")}),
         {{0, 2}, {1, 6}, {2, 16}, {3, 20}, {4, NUL}},
         {{0, 10}, {1, 24}, {2, NUL}}},
        {"trouble codes cut", CPT_TROUBLE_CODE_EX, Concat({{0, 3}, ID(1), ID(2), T("P0100"), ID(3)}),
         {{1, 6}, {2, NUL}, {4, NUL}, {5, NUL}, {6, NUL}},
         {{0, 10}, {1, NUL}, {2, NUL}}},
        {"trouble codes without count", CPT_TROUBLE_CODE_EX, {1}, {{0, NUL}}, {{0, NUL}}},
        {"stream selection", CPT_STREAM_SELECT_EX, Concat({{0, 0, 0, 2}, ID(1), ID(2), {0xC0}}),
         {{0, 4}, {1, 8}, {2, NUL}},
         {{0, NUL}}},
        {"stream selection cut", CPT_STREAM_SELECT_EX, Concat({{0, 0, 0, 3}, ID(1), {0, 0}}),
         {{0, 4}, {1, NUL}, {2, NUL}},
         {}},
        {"data stream 16", CPT_DATA_STREAM_EX, Concat({{0, 2}, ID(1), T("1.5"), ID(2), T("x")}),
         {{0, 2}, {1, 10}, {2, NUL}},
         {{0, 6}, {1, 14}, {2, NUL}}},
        {"data stream 16 cut", CPT_DATA_STREAM_EX, Concat({{0, 2}, ID(1), Raw("1.5")}),
         {{0, 2}, {1, END}},
         {{0, END}, {1, END}}},
        {"vw data stream", CPT_VW_DATA_STREAM, Concat({{0, 1}, ID(1), ID(2), T("3")}),
         {{0, 2}, {1, 6}, {2, NUL}},
         {{0, 10}, {1, NUL}}},
        {"vw data stream cut", CPT_VW_DATA_STREAM, Concat({{0, 2}, ID(1), ID(2), T("3"), ID(5)}),
         {{1, 6}, {2, NUL}, {3, NUL}},
         {{0, 10}, {1, NUL}}},
        {"exit", CPT_EXIT, {1, 2, 3, 4}, {{0, NUL}}, {{0, NUL}}},
        {"picture", CPT_PICTURE, ID(5), {{0, NUL}}, {{0, NUL}}},
        {"unused 12", 12, ID(5), {{0, NUL}}, {{0, NUL}}},
        {"file dialog", CPT_FILE_DIALOG, Concat({{1}, T("a"), T("b"), T("c"), T("/")}), {{0, NUL}}, {{0, NUL}}},
    };
}

// Packet frames each payload in a buffer of its exact length, and every listed index is checked
// for IDs and for texts separately.
TEST(ShowPacket, IDsAndTextsByCode)
{
    for (const Case &c : Cases()) {
        const Bytes packet = Packet(c.code, c.payload);
        for (const auto &[index, expected] : c.ids)
            EXPECT_EQ(Where(packet, IDAddress(packet.data(), index)), expected)
                << c.name << ": ID " << index;
        for (const auto &[index, expected] : c.texts)
            EXPECT_EQ(Where(packet, TextAddress(packet.data(), index)), expected)
                << c.name << ": text " << index;
    }
}

// Whatever the counts claim, any ID handed out must have four bytes before PayloadEnd, and any
// text must have a zero before it.
TEST(ShowPacket, TextsHandedOutAreTerminatedInsideThePayload)
{
    for (const Case &c : Cases()) {
        const Bytes packet = Packet(c.code, c.payload);
        const unsigned char *pEnd = PayloadEnd(packet.data());
        // Indices 0 to 7 are tried for every case, which runs past each case's counts.
        for (int i = 0; i < 8; ++i) {
            const unsigned char *pID = PacketID(packet.data(), i);
            if (pID != nullptr) {
                EXPECT_LE(pID + 4, pEnd) << c.name << ": ID " << i;
            }
            const char *pText = PacketText(packet.data(), i);
            // Text index 3 of a numeric input is the single byte after its three texts, the
            // decimals byte, not a zero-terminated text, so it is skipped.
            if (pText == nullptr || (c.code == CPT_INPUT_NUMERIC && i == 3))
                continue;
            const unsigned char *u = reinterpret_cast<const unsigned char *>(pText);
            // memchr looks only at the bytes from the text to the payload's end, so a text that
            // ends past it fails here, and a read beyond it is caught by the sanitizer.
            EXPECT_NE(memchr(u, 0, static_cast<size_t>(pEnd - u)), nullptr) << c.name << ": text " << i;
        }
    }
}

TEST(ShowPacket, MalformedFramesGiveNothing)
{
    // A length field below the header: nothing is read at all.
    for (unsigned length : {0u, 1u, 3u}) {
        // The first two bytes are the length, big-endian; 0, 1 and 3 all lie below the four-byte
        // header.
        Bytes packet = {static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length), 0, CPT_MENU};
        EXPECT_EQ(IDAddress(packet.data(), 0), nullptr) << length;
        EXPECT_EQ(TextAddress(packet.data(), 0), nullptr) << length;
        EXPECT_EQ(PayloadEnd(packet.data()), nullptr) << length;
    }
    // A null packet gives null too.
    EXPECT_EQ(IDAddress(nullptr, 0), nullptr);
    EXPECT_EQ(TextAddress(nullptr, 0), nullptr);
    // A packet of length 4 has no payload to read from.
    for (unsigned char code : {CPT_MENU, CPT_DATA_STREAM, CPT_NO_BUTTON_BOX, CPT_ACTIVE_TEST, CPT_TROUBLE_CODE_EX,
                               CPT_DATA_STREAM_EX, CPT_VW_DATA_STREAM, CPT_STREAM_SELECT_EX}) {
        // Packet with an empty payload gives a length of 4, the header alone.
        Bytes packet = Packet(code, {});
        EXPECT_EQ(PacketID(packet.data(), 0), nullptr) << int(code);
        EXPECT_EQ(PacketText(packet.data(), 0), nullptr) << int(code);
    }
}

// Large counts with few bytes behind them: every walk ends at the payload's
// end, however far the index.
TEST(ShowPacket, CountsLargerThanThePayloadStopAtItsEnd)
{
    // A count of 0xFFFF with one item: ID 0 is at offset 2, and every later ID or text index, up
    // to 65534, stops at END.
    const Bytes stream = Packet(CPT_DATA_STREAM_EX, Concat({{0xFF, 0xFF}, ID(1), T("a")}));
    EXPECT_EQ(Where(stream, IDAddress(stream.data(), 0)), 2);
    EXPECT_EQ(Where(stream, IDAddress(stream.data(), 1)), END);
    EXPECT_EQ(Where(stream, IDAddress(stream.data(), 65534)), END);
    EXPECT_EQ(Where(stream, TextAddress(stream.data(), 65534)), END);
    // For trouble codes the same overrun gives null instead: 131069 is the last ID index that
    // 65535 items of two IDs each allow, and text 40000 is also within the count.
    const Bytes codes = Packet(CPT_TROUBLE_CODE_EX, Concat({{0xFF, 0xFF}, ID(1), ID(2), T("")}));
    EXPECT_EQ(Where(codes, IDAddress(codes.data(), 131069)), NUL);
    EXPECT_EQ(Where(codes, TextAddress(codes.data(), 40000)), NUL);
    // A menu that counts 255 IDs but has only one behind the count gives null at index 254.
    const Bytes menu = Packet(CPT_MENU, Concat({{0, 0, 255}, ID(1)}));
    EXPECT_EQ(Where(menu, IDAddress(menu.data(), 254)), NUL);
}

}  // namespace
