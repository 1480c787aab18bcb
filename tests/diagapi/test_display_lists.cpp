// List screens of the display interface (menus, trouble codes, data streams,
// stream selection, actuation tests), checked byte by byte in the show
// channel with the test process playing the shell.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/DisplayLayout.h"
#include "diagapi/ShowInterface.h"
#include "diagapi/ShowInterfacePacket.h"
#include "shell/CommunicationPacketFormat.h"
#include "tests/diagapi/client_peer.h"
#include "tests/support/fake_clock.h"

namespace {

using namespace diagpeer;

// The fixture adds nothing of its own. Each test hands Converse a name, a client lambda that makes
// the display calls and returns their results joined by spaces, the exchanges the show side
// expects (packet code, payload the client must send, answer played back), and the expected joined
// string.
class DisplayLists : public ClientPeer {};

// ---------------------------------------------------------------- menu
TEST_F(DisplayLists, MenuRequestsAndAnswers)
{
    // One menu conversation: payload holds the bytes the client must send after the code, answer
    // holds the bytes played back, and expected is the space-joined list the lambda returns.
    struct Case {
        const char *name;
        std::function<std::string()> client;
        Bytes payload;
        Bytes answer;
        std::string expected;
    } cases[] = {
        {"title and two items, item 1 chosen on page 9",
         [] {
             // The payload opens with the selection and first line passed to
             // ShowMenuGetSelectedItem (2 and 1). The count that follows is 3 because the title
             // counts as an entry. The answer 1, 9 becomes the returned item 1 and first = 9.
             unsigned short first = 0;
             int init = InitMenuID(0x01020304);
             int a = AddMenuTextID(0xA0B0C0D0);
             int b = AddMenuTextID(5);
             int item = ShowMenuGetSelectedItem(2, 1, &first);
             return Join({init, a, b, item, first});
         },
         Payload().U8(2).U8(1).U8(3).ID(0x01020304).ID(0xA0B0C0D0).ID(5), Payload().U8(1).U8(9),
         "0 0 0 1 9"},
        {"back",
         [] {
             unsigned short first = 77;
             InitMenuID(DISPLAY_NO_ID);
             AddMenuTextID(7);
             int item = ShowMenuGetSelectedItem(0, 0, &first);
             return Join({item, first});
         },
         Payload().U8(0).U8(0).U8(2).ID(0xFFFFFFFF).ID(7), Payload().U8(0xFF).U8(0), "-1 0"},
        {"only the low 8 bits of selection and first line; no first-line pointer",
         [] {
             InitMenuID(1);
             return Join({ShowMenuGetSelectedItem(0x1FF, -1, nullptr)});
         },
         Payload().U8(0xFF).U8(0xFF).U8(1).ID(1), Payload().U8(0).U8(3), "0"},
        {"an answer without the first line leaves the caller's value alone",
         [] {
             // The answer has only its item byte, so first keeps 55 and the item comes back as 4.
             unsigned short first = 55;
             InitMenuID(1);
             int item = ShowMenuGetSelectedItem(0, 0, &first);
             return Join({item, first});
         },
         Payload().U8(0).U8(0).U8(1).ID(1), Payload().U8(4), "4 55"},
    };
    // Every case is a single CPT_MENU exchange.
    for (const Case &c : cases)
        Converse(c.name, c.client, {{CPT_MENU, c.payload, c.answer}}, c.expected);
}

// The menu count is one byte, so 254 items plus the title fill it at 255.
TEST_F(DisplayLists, MenuTakes254ItemsBesidesItsTitle)
{
    Payload expected;
    // Selection and first line are 0, the count is 255, and the title ID comes before the items.
    expected.U8(0).U8(0).U8(255).ID(0xEEEEEEEE);
    for (unsigned i = 0; i < 254; ++i)
        expected.ID(0x100 + i);
    Converse(
        "full menu",
        [] {
            // Counts refused adds among the first 254; the expected 0 shows all of them fit.
            int refused = 0;
            if (InitMenuID(0xEEEEEEEE) != 0)
                return std::string("init failed");
            for (unsigned i = 0; i < 254; ++i)
                if (AddMenuTextID(0x100 + i) != 0)
                    ++refused;
            // The 255th item is refused with -2, and a second try gets -2 again, so a refusal
            // leaves the menu as it was.
            int over = AddMenuTextID(0xBAD);
            int again = AddMenuTextID(0xBAD);
            int item = ShowMenuGetSelectedItem(0, 0, nullptr);
            return Join({refused, over, again, item});
        },
        {{CPT_MENU, expected, Payload().U8(253).U8(250)}}, "0 -2 -2 253");
}

// ---------------------------------------------------------------- trouble codes
// Hook: "DTC <id in hex>" for IDs below 0x100, 60 characters (more than it
// is told) for 0x100, 48 characters without a terminator for 0x101 and
// nothing for others.
void TroubleCodeText(unsigned int uiID, char *szText, int iSize)
{
    // For 0x100 strcpy ignores iSize and writes 60 characters; for 0x101 memset fills all iSize
    // bytes with no terminator. The expected payloads show both cut to 48 characters by the
    // display side.
    if (uiID < 0x100)
        snprintf(szText, static_cast<size_t>(iSize), "DTC %x", uiID);
    else if (uiID == 0x100)
        strcpy(szText, std::string(60, 'L').c_str());
    else if (uiID == 0x101)
        memset(szText, 'M', static_cast<size_t>(iSize));
}

TEST_F(DisplayLists, TroubleCodeEntries)
{
    // No answer field: every trouble code case is answered with 0xFF.
    struct Case {
        const char *name;
        std::function<std::string()> client;
        Bytes payload;
        std::string expected;
    } cases[] = {
        {"entries with their hook texts and no status",
         [] {
             // Each entry goes out as its ID, its status ID (DISPLAY_NO_ID as 0xFFFFFFFF) and the
             // hook's text, after a 16-bit count. ShowTroubleCode still returns 0 for the 0xFF
             // answer.
             SetTroubleCodeCallBackFunction(TroubleCodeText);
             int init = InitTroubleCode();
             int a = AddTroubleCode(0x12, DISPLAY_NO_ID);
             int b = AddTroubleCode(0xAB, 0x0A0B0C0D);
             return Join({init, a, b, ShowTroubleCode()});
         },
         Payload().U16(2).ID(0x12).ID(0xFFFFFFFF).Text("DTC 12").ID(0xAB).ID(0x0A0B0C0D).Text("DTC ab"),
         "0 0 0 0"},
        {"no hook: empty texts",
         [] {
             // Without a hook set in this conversation, the entry still goes out, with an empty
             // text.
             InitTroubleCode();
             AddTroubleCode(1, 2);
             return Join({ShowTroubleCode()});
         },
         Payload().U16(1).ID(1).ID(2).Text(""), "0"},
        {"a pair already in the list adds nothing, found past other entries' texts",
         [] {
             // Duplicates are judged by the ID and status pair. Repeating (3,4) or (1,2) returns 0
             // yet adds nothing, while (1,5) is a new entry, so the count is 3. The search must
             // step over each stored entry's text to reach the next pair.
             SetTroubleCodeCallBackFunction(TroubleCodeText);
             InitTroubleCode();
             AddTroubleCode(1, 2);
             AddTroubleCode(3, 4);
             int again = AddTroubleCode(3, 4);
             int first = AddTroubleCode(1, 2);
             int otherStatus = AddTroubleCode(1, 5);
             return Join({again, first, otherStatus, ShowTroubleCode()});
         },
         Payload().U16(3).ID(1).ID(2).Text("DTC 1").ID(3).ID(4).Text("DTC 3").ID(1).ID(5).Text("DTC 1"),
         "0 0 0 0"},
        {"hook texts are cut to 48 characters",
         [] {
             // Both long hook outputs arrive as exactly 48 characters, whether the hook wrote more
             // than it was told or left no terminator.
             SetTroubleCodeCallBackFunction(TroubleCodeText);
             InitTroubleCode();
             AddTroubleCode(0x100, 1);
             AddTroubleCode(0x101, 1);
             return Join({ShowTroubleCode()});
         },
         Payload().U16(2).ID(0x100).ID(1).Text(std::string(48, 'L')).ID(0x101).ID(1).Text(std::string(48, 'M')),
         "0"},
    };
    // Every case is a single CPT_TROUBLE_CODE_EX exchange answered with 0xFF.
    for (const Case &c : cases)
        Converse(c.name, c.client, {{CPT_TROUBLE_CODE_EX, c.payload, Payload().U8(0xFF)}}, c.expected);
}

TEST_F(DisplayLists, TroubleCodeListStopsAt4096Bytes)
{
    // Entries without texts are 9 bytes: 6 + 454 x 9 = 4092; the next one
    // would make 4101.
    Payload expected;
    // An entry without text is 4 + 4 ID bytes plus the one byte of an empty text, giving the 9
    // bytes used above.
    expected.U16(454);
    for (unsigned i = 0; i < 454; ++i)
        expected.ID(i).ID(0xFFFFFFFF).Text("");
    Converse(
        "full list",
        [] {
            InitTroubleCode();
            int added = 0;
            // The loop ends at the first refused add; the 1000 guard keeps it finite if none is
            // refused.
            while (AddTroubleCode(static_cast<unsigned>(added), DISPLAY_NO_ID) == 0 && added < 1000)
                ++added;
            // Read before showing, this gives the built packet size: 4092, not 4096, because a
            // 455th entry would pass the limit.
            int length = DiagPacketLength();
            return Join({added, length, ShowTroubleCode()});
        },
        {{CPT_TROUBLE_CODE_EX, expected, Payload().U8(0xFF)}}, "454 4092 0");
}

// ---------------------------------------------------------------- data streams
TEST_F(DisplayLists, DataStreamPages)
{
    // Carries the packet code as well, since the unit-bearing pages go out under
    // CPT_VW_DATA_STREAM.
    struct Case {
        const char *name;
        std::function<std::string()> client;
        unsigned char code;
        Bytes payload;
        Bytes answer;
        std::string expected;
    } cases[] = {
        {"items with names and values; nothing done",
         [] {
             // A null value is sent as an empty text. ShowDataStream returns 0 for the answer 0.
             int init = InitDataStream();
             int a = AddDataStreamItem(0x0A0B0C0D, "12.5");
             int b = AddDataStreamItem(2, nullptr);
             return Join({init, a, b, ShowDataStream()});
         },
         CPT_DATA_STREAM_EX, Payload().U16(2).ID(0x0A0B0C0D).Text("12.5").ID(2).Text(""), Payload().U8(0),
         "0 0 0 0"},
        {"back leaves the data stream",
         [] {
             // For ShowDataStream, the answer 0xFF becomes 1.
             InitDataStream();
             AddDataStreamItem(1, "on");
             return Join({ShowDataStream()});
         },
         CPT_DATA_STREAM_EX, Payload().U16(1).ID(1).Text("on"), Payload().U8(0xFF), "1"},
        {"an empty page",
         [] {
             // A page with no items is still sent, with count 0.
             InitDataStream();
             return Join({ShowDataStream()});
         },
         CPT_DATA_STREAM_EX, Payload().U16(0), Payload().U8(0xFF), "1"},
        {"units; next group",
         [] {
             // Each unit item carries its ID, a unit ID (DISPLAY_NO_ID as 0xFFFFFFFF) and its
             // value. ShowVwDataStream returns the answered byte as is, here 2.
             int init = InitVwDataStream();
             int a = AddVwDataStreamItem(1, 0x20000002, "-3.75");
             int b = AddVwDataStreamItem(3, DISPLAY_NO_ID, nullptr);
             return Join({init, a, b, ShowVwDataStream()});
         },
         CPT_VW_DATA_STREAM, Payload().U16(2).ID(1).ID(0x20000002).Text("-3.75").ID(3).ID(0xFFFFFFFF).Text(""),
         Payload().U8(2), "0 0 0 2"},
        {"units; back",
         [] {
             // Unlike ShowDataStream, the 0xFF answer comes back unchanged as 255.
             InitVwDataStream();
             AddVwDataStreamItem(1, 2, "x");
             return Join({ShowVwDataStream()});
         },
         CPT_VW_DATA_STREAM, Payload().U16(1).ID(1).ID(2).Text("x"), Payload().U8(0xFF), "255"},
    };
    for (const Case &c : cases)
        Converse(c.name, c.client, {{c.code, c.payload, c.answer}}, c.expected);
}

TEST_F(DisplayLists, DataStreamItemsStopAt4096Bytes)
{
    // Items of a 4-byte ID and a 995-character value are 1000 bytes: 6 +
    // 4 x 1000 = 4006, and a fifth does not fit; a small one still does.
    std::string value(995, 'v');
    // The expected count is 5: the four large items and the small one.
    Payload expected;
    expected.U16(5);
    for (int i = 0; i < 4; ++i)
        expected.ID(i).Text(value);
    // 85 characters plus terminator plus the 4-byte ID make 90 bytes; 4006 + 90 fills the packet
    // to exactly 4096.
    expected.ID(9).Text(std::string(85, 'w'));
    Converse(
        "full page",
        [value] {
            InitDataStream();
            int results[4];
            for (int i = 0; i < 4; ++i)
                results[i] = AddDataStreamItem(static_cast<unsigned>(i), value.c_str());
            // The fifth large item would not fit and gets -1. The page is left as it was, so the
            // next smaller item can still go in.
            int over = AddDataStreamItem(8, value.c_str());
            int fits = AddDataStreamItem(9, std::string(85, 'w').c_str());
            // At 4096 even an empty item (5 bytes) is refused, and DiagPacketLength reports 4096.
            int full = AddDataStreamItem(10, "");
            return Join({results[0], results[3], over, fits, full, DiagPacketLength(), ShowDataStream()});
        },
        {{CPT_DATA_STREAM_EX, expected, Payload().U8(0)}}, "0 0 -1 0 -1 4096 0");
}

TEST_F(DisplayLists, AudiPagesGoOutAsCode13)
{
    // A page built with InitDataStream and AddDataStreamItem goes out with an
    // 8-bit count at offset 0 and its items from offset 1.  Item i of a
    // page of n items has the ID 0xA0000000 + i and the value text "v<i>"
    // with i in three digits (9 bytes an item).
    auto value = [](unsigned i) {
        // i % 1000 keeps the number to three digits, so every value text is 5 bytes with its
        // terminator and every item 9 bytes.
        char text[16];
        snprintf(text, sizeof text, "v%03u", i % 1000);
        return std::string(text);
    };
    // Returns how many of the calls failed, so 0 means the whole page was built.
    auto build = [value](unsigned n) {
        int failed = InitDataStream() != 0;
        for (unsigned i = 0; i < n; ++i)
            failed += AddDataStreamItem(0xA0000000u + i, value(i).c_str()) != 0;
        return failed;
    };
    // Builds the converted payload: an 8-bit count, then each item's ID and value text, with no
    // 16-bit count.
    auto items = [value](unsigned n) {
        Payload payload;
        payload.U8(static_cast<unsigned char>(n));
        for (unsigned i = 0; i < n; ++i)
            payload.ID(0xA0000000u + i).Text(value(i));
        return payload;
    };
    struct Case {
        const char *name;
        unsigned n;
        Bytes answer;
        std::string expected;
    } cases[] = {
        {"no items: the show side answers back", 0, Payload().U8(0xFF), "0 255"},
        {"one item; next group", 1, Payload().U8(2), "0 2"},
        {"255 items; previous group", 255, Payload().U8(1), "0 1"},
    };
    // The show side's answer byte comes back unchanged, 0xFF included as 255.
    for (const Case &c : cases)
        Converse(
            c.name, [&build, n = c.n] { return Join({build(n), ShowAudiDataStream()}); },
            {{CPT_AUDI_DATA_STREAM, items(c.n), c.answer}}, c.expected);

    // 256 items do not fit the 8-bit count: nothing is sent and the page
    // stays as it was built (6 + 256 x 9 bytes, code 18).
    Converse(
        "256 items are refused",
        [&build] {
            // build reports 0 failures, so all 256 items entered the page. Only the conversion
            // refuses, and no exchange is expected.
            int failed = build(256);
            int shown = ShowAudiDataStream();
            return Join({failed, shown, DiagPacketLength(), DiagPacketAddress()[PACKET_CODE]});
        },
        {}, "0 -1 " + std::to_string(6 + 256 * 9) + " 18");

    // Only a data stream page under construction is converted: not a page
    // that has been sent already, nor another kind of list.
    Converse(
        "not a data stream page",
        [] {
            // The first call converts and sends the page. The second finds the page already sent
            // and returns -1. The unit-bearing page is another kind of list, so it also gets -1
            // and nothing more is sent.
            InitDataStream();
            AddDataStreamItem(7, "1.5");
            int first = ShowAudiDataStream();
            int again = ShowAudiDataStream();
            InitVwDataStream();
            AddVwDataStreamItem(1, 2, "x");
            return Join({first, again, ShowAudiDataStream()});
        },
        {{CPT_AUDI_DATA_STREAM, Payload().U8(1).ID(7).Text("1.5"), Payload().U8(0)}}, "0 -1 -1");
}

TEST_F(DisplayLists, LivePagesAreThrottled)
{
    // Data stream pages (400 ms): a second page 100 ms after an exchange is
    // not sent, nor one exactly 400 ms after it; one 401 ms after it is.
    // Each kind of page has its own clock.  The client's time is a fake
    // clock that moves only where the client moves it.
    Converse(
        "data stream",
        [] {
            // Installs the fake clock as the time source the throttle reads.
            g_pfDiagNowMs = fakeclock::NowMs;
            InitDataStream();
            AddDataStreamItem(1, "a");
            // Sent; the 0xFF answer returns 1.
            int first = ShowDataStream();
            fakeclock::Advance(100);
            InitDataStream();
            AddDataStreamItem(1, "b");
            // 100 ms after the first exchange: not sent, and the call returns 0.
            int soon = ShowDataStream();
            InitVwDataStream();
            AddVwDataStreamItem(1, 2, "vw");
            // The unit-bearing page keeps its own clock, so it is sent now, and its answer 1 comes
            // back as 1.
            int otherKind = ShowVwDataStream();
            fakeclock::Advance(300);
            InitDataStream();
            AddDataStreamItem(1, "b2");
            // Exactly 400 ms after the first exchange: still held back with 0.
            int atInterval = ShowDataStream();
            fakeclock::Advance(1);
            InitDataStream();
            AddDataStreamItem(1, "c");
            // At 401 ms it is sent and answered 0. That makes three exchanges in all, matching the
            // three entries below.
            int later = ShowDataStream();
            return Join({first, soon, otherKind, atInterval, later});
        },
        {{CPT_DATA_STREAM_EX, Payload().U16(1).ID(1).Text("a"), Payload().U8(0xFF)},
         {CPT_VW_DATA_STREAM, Payload().U16(1).ID(1).ID(2).Text("vw"), Payload().U8(1)},
         {CPT_DATA_STREAM_EX, Payload().U16(1).ID(1).Text("c"), Payload().U8(0)}},
        "1 0 1 0 0");
    // Actuation test pages: 300 ms; a page not sent answers -1 and keeps no
    // title.
    Converse(
        "actuation test",
        [] {
            g_pfDiagNowMs = fakeclock::NowMs;
            // With no buttons and no items, the page is the two zero counts; its 0xFF answer comes
            // back as 255.
            InitActiveTest(0);
            int first = ShowActiveTestItem();
            fakeclock::Advance(100);
            InitActiveTest(0);
            // 100 ms after the first exchange, the titled show is refused with -1.
            int soon = ShowActiveTestItemUseTitleID(0x77);
            // 6 is the length of a bare page with its two counts, which shows the refused call did
            // not append 0x77.
            int length = DiagPacketLength();
            fakeclock::Advance(200);
            // At exactly 300 ms, the call is still refused.
            int atInterval = ShowActiveTestItemUseTitleID(0x77);
            fakeclock::Advance(1);
            // At 301 ms the page built at 100 ms is sent with only the 0x78 title, so a refused
            // show leaves the page open for another try.
            int later = ShowActiveTestItemUseTitleID(0x78);
            return Join({first, soon, length, atInterval, later});
        },
        {{CPT_ACTIVE_TEST, Payload().U8(0).U8(0), Payload().U8(0xFF)},
         {CPT_ACTIVE_TEST, Payload().U8(0).U8(0).ID(0x78), Payload().U8(0xFF)}},
        "255 -1 6 -1 255");
}

// ---------------------------------------------------------------- stream selection
TEST_F(DisplayLists, StreamSelection)
{
    // One stream selection conversation, sent and answered as CPT_STREAM_SELECT_EX.
    struct Case {
        const char *name;
        std::function<std::string()> client;
        Bytes payload;
        Bytes answer;
        std::string expected;
    } cases[] = {
        {"ten items, two preselected; the user chooses two others",
         [] {
             // The payload is the 16-bit first visible item, the 16-bit count, the IDs and then
             // the preselection bitmap. Ten items need two bitmap bytes.
             InitStreamSelectedBox();
             for (unsigned i = 0; i < 10; ++i)
                 AddStreamSelectBox(0x10 + i);
             int first = 3;
             unsigned char bitmap[2] = {0x80, 0x40};
             // The answer holds a new first item 5, a bitmap length 2 and the bytes 0x30, 0x00.
             // They are written to first and the bitmap, giving "0 5 48 0".
             int result = ShowStreamSelect(&first, bitmap);
             return Join({result, first, bitmap[0], bitmap[1]});
         },
         Payload().U16(3).U16(10).ID(0x10).ID(0x11).ID(0x12).ID(0x13).ID(0x14).ID(0x15).ID(0x16).ID(0x17).ID(0x18)
             .ID(0x19).U8(0x80).U8(0x40),
         Payload().U16(5).U16(2).U8(0x30).U8(0x00), "0 5 48 0"},
        {"back clears the bitmap",
         [] {
             // An answered bitmap of all zero bits counts as back: the call returns 1 and the
             // caller's 0x80 becomes 0.
             InitStreamSelectedBox();
             AddStreamSelectBox(1);
             int first = 0;
             unsigned char bitmap[1] = {0x80};
             int result = ShowStreamSelect(&first, bitmap);
             return Join({result, bitmap[0]});
         },
         Payload().U16(0).U16(1).ID(1).U8(0x80), Payload().U16(0).U16(1).U8(0), "1 0"},
        {"the first visible item beyond the count becomes the count",
         [] {
             // The first visible item 12 exceeds the two items and goes out as 2. The answer's
             // 0x40 is copied into the bitmap.
             InitStreamSelectedBox();
             AddStreamSelectBox(1);
             AddStreamSelectBox(2);
             unsigned char bitmap[1] = {0};
             return Join({ShowStreamSelectBox(12, bitmap), bitmap[0]});
         },
         Payload().U16(2).U16(2).ID(1).ID(2).U8(0), Payload().U16(0).U16(1).U8(0x40), "0 64"},
        {"eight items take one bitmap byte; a null bitmap sends none selected",
         [] {
             // Exactly eight items use one bitmap byte. With a null bitmap that byte is sent as 0,
             // and the answered first item 1 is still stored.
             InitStreamSelectedBox();
             for (unsigned i = 0; i < 8; ++i)
                 AddStreamSelectBox(i);
             int first = 8;
             int result = ShowStreamSelect(&first, nullptr);
             return Join({result, first});
         },
         Payload().U16(8).U16(8).ID(0).ID(1).ID(2).ID(3).ID(4).ID(5).ID(6).ID(7).U8(0),
         Payload().U16(1).U16(1).U8(0x01), "0 1"},
        {"an answer without the bitmap is refused and changes nothing",
         [] {
             // The answer stops after its first item, so the call returns -1 and leaves both first
             // and the bitmap untouched.
             InitStreamSelectedBox();
             AddStreamSelectBox(1);
             int first = 0;
             unsigned char bitmap[1] = {0x80};
             int result = ShowStreamSelect(&first, bitmap);
             return Join({result, first, bitmap[0]});
         },
         Payload().U16(0).U16(1).ID(1).U8(0x80), Payload().U16(4), "-1 0 128"},
    };
    // Every case is a single CPT_STREAM_SELECT_EX exchange.
    for (const Case &c : cases)
        Converse(c.name, c.client, {{CPT_STREAM_SELECT_EX, c.payload, c.answer}}, c.expected);
}

TEST_F(DisplayLists, StreamSelectionLeavesRoomForItsBitmap)
{
    // 991 items: 8 + 991 x 4 = 3972 bytes of IDs and 124 bitmap bytes make
    // 4096.  A 992nd item would need 4100.
    Converse(
        "full selection",
        [] {
            InitStreamSelectedBox();
            int added = 0;
            // Adds IDs 0, 1, 2, … until the first refusal, with 2000 as a guard.
            while (AddStreamSelectBox(static_cast<unsigned>(added)) == 0 && added < 2000)
                ++added;
            // The packet is full, so a further add is refused with -1.
            int over = AddStreamSelectBox(0);
            // 124 bytes cover 991 items (ceil(991/8)); all set sends every item preselected.
            std::vector<unsigned char> bitmap(124, 0xFF);
            int first = 0;
            // The answer's 124 bytes overwrite the whole bitmap: byte 0 becomes 1 and byte 123
            // becomes 0.
            int result = ShowStreamSelect(&first, bitmap.data());
            return Join({added, over, result, bitmap[0], bitmap[123]});
        },
        {{CPT_STREAM_SELECT_EX,
          [] {
              // The expected request: first item 0, count 991, IDs 0 to 990, then the 124
              // preselection bytes.
              Payload p;
              p.U16(0).U16(991);
              for (unsigned i = 0; i < 991; ++i)
                  p.ID(i);
              for (int i = 0; i < 124; ++i)
                  p.U8(0xFF);
              return Bytes(p);
          }(),
          [] {
              // The played-back answer: first item 0, bitmap length 124, then 0x01 and 123 zero
              // bytes.
              Payload p;
              p.U16(0).U16(124);
              for (int i = 0; i < 124; ++i)
                  p.U8(i == 0 ? 0x01 : 0);
              return Bytes(p);
          }()}},
        "991 -1 0 1 0");
}

// ---------------------------------------------------------------- actuation test
TEST_F(DisplayLists, ActuationTestPages)
{
    // One actuation test conversation, sent and answered as CPT_ACTIVE_TEST.
    struct Case {
        const char *name;
        std::function<std::string()> client;
        Bytes payload;
        Bytes answer;
        std::string expected;
    } cases[] = {
        {"two buttons, two items, nothing pressed",
         [] {
             // InitActiveTest takes the button count followed by that many button IDs. The page is
             // the button count, the button IDs, the item count, then each item's ID and text,
             // with a null value sent empty. The 0xFF answer comes back as 255.
             int init = InitActiveTest(2, 0xA1u, 0xA2u);
             int a = AddActiveTestItem(0x10, "1.5");
             int b = AddActiveTestItem(0x11, nullptr);
             return Join({init, a, b, ShowActiveTestItem()});
         },
         Payload().U8(2).ID(0xA1).ID(0xA2).U8(2).ID(0x10).Text("1.5").ID(0x11).Text(""), Payload().U8(0xFF),
         "0 0 0 255"},
        {"buttons added one by one; button 1 pressed",
         [] {
             // Buttons can be added after an InitActiveTest(0). Once an item is on the page, a
             // further button is refused with -12. The answer 1 comes back as the pressed button.
             InitActiveTest(0);
             int a = ActiveTestAddButton(7);
             int b = ActiveTestAddButton(8);
             int item = AddActiveTestItem(1, "x");
             int late = ActiveTestAddButton(9);
             return Join({a, b, item, late, ShowActiveTestItem()});
         },
         Payload().U8(2).ID(7).ID(8).U8(1).ID(1).Text("x"), Payload().U8(1), "0 0 0 -12 1"},
        {"a title after the items",
         [] {
             // ShowActiveTestItemUseTitleID appends the title ID after the items.
             InitActiveTest(1, 5u);
             AddActiveTestItem(1, "on");
             return Join({ShowActiveTestItemUseTitleID(0x99AABBCC)});
         },
         Payload().U8(1).ID(5).U8(1).ID(1).Text("on").ID(0x99AABBCC), Payload().U8(0), "0"},
        {"a title on a page without items",
         [] {
             // Without items the title follows the two zero counts directly.
             InitActiveTest(0);
             return Join({ShowActiveTestItemUseTitleID(3)});
         },
         Payload().U8(0).U8(0).ID(3), Payload().U8(0xFF), "255"},
        {"bad button counts begin no page",
         [] {
             // A count of -1 gives -50 and 256 gives -2. Since no page was begun, the add gets -1,
             // and only the later InitActiveTest(0) page is sent.
             int negative = InitActiveTest(-1);
             int tooMany = InitActiveTest(256);
             int add = AddActiveTestItem(1, "");
             InitActiveTest(0);
             return Join({negative, tooMany, add, ShowActiveTestItem()});
         },
         Payload().U8(0).U8(0), Payload().U8(0xFF), "-50 -2 -1 255"},
    };
    for (const Case &c : cases)
        Converse(c.name, c.client, {{CPT_ACTIVE_TEST, c.payload, c.answer}}, c.expected);
}

TEST_F(DisplayLists, ActuationTestCountsAreLimited)
{
    // 255 buttons fill the one-byte button count; the item count after them stays 0.
    Payload buttons;
    buttons.U8(255);
    for (unsigned i = 0; i < 255; ++i)
        buttons.ID(i);
    buttons.U8(0);
    Converse(
        "255 buttons",
        [] {
            InitActiveTest(0);
            int refused = 0;
            for (unsigned i = 0; i < 255; ++i)
                if (ActiveTestAddButton(i) != 0)
                    ++refused;
            // With 255 buttons, another button, an item and a title are all refused with -2. The
            // page still goes out and its answer 254 comes back.
            int button = ActiveTestAddButton(999);
            int item = AddActiveTestItem(1, "x");
            int title = ShowActiveTestItemUseTitleID(1);
            return Join({refused, button, item, title, ShowActiveTestItem()});
        },
        {{CPT_ACTIVE_TEST, buttons, Payload().U8(254)}}, "0 -2 -2 -2 254");

    // The item count is one byte: the 256th item is refused rather than
    // wrapping the count to 0.
    Payload items;
    // No buttons, then 255 items with empty texts.
    items.U8(0).U8(255);
    for (unsigned i = 0; i < 255; ++i)
        items.ID(i).Text("");
    Converse(
        "255 items",
        [] {
            InitActiveTest(0);
            int refused = 0;
            for (unsigned i = 0; i < 255; ++i)
                if (AddActiveTestItem(i, "") != 0)
                    ++refused;
            // The 256th item gets -2 and the count stays at 255.
            int over = AddActiveTestItem(999, "");
            return Join({refused, over, ShowActiveTestItem()});
        },
        {{CPT_ACTIVE_TEST, items, Payload().U8(0xFF)}}, "0 -2 255");
}

// ---------------------------------------------------------------- misuse
TEST_F(DisplayLists, AddAndShowCallsNeedTheirInitialisingCall)
{
    // After an answer the channel holds no request to continue: every add
    // and show call refuses and nothing is sent.
    Converse(
        "after a menu answer",
        [] {
            // The menu is shown and answered, so no request is left under construction.
            InitMenuID(1);
            ShowMenuGetSelectedItem(0, 0, nullptr);
            // Each of the fifteen add and show calls returns -1, and no exchange follows the menu.
            return Join({AddMenuTextID(2), ShowMenuGetSelectedItem(0, 0, nullptr), AddTroubleCode(1, 2),
                         ShowTroubleCode(), AddDataStreamItem(1, "x"), ShowDataStream(),
                         AddVwDataStreamItem(1, 2, "x"), ShowVwDataStream(), AddStreamSelectBox(1),
                         ShowStreamSelectBox(0, nullptr), ActiveTestAddButton(1), AddActiveTestItem(1, "x"),
                         ShowActiveTestItem(), ShowActiveTestItemUseTitleID(1), ShowAudiDataStream()});
        },
        {{CPT_MENU, Payload().U8(0).U8(0).U8(1).ID(1), Payload().U8(0).U8(0)}},
        "-1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1");
    // An add call of another list does not grow this one.
    Converse(
        "mixed lists",
        [] {
            // Only the data stream page is open, so the menu and trouble code adds get -1 and the
            // page goes out with its one item.
            InitDataStream();
            int wrong = AddMenuTextID(5);
            int wrongTrouble = AddTroubleCode(1, 2);
            int right = AddDataStreamItem(5, "");
            return Join({wrong, wrongTrouble, right, ShowDataStream()});
        },
        {{CPT_DATA_STREAM_EX, Payload().U16(1).ID(5).Text(""), Payload().U8(0)}}, "-1 -1 0 0");
}

// Runs without the fixture, so there is no Converse and no show side. Every initialising, add and
// show call returns -1.
TEST(DisplayListsOutside, CallsBeforeEnteringDoNothing)
{
    unsigned char bitmap[1] = {0x80};
    int first = 0;
    EXPECT_EQ(InitMenuID(1), -1);
    EXPECT_EQ(AddMenuTextID(1), -1);
    EXPECT_EQ(ShowMenuGetSelectedItem(0, 0, nullptr), -1);
    EXPECT_EQ(InitTroubleCode(), -1);
    EXPECT_EQ(AddTroubleCode(1, 2), -1);
    EXPECT_EQ(InitDataStream(), -1);
    EXPECT_EQ(AddDataStreamItem(1, "x"), -1);
    EXPECT_EQ(ShowDataStream(), -1);
    EXPECT_EQ(ShowAudiDataStream(), -1);
    EXPECT_EQ(InitStreamSelectedBox(), -1);
    EXPECT_EQ(ShowStreamSelect(&first, bitmap), -1);
    // The refused ShowStreamSelect leaves the caller's bitmap as it was.
    EXPECT_EQ(bitmap[0], 0x80);
    EXPECT_EQ(InitActiveTest(1, 2u), -1);
    EXPECT_EQ(ShowActiveTestItem(), -1);
}

}  // namespace
