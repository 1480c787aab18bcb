// Display calls that build list screens item by item: menus, trouble codes,
// data stream pages, stream selection and actuation test pages.  Each list is
// begun by its initialising call, grown by its add calls directly in the show
// channel and sent by its show call.
#include <cstdarg>
#include <cstring>

#include "shell/DisplayLayout.h"
#include "diagapi/ShowInterface.h"
#include "diagapi/ShowInterfacePacket.h"
#include "shell/CommunicationPacketFormat.h"

namespace {

// The payload of the request in the channel (valid after a successful
// DiagPacketContinues).
unsigned char *Payload(void)
{
    return DiagPacketAddress() + PACKET_PAYLOAD;
}

// Begins a request of the code with payloadLen zero bytes.
int BeginZeroed(unsigned char ucCode, size_t payloadLen)
{
    if (CommunicationPacketFormat(ucCode) != 0)
        return -1;
    const unsigned char zeros[4] = {0, 0, 0, 0};
    return DiagPacketAppend(zeros, payloadLen);
}

// Appends one item of nIDs IDs and a text (null: empty), all of it or nothing.
int AppendItem(const unsigned int *puiIDs, size_t nIDs, const char *szText)
{
    if (szText == nullptr)
        szText = "";
    size_t itemLen = nIDs * DISPLAY_ID_SIZE + strlen(szText) + 1;
    if (static_cast<size_t>(DiagPacketLength()) + itemLen > DiagPacketLimit())
        return -1;
    for (size_t i = 0; i < nIDs; ++i)
        DiagPacketAppendID(puiIDs[i]);
    return DiagPacketAppendText(szText);
}

// Minimum length of a request with a 16-bit count in front of its items.
constexpr int COUNTED_REQUEST_MIN = static_cast<int>(PACKET_HEADER_SIZE + 2);

}  // namespace

// ---------------------------------------------------------------- menu
int InitMenuID(unsigned int uiTitleID)
{
    if (BeginZeroed(CPT_MENU, MENU_TITLE_ID) != 0)
        return -1;
    return AddMenuTextID(uiTitleID);
}

// The length of the menu under construction, or -1 when the channel holds
// no menu whose length agrees with its ID count.
static int MenuLength(void)
{
    int length = DiagPacketContinues(CPT_MENU, static_cast<int>(PACKET_PAYLOAD + MENU_TITLE_ID));
    if (length < 0)
        return -1;
    size_t count = Payload()[MENU_ID_COUNT];
    if (static_cast<size_t>(length) != PACKET_PAYLOAD + MENU_TITLE_ID + DISPLAY_ID_SIZE * count)
        return -1;
    return length;
}

int AddMenuTextID(unsigned int uiItemID)
{
    if (MenuLength() < 0)
        return -1;
    if (Payload()[MENU_ID_COUNT] >= MENU_MAX_IDS)
        return -2;
    if (DiagPacketAppendID(uiItemID) != 0)
        return -1;
    ++Payload()[MENU_ID_COUNT];
    return 0;
}

int ShowMenuGetSelectedItem(int iSelectedItem, int iFirstVisibleItem, unsigned short *pFirstVisibleItem)
{
    if (MenuLength() < 0 || Payload()[MENU_ID_COUNT] == 0)
        return -1;
    Payload()[MENU_SELECTED_ITEM] = static_cast<unsigned char>(iSelectedItem);
    Payload()[MENU_FIRST_VISIBLE] = static_cast<unsigned char>(iFirstVisibleItem);
    if (NotifyShowProcessDataReadyWaitAnswer() != 0)
        return -1;
    int item = DiagAnswerByte(MENU_ANSWER_ITEM);
    int firstVisible = DiagAnswerByte(MENU_ANSWER_FIRST_VISIBLE);
    if (firstVisible >= 0 && pFirstVisibleItem != nullptr)
        *pFirstVisibleItem = static_cast<unsigned short>(firstVisible);
    return item == DISPLAY_BACK ? -1 : item;
}

// ---------------------------------------------------------------- trouble codes
int InitTroubleCode(void)
{
    return BeginZeroed(CPT_TROUBLE_CODE_EX, 2);
}

// True when an entry of the list begins with the 8 bytes of pEntry.  Walks
// the entries (two IDs and a text each) within the payload only.
static bool SearchRepeatID(const unsigned char *pPayload, size_t payloadSize, const unsigned char *pEntry)
{
    const unsigned count = GetBigEndian16(pPayload + TROUBLE_CODE_COUNT);
    size_t offset = TROUBLE_CODE_ENTRIES;
    for (unsigned i = 0; i < count; ++i) {
        if (offset + 2 * DISPLAY_ID_SIZE > payloadSize)
            return false;
        if (memcmp(pPayload + offset, pEntry, 2 * DISPLAY_ID_SIZE) == 0)
            return true;
        offset += 2 * DISPLAY_ID_SIZE;
        const char *text = reinterpret_cast<const char *>(pPayload + offset);
        size_t len = strnlen(text, payloadSize - offset);
        if (len == payloadSize - offset)
            return false;
        offset += len + 1;
    }
    return false;
}

int AddTroubleCode(unsigned int uiTroubleCodeID, unsigned int uiStatusID)
{
    int length = DiagPacketContinues(CPT_TROUBLE_CODE_EX, COUNTED_REQUEST_MIN);
    if (length < 0)
        return -1;
    unsigned char entry[2 * DISPLAY_ID_SIZE];
    WriteIntToBuffer(uiTroubleCodeID, 4, entry);
    WriteIntToBuffer(uiStatusID, 4, entry + DISPLAY_ID_SIZE);
    if (SearchRepeatID(Payload(), static_cast<size_t>(length) - PACKET_PAYLOAD, entry))
        return 0;

    // The hook is told 48 bytes; the buffer is larger so that a hook that
    // writes a little more than it is told does not overrun it.  The text is
    // cut to 48 characters either way.
    char text[256];
    memset(text, 0, sizeof text);
    PFGETTROUBLECODESTRING hook = DiagTroubleCodeHook();
    if (hook != nullptr) {
        hook(uiTroubleCodeID, text, static_cast<int>(TROUBLE_CODE_TEXT_MAX));
        text[TROUBLE_CODE_TEXT_MAX] = 0;
        text[TROUBLE_CODE_TEXT_MAX + 1] = 0;
    }
    size_t textLen = strlen(text);
    if (static_cast<size_t>(length) + sizeof entry + textLen + 1 > DiagPacketLimit())
        return -1;
    DiagPacketAppend(entry, sizeof entry);
    DiagPacketAppendText(text);
    PutBigEndian16(Payload() + TROUBLE_CODE_COUNT, GetBigEndian16(Payload() + TROUBLE_CODE_COUNT) + 1);
    return 0;
}

int ShowTroubleCode(void)
{
    if (DiagPacketContinues(CPT_TROUBLE_CODE_EX, COUNTED_REQUEST_MIN) < 0)
        return -1;
    return NotifyShowProcessDataReadyWaitAnswer() == 0 ? 0 : -1;
}

// ---------------------------------------------------------------- data streams
// Refresh interval of the data stream pages.
constexpr int DATA_STREAM_INTERVAL_MS = 400;
static DiagThrottle s_DataStreamThrottle;
static DiagThrottle s_VwDataStreamThrottle;
static DiagThrottle s_AudiDataStreamThrottle;

// Appends an item to a page with a 16-bit item count in front.
static int AddCountedItem(unsigned char ucCode, const unsigned int *puiIDs, size_t nIDs, const char *szValue)
{
    if (DiagPacketContinues(ucCode, COUNTED_REQUEST_MIN) < 0)
        return -1;
    unsigned count = GetBigEndian16(Payload() + DATA_STREAM_COUNT);
    if (count >= DATA_STREAM_MAX_ITEMS)
        return -2;
    if (AppendItem(puiIDs, nIDs, szValue) != 0)
        return -1;
    PutBigEndian16(Payload() + DATA_STREAM_COUNT, count + 1);
    return 0;
}

// Sends a live page when its throttle lets it: the answer byte, 0 when the
// page was not sent (too soon), -1 when it could not be sent.
static int SendLivePage(DiagThrottle *pThrottle, int iIntervalMs, int iUnsent)
{
    if (!DiagThrottleDue(pThrottle, iIntervalMs))
        return iUnsent;
    if (NotifyShowProcessDataReadyWaitAnswer() != 0)
        return -1;
    DiagThrottleDone(pThrottle);
    return DiagAnswerByte(0);
}

int InitDataStream(void)
{
    return BeginZeroed(CPT_DATA_STREAM_EX, 2);
}

int AddDataStreamItem(unsigned int uiNameID, const char *szValue)
{
    return AddCountedItem(CPT_DATA_STREAM_EX, &uiNameID, 1, szValue);
}

int ShowDataStream(void)
{
    if (DiagPacketContinues(CPT_DATA_STREAM_EX, COUNTED_REQUEST_MIN) < 0)
        return -1;
    int answer = SendLivePage(&s_DataStreamThrottle, DATA_STREAM_INTERVAL_MS, 0);
    if (answer < 0)
        return -1;
    return answer != 0 ? 1 : 0;
}

int InitVwDataStream(void)
{
    return BeginZeroed(CPT_VW_DATA_STREAM, 2);
}

int AddVwDataStreamItem(unsigned int uiNameID, unsigned int uiUnitID, const char *szValue)
{
    const unsigned int ids[2] = {uiNameID, uiUnitID};
    return AddCountedItem(CPT_VW_DATA_STREAM, ids, 2, szValue);
}

int ShowVwDataStream(void)
{
    if (DiagPacketContinues(CPT_VW_DATA_STREAM, COUNTED_REQUEST_MIN) < 0)
        return -1;
    return SendLivePage(&s_VwDataStreamThrottle, DATA_STREAM_INTERVAL_MS, 0);
}

// Most items a code-13 page can count.
constexpr unsigned AUDI_DATA_STREAM_MAX_ITEMS = 255;

int ShowAudiDataStream(void)
{
    // The page is built with InitDataStream and AddDataStreamItem: a 16-bit
    // count at offset 0 and the items from offset 2.
    int length = DiagPacketContinues(CPT_DATA_STREAM_EX, COUNTED_REQUEST_MIN);
    if (length < 0)
        return -1;
    const unsigned count = GetBigEndian16(Payload() + DATA_STREAM_COUNT);
    if (count > AUDI_DATA_STREAM_MAX_ITEMS)
        return -1;
    if (!DiagThrottleDue(&s_AudiDataStreamThrottle, DATA_STREAM_INTERVAL_MS))
        return 0;
    // Code 13 counts its items in one byte and has them from offset 1: the
    // items move down by the byte that the count gives up.
    unsigned char *packet = DiagPacketAddress();
    packet[PACKET_CODE] = CPT_AUDI_DATA_STREAM;
    Payload()[DATA_STREAM_SHORT_COUNT] = static_cast<unsigned char>(count);
    memmove(Payload() + DATA_STREAM_SHORT_ITEMS, Payload() + DATA_STREAM_ITEMS,
            static_cast<size_t>(length) - (PACKET_PAYLOAD + DATA_STREAM_ITEMS));
    PutBigEndian16(packet + PACKET_LENGTH, static_cast<unsigned>(length - 1));
    return SendLivePage(&s_AudiDataStreamThrottle, DATA_STREAM_INTERVAL_MS, 0);
}

// ---------------------------------------------------------------- stream selection
int InitStreamSelectedBox(void)
{
    return BeginZeroed(CPT_STREAM_SELECT_EX, STREAM_SELECT_IDS);
}

// The length of the stream selection under construction (its IDs only, no
// bitmap yet), or -1.
static int StreamSelectLength(void)
{
    int length = DiagPacketContinues(CPT_STREAM_SELECT_EX, static_cast<int>(PACKET_PAYLOAD + STREAM_SELECT_IDS));
    if (length < 0)
        return -1;
    size_t count = GetBigEndian16(Payload() + STREAM_SELECT_COUNT);
    if (static_cast<size_t>(length) != PACKET_PAYLOAD + STREAM_SELECT_IDS + DISPLAY_ID_SIZE * count)
        return -1;
    return length;
}

int AddStreamSelectBox(unsigned int uiItemID)
{
    int length = StreamSelectLength();
    if (length < 0)
        return -1;
    unsigned count = GetBigEndian16(Payload() + STREAM_SELECT_COUNT);
    // Room for the ID and for the item bitmap that the show call appends.
    if (static_cast<size_t>(length) + DISPLAY_ID_SIZE + DisplayBitmapBytes(count + 1) > DiagPacketLimit())
        return -1;
    if (count + 1 >= 65535)
        return -2;
    if (DiagPacketAppendID(uiItemID) != 0)
        return -1;
    PutBigEndian16(Payload() + STREAM_SELECT_COUNT, count + 1);
    return 0;
}

int ShowStreamSelect(int *piFirstVisibleItem, unsigned char *pItemBitmap)
{
    int length = StreamSelectLength();
    if (length < 0)
        return -1;
    const unsigned count = GetBigEndian16(Payload() + STREAM_SELECT_COUNT);
    const size_t bitmapBytes = DisplayBitmapBytes(count);
    int firstVisible = piFirstVisibleItem != nullptr ? *piFirstVisibleItem : 0;
    if (firstVisible < 0)
        firstVisible = 0;
    if (firstVisible > static_cast<int>(count))
        firstVisible = static_cast<int>(count);
    PutBigEndian16(Payload() + STREAM_SELECT_FIRST_VISIBLE, static_cast<unsigned>(firstVisible));
    if (static_cast<size_t>(length) + bitmapBytes > DiagPacketLimit())
        return -1;
    for (size_t i = 0; i < bitmapBytes; ++i) {
        unsigned char bits = pItemBitmap != nullptr ? pItemBitmap[i] : 0;
        DiagPacketAppend(&bits, 1);
    }
    if (NotifyShowProcessDataReadyWaitAnswer() != 0)
        return -1;

    size_t size = 0;
    const unsigned char *answer = DiagAnswer(&size);
    if (answer == nullptr || size < STREAM_SELECT_ANSWER_BITMAP + bitmapBytes)
        return -1;
    bool anySelected = false;
    for (size_t i = 0; i < bitmapBytes; ++i) {
        unsigned char bits = answer[STREAM_SELECT_ANSWER_BITMAP + i];
        anySelected = anySelected || bits != 0;
        if (pItemBitmap != nullptr)
            pItemBitmap[i] = bits;
    }
    if (piFirstVisibleItem != nullptr)
        *piFirstVisibleItem = static_cast<int>(GetBigEndian16(answer + STREAM_SELECT_ANSWER_FIRST_VISIBLE));
    return anySelected ? 0 : 1;
}

int ShowStreamSelectBox(int iFirstVisibleItem, unsigned char *pItemBitmap)
{
    int firstVisible = iFirstVisibleItem;
    return ShowStreamSelect(&firstVisible, pItemBitmap);
}

// ---------------------------------------------------------------- actuation test
// Refresh interval of the actuation test pages.
constexpr int ACTIVE_TEST_INTERVAL_MS = 300;
static DiagThrottle s_ActiveTestThrottle;

int InitActiveTest(int n, ...)
{
    if (n < 0)
        return DIAG_ERR_ARGUMENT;
    if (static_cast<size_t>(n) > ACTIVE_TEST_MAX_BUTTONS)
        return -2;
    unsigned char payload[ActiveTestItemsOffset(ACTIVE_TEST_MAX_BUTTONS)];
    payload[ACTIVE_TEST_BUTTON_COUNT] = static_cast<unsigned char>(n);
    va_list args;
    va_start(args, n);
    for (int i = 0; i < n; ++i)
        WriteIntToBuffer(va_arg(args, unsigned int), 4, payload + ACTIVE_TEST_BUTTONS + DISPLAY_ID_SIZE * i);
    va_end(args);
    payload[ActiveTestItemCountOffset(static_cast<size_t>(n))] = 0;
    if (CommunicationPacketFormat(CPT_ACTIVE_TEST) != 0)
        return -1;
    return DiagPacketAppend(payload, ActiveTestItemsOffset(static_cast<size_t>(n)));
}

// The length of the actuation test page under construction, or -1 when the
// channel holds none (its item count must stand inside the page).
static int ActiveTestLength(void)
{
    int length = DiagPacketContinues(CPT_ACTIVE_TEST, static_cast<int>(PACKET_PAYLOAD + ActiveTestItemsOffset(0)));
    if (length < 0)
        return -1;
    size_t n = Payload()[ACTIVE_TEST_BUTTON_COUNT];
    if (PACKET_PAYLOAD + ActiveTestItemsOffset(n) > static_cast<size_t>(length))
        return -1;
    return length;
}

int ActiveTestAddButton(unsigned int uiButtonID)
{
    int length = ActiveTestLength();
    if (length < 0)
        return -1;
    size_t n = Payload()[ACTIVE_TEST_BUTTON_COUNT];
    if (static_cast<size_t>(length) != PACKET_PAYLOAD + ActiveTestItemsOffset(n))
        return -12;
    if (n >= ACTIVE_TEST_MAX_BUTTONS)
        return -2;
    // The ID takes the place of the item count, which follows it again.
    unsigned char tail[DISPLAY_ID_SIZE + 1];
    WriteIntToBuffer(uiButtonID, 4, tail);
    tail[DISPLAY_ID_SIZE] = 0;
    if (static_cast<size_t>(length) - 1 + sizeof tail > DiagPacketLimit())
        return -1;
    PutBigEndian16(DiagPacketAddress() + PACKET_LENGTH, static_cast<unsigned>(length - 1));
    DiagPacketAppend(tail, sizeof tail);
    Payload()[ACTIVE_TEST_BUTTON_COUNT] = static_cast<unsigned char>(n + 1);
    return 0;
}

int AddActiveTestItem(unsigned int uiItemID, const char *szValue)
{
    if (ActiveTestLength() < 0)
        return -1;
    size_t n = Payload()[ACTIVE_TEST_BUTTON_COUNT];
    unsigned char *itemCount = Payload() + ActiveTestItemCountOffset(n);
    if (n >= ACTIVE_TEST_MAX_BUTTONS || *itemCount >= ACTIVE_TEST_MAX_ITEMS)
        return -2;
    if (AppendItem(&uiItemID, 1, szValue) != 0)
        return -1;
    ++*itemCount;
    return 0;
}

int ShowActiveTestItem(void)
{
    if (ActiveTestLength() < 0)
        return -1;
    return SendLivePage(&s_ActiveTestThrottle, ACTIVE_TEST_INTERVAL_MS, -1);
}

int ShowActiveTestItemUseTitleID(unsigned int uiTitleID)
{
    if (ActiveTestLength() < 0)
        return -1;
    if (Payload()[ACTIVE_TEST_BUTTON_COUNT] >= ACTIVE_TEST_MAX_BUTTONS)
        return -2;
    // A page that is not sent now keeps no title, so that calling again
    // does not stack titles.
    if (!DiagThrottleDue(&s_ActiveTestThrottle, ACTIVE_TEST_INTERVAL_MS))
        return -1;
    if (DiagPacketAppendID(uiTitleID) != 0)
        return -1;
    return SendLivePage(&s_ActiveTestThrottle, ACTIVE_TEST_INTERVAL_MS, -1);
}
