// Byte layout of the display requests in the show channel and of their
// answers, shared by the display interface (which builds the requests and
// reads the answers) and the show window (which reads the requests and
// writes the answers).  Command codes and the packet frame are in
// shell/CommunicationPacketFormat.h.
//
// Offsets are payload offsets: payload offset 0 is byte 4 of the packet
// (PACKET_PAYLOAD).  Numbers are big-endian unless said otherwise.  An ID is
// a 4-byte text ID; a text is zero-terminated (a missing text is one zero
// byte).  An item bitmap has one bit per item: item i in byte i / 8 under the
// mask 0x80 >> (i % 8), DisplayBitmapBytes(count) bytes.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t DISPLAY_ID_SIZE = 4;
// Requests never grow past this many bytes (header included).
constexpr size_t DISPLAY_PACKET_MAX = 4096;
// Bytes of the item bitmap of count items.
constexpr size_t DisplayBitmapBytes(size_t count)
{
    return (count + 7) / 8;
}
// The answer byte "back" (menu, trouble codes, data streams) and "no button"
// (actuation test); a selected item or first visible line of 0xFF in a menu
// request means "none" / "default".
constexpr unsigned char DISPLAY_BACK = 0xFF;
constexpr unsigned char DISPLAY_NONE = 0xFF;
// A title or status ID with this value: the standard title ("SELECT MENU") /
// no status.
constexpr uint32_t DISPLAY_NO_ID = 0xFFFFFFFFu;

// ---------------------------------------------------------------- 1 CPT_MENU
// Request: selected item (8 bits), first visible item (8 bits), count of the
// IDs that follow (8 bits, title included), title ID, one ID per item.
// Answer: chosen item (0-based, title not counted) or DISPLAY_BACK; first
// visible item (low 8 bits).
constexpr size_t MENU_SELECTED_ITEM = 0;
constexpr size_t MENU_FIRST_VISIBLE = 1;
constexpr size_t MENU_ID_COUNT = 2;
constexpr size_t MENU_TITLE_ID = 3;
constexpr size_t MENU_MAX_IDS = 255;  // the title and at most 254 items
constexpr size_t MENU_ANSWER_ITEM = 0;
constexpr size_t MENU_ANSWER_FIRST_VISIBLE = 1;
constexpr size_t MENU_ANSWER_SIZE = 2;

// ---------------------------------------------------------------- 14 CPT_TROUBLE_CODE_EX
// Request: Count16 of entries; entries of a trouble code ID, a status ID
// (DISPLAY_NO_ID: no status) and a code text.  Answer: DISPLAY_BACK.
// (Code 2 is the short form: Count8 at 0, entries of two IDs from 1, no texts.)
constexpr size_t TROUBLE_CODE_COUNT = 0;
constexpr size_t TROUBLE_CODE_ENTRIES = 2;
constexpr size_t TROUBLE_CODE_TEXT_MAX = 48;  // characters of a code text

// ---------------------------------------------------------------- 18 / 19 / 13 data streams
// 18 CPT_DATA_STREAM_EX: Count16 of items; items of a name ID and a value text.
// 19 CPT_VW_DATA_STREAM: Count16 of items; items of a name ID, a unit ID and a
//    value text.
// 13 CPT_AUDI_DATA_STREAM (and 4 CPT_DATA_STREAM): Count8 of items; items of
//    an ID and a value text from offset 1.
// Answer (one byte): DATA_STREAM_NONE, DATA_STREAM_PREVIOUS_GROUP,
// DATA_STREAM_NEXT_GROUP (13 and 19 only) or DISPLAY_BACK.
constexpr size_t DATA_STREAM_COUNT = 0;
constexpr size_t DATA_STREAM_ITEMS = 2;
constexpr size_t DATA_STREAM_SHORT_COUNT = 0;  // codes 4 and 13
constexpr size_t DATA_STREAM_SHORT_ITEMS = 1;
constexpr unsigned DATA_STREAM_MAX_ITEMS = 65535;
constexpr unsigned char DATA_STREAM_NONE = 0;
constexpr unsigned char DATA_STREAM_PREVIOUS_GROUP = 1;
constexpr unsigned char DATA_STREAM_NEXT_GROUP = 2;

// ---------------------------------------------------------------- 17 CPT_STREAM_SELECT_EX
// Request: first visible item (16 bits), Count16 of IDs, one ID per item,
// then the item bitmap of the items selected beforehand.
// Answer: first visible item (16 bits), a 16-bit length field (not read by
// the display interface), the item bitmap (all clear: back).
// (Code 3 is the short form: 8-bit first visible item, Count8, IDs from 2,
// the bitmap; its answer: first visible item (8 bits), bitmap length B, B
// bitmap bytes.)
constexpr size_t STREAM_SELECT_FIRST_VISIBLE = 0;
constexpr size_t STREAM_SELECT_COUNT = 2;
constexpr size_t STREAM_SELECT_IDS = 4;
constexpr size_t STREAM_SELECT_ANSWER_FIRST_VISIBLE = 0;
constexpr size_t STREAM_SELECT_ANSWER_LENGTH = 2;
constexpr size_t STREAM_SELECT_ANSWER_BITMAP = 4;

// ---------------------------------------------------------------- 5 / 6 message boxes
// 5 CPT_NO_BUTTON_BOX: title text, message text; answered at once, empty.
// 6 CPT_MESSAGE_BOX: box type (8 bits), title text, message text; answer:
//   the button pressed (one byte).
constexpr size_t MESSAGE_BOX_TYPE = 0;
constexpr size_t MESSAGE_BOX_TEXTS = 1;
// Box types and the answer byte of each button (the display interface names
// them MB_TYPE_* and MB_ANSWER_* in diagapi/ShowInterface.h).  Type 5 is the
// box without buttons (code 5); a code-6 box of any other type than these
// has the one button "Invalid message box id!".
constexpr unsigned char MESSAGE_BOX_TYPE_OK = 1;           // "OK"
constexpr unsigned char MESSAGE_BOX_TYPE_OKCANCEL = 2;     // "OK", "CANCEL"
constexpr unsigned char MESSAGE_BOX_TYPE_YESNO = 3;        // "YES", "NO"
constexpr unsigned char MESSAGE_BOX_TYPE_RETRYCANCEL = 4;  // "RETRY", "CANCEL"
constexpr unsigned char MESSAGE_BOX_TYPE_NO_BUTTON = 5;
constexpr unsigned char MESSAGE_BOX_TYPE_OKPRINT = 6;      // "OK", "PRINT" (PRINT answers nothing)
constexpr unsigned char MESSAGE_BOX_ANSWER_OK = 0;
constexpr unsigned char MESSAGE_BOX_ANSWER_CANCEL = 1;
constexpr unsigned char MESSAGE_BOX_ANSWER_YES = 2;
constexpr unsigned char MESSAGE_BOX_ANSWER_NO = 3;
constexpr unsigned char MESSAGE_BOX_ANSWER_RETRY = 4;

// ---------------------------------------------------------------- 7 / 8 / 15 / 16 inputs
// 7 CPT_INPUT_INTEGER: title text, prompt text; answer: the value, unsigned
//   32 bits in the machine's own (little-endian) order.
// 8 CPT_INPUT_STRING: title text, prompt text; answer: the typed text.
// 15 CPT_INPUT_NUMERIC: title text, prompt text, initial value text, then
//   one byte: decimal places (0 to 5); answer: INPUT_ANSWER_OK or
//   INPUT_ANSWER_CANCEL, then the typed value as text.
// 16 CPT_INPUT_STRING_EX: title text, prompt text, initial text (empty);
//   answer: INPUT_ANSWER_OK or INPUT_ANSWER_CANCEL, then the typed text.
constexpr size_t INPUT_INTEGER_ANSWER_SIZE = 4;
constexpr size_t INPUT_ANSWER_FLAG = 0;
constexpr size_t INPUT_ANSWER_TEXT = 1;
constexpr unsigned char INPUT_ANSWER_OK = 0xFF;
constexpr unsigned char INPUT_ANSWER_CANCEL = 0;
constexpr int INPUT_NUMERIC_MAX_DECIMALS = 5;

// ---------------------------------------------------------------- 9 CPT_ACTIVE_TEST
// Request: Count8 n of buttons; n button IDs; Count8 m of items (at offset
// ActiveTestItemCountOffset(n)); m items of an ID and a value text; optionally
// after the last item: the title ID.
// Answer: index of the button pressed since the previous page, DISPLAY_NONE
// for none.
constexpr size_t ACTIVE_TEST_BUTTON_COUNT = 0;
constexpr size_t ACTIVE_TEST_BUTTONS = 1;
constexpr size_t ACTIVE_TEST_MAX_BUTTONS = 255;
constexpr size_t ACTIVE_TEST_MAX_ITEMS = 255;
constexpr size_t ActiveTestItemCountOffset(size_t nButtons)
{
    return 1 + DISPLAY_ID_SIZE * nButtons;
}
constexpr size_t ActiveTestItemsOffset(size_t nButtons)
{
    return 2 + DISPLAY_ID_SIZE * nButtons;
}

// ---------------------------------------------------------------- 11 CPT_PICTURE
// Request: the picture ID (4 bytes).
constexpr size_t PICTURE_ID = 0;

// ---------------------------------------------------------------- 20 CPT_FILE_DIALOG
// Request: mode flag (8 bits: 1 or 0), three texts, the caller's working
// directory as a text (at most FILE_DIALOG_DIRECTORY_MAX bytes).  Answer: the
// chosen path as a text.
constexpr size_t FILE_DIALOG_MODE = 0;
constexpr size_t FILE_DIALOG_TEXTS = 1;
constexpr size_t FILE_DIALOG_DIRECTORY_MAX = 300;
