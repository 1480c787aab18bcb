// Reading text IDs and texts inside a request packet, by the packet's code.
// Every read stays within the payload that the packet's length field gives.
#include <cstring>

#include "screens/Show.h"
#include "shell/CommunicationPacketFormat.h"

namespace {

constexpr size_t ID_SIZE = 4;

// The payload of a packet and its size P.
struct Payload {
    const unsigned char *p = nullptr;
    size_t n = 0;
    bool Has(size_t offset, size_t len) const { return offset <= n && len <= n - offset; }
    const unsigned char *End() const { return p + n; }
    unsigned Byte(size_t offset) const { return offset < n ? p[offset] : 0; }
    unsigned Count16(size_t offset) const { return Has(offset, 2) ? GetBigEndian16(p + offset) : 0; }
};

bool Open(const unsigned char *pPacket, Payload *pPayload)
{
    if (pPacket == nullptr)
        return false;
    const unsigned length = GetBigEndian16(pPacket);
    if (length < PACKET_HEADER_SIZE)
        return false;
    pPayload->p = pPacket + PACKET_PAYLOAD;
    pPayload->n = length - PACKET_HEADER_SIZE;
    return true;
}

// Offset just behind the zero-terminated text at offset, or npos when the
// text is not terminated inside the payload.
constexpr size_t npos = static_cast<size_t>(-1);

size_t SkipText(const Payload &pl, size_t offset)
{
    if (offset >= pl.n)
        return npos;
    const void *zero = memchr(pl.p + offset, 0, pl.n - offset);
    if (zero == nullptr)
        return npos;
    return static_cast<size_t>(static_cast<const unsigned char *>(zero) - pl.p) + 1;
}

// Offset of item k of a walk from start over items of idBytes ID bytes and
// a text; npos when the walk cannot reach it (an earlier item runs off the
// payload).  The item itself is not checked.
size_t WalkTo(const Payload &pl, size_t start, size_t idBytes, size_t k)
{
    size_t offset = start;
    for (size_t i = 0; i < k; ++i) {
        if (!pl.Has(offset, idBytes))
            return npos;
        offset = SkipText(pl, offset + idBytes);
        if (offset == npos)
            return npos;
    }
    return offset;
}

// The ID at a fixed offset: null when it is not wholly inside.
const unsigned char *FixedID(const Payload &pl, size_t offset)
{
    return pl.Has(offset, ID_SIZE) ? pl.p + offset : nullptr;
}

// ID number idIndex (0-based) of item k of a walk; pMiss when unreachable.
const unsigned char *WalkID(const Payload &pl, size_t start, size_t idBytes, size_t k, size_t idIndex,
                            const unsigned char *pMiss)
{
    size_t offset = WalkTo(pl, start, idBytes, k);
    if (offset == npos || !pl.Has(offset, idBytes))
        return pMiss;
    return pl.p + offset + idIndex * ID_SIZE;
}

// The text of item k of a walk; pMiss when unreachable or unterminated.
const char *WalkText(const Payload &pl, size_t start, size_t idBytes, size_t k, const char *pMiss)
{
    size_t offset = WalkTo(pl, start, idBytes, k);
    if (offset == npos || !pl.Has(offset, idBytes) || SkipText(pl, offset + idBytes) == npos)
        return pMiss;
    return reinterpret_cast<const char *>(pl.p + offset + idBytes);
}

// The i-th of consecutive texts from start (texts of message and input boxes).
const char *NthText(const Payload &pl, size_t start, size_t i)
{
    return WalkText(pl, start, 0, i, reinterpret_cast<const char *>(pl.End()));
}

}  // namespace

const unsigned char *PayloadEnd(const unsigned char *pPacket)
{
    Payload pl;
    return Open(pPacket, &pl) ? pl.End() : nullptr;
}

const unsigned char *IDAddress(const unsigned char *pPacket, int iIndex)
{
    Payload pl;
    if (iIndex < 0 || !Open(pPacket, &pl))
        return nullptr;
    const size_t i = static_cast<size_t>(iIndex);
    switch (pPacket[PACKET_CODE]) {
    case CPT_MENU:
        return pl.Has(2, 1) && i < pl.Byte(2) ? FixedID(pl, 3 + ID_SIZE * i) : nullptr;
    case CPT_TROUBLE_CODE:
        return pl.Has(0, 1) && i < 2u * pl.Byte(0) ? FixedID(pl, 1 + ID_SIZE * i) : nullptr;
    case CPT_STREAM_SELECT:
        return pl.Has(1, 1) && i < pl.Byte(1) ? FixedID(pl, 2 + ID_SIZE * i) : nullptr;
    case CPT_DATA_STREAM:
    case CPT_AUDI_DATA_STREAM:
        if (!pl.Has(0, 1) || i >= pl.Byte(0))
            return nullptr;
        return WalkID(pl, 1, ID_SIZE, i, 0, pl.End());
    case CPT_ACTIVE_TEST: {
        if (!pl.Has(0, 1))
            return nullptr;
        const size_t n = pl.Byte(0);
        if (i < n)
            return FixedID(pl, 1 + ID_SIZE * i);
        const size_t countOffset = ID_SIZE * n + 1;
        if (!pl.Has(countOffset, 1) || i >= n + pl.Byte(countOffset))
            return nullptr;
        return WalkID(pl, countOffset + 1, ID_SIZE, i - n, 0, pl.End());
    }
    case CPT_TROUBLE_CODE_EX:
    case CPT_VW_DATA_STREAM:
        if (!pl.Has(0, 2) || i >= 2u * pl.Count16(0))
            return nullptr;
        return WalkID(pl, 2, 2 * ID_SIZE, i / 2, i % 2, nullptr);
    case CPT_STREAM_SELECT_EX:
        return pl.Has(2, 2) && i < pl.Count16(2) ? FixedID(pl, 4 + ID_SIZE * i) : nullptr;
    case CPT_DATA_STREAM_EX:
        if (!pl.Has(0, 2) || i >= pl.Count16(0))
            return nullptr;
        return WalkID(pl, 2, ID_SIZE, i, 0, pl.End());
    default:
        return nullptr;
    }
}

const char *TextAddress(const unsigned char *pPacket, int iIndex)
{
    Payload pl;
    if (iIndex < 0 || !Open(pPacket, &pl))
        return nullptr;
    const size_t i = static_cast<size_t>(iIndex);
    const char *pEnd = reinterpret_cast<const char *>(pl.End());
    switch (pPacket[PACKET_CODE]) {
    case CPT_DATA_STREAM:
    case CPT_AUDI_DATA_STREAM:
        if (!pl.Has(0, 1) || i >= pl.Byte(0))
            return nullptr;
        return WalkText(pl, 1, ID_SIZE, i, pEnd);
    case CPT_NO_BUTTON_BOX:
    case CPT_INPUT_INTEGER:
    case CPT_INPUT_STRING:
        return i <= 1 ? NthText(pl, 0, i) : nullptr;
    case CPT_MESSAGE_BOX:
        return i <= 1 ? NthText(pl, 1, i) : nullptr;
    case CPT_INPUT_STRING_EX:
        return i <= 2 ? NthText(pl, 0, i) : nullptr;
    case CPT_INPUT_NUMERIC:
        if (i == 3) {
            // The fourth field is the one byte of decimal places behind the
            // three texts, not a text of its own.
            size_t offset = WalkTo(pl, 0, 0, 3);
            return offset != npos && offset < pl.n ? reinterpret_cast<const char *>(pl.p + offset) : pEnd;
        }
        return i <= 3 ? NthText(pl, 0, i) : nullptr;
    case CPT_ACTIVE_TEST: {
        if (!pl.Has(0, 1))
            return nullptr;
        const size_t countOffset = ID_SIZE * pl.Byte(0) + 1;
        if (!pl.Has(countOffset, 1) || i >= pl.Byte(countOffset))
            return nullptr;
        return WalkText(pl, countOffset + 1, ID_SIZE, i, nullptr);
    }
    case CPT_TROUBLE_CODE_EX:
    case CPT_VW_DATA_STREAM:
        if (!pl.Has(0, 2) || i >= pl.Count16(0))
            return nullptr;
        return WalkText(pl, 2, 2 * ID_SIZE, i, nullptr);
    case CPT_DATA_STREAM_EX:
        if (!pl.Has(0, 2) || i >= pl.Count16(0))
            return nullptr;
        return WalkText(pl, 2, ID_SIZE, i, pEnd);
    default:
        return nullptr;
    }
}

const unsigned char *PacketID(const unsigned char *pPacket, int iIndex)
{
    const unsigned char *pID = IDAddress(pPacket, iIndex);
    const unsigned char *pEnd = PayloadEnd(pPacket);
    if (pID == nullptr || pEnd == nullptr || pID >= pEnd || pEnd - pID < static_cast<ptrdiff_t>(ID_SIZE))
        return nullptr;
    return pID;
}

const char *PacketText(const unsigned char *pPacket, int iIndex)
{
    const char *pText = TextAddress(pPacket, iIndex);
    const unsigned char *pEnd = PayloadEnd(pPacket);
    if (pText == nullptr || pEnd == nullptr || reinterpret_cast<const unsigned char *>(pText) >= pEnd)
        return nullptr;
    return pText;
}
