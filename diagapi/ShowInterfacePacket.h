// Inside the display interface: building the request that stands in the show
// channel, reading its answer, and the refresh throttle of live pages.  The
// display calls are built on these; a diagnostic program does not need them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "diagapi/ShowInterface.h"

// Largest request (header included) in a show channel that has room for it.
constexpr size_t DIAG_PACKET_MAX = 4096;

// The show channel (null before entering and after leaving).
unsigned char *DiagPacketAddress(void);
// Largest request or answer (header included) in the channel joined: the
// channel's size, at most DIAG_PACKET_MAX; 0 before entering and after
// leaving.  Nothing is read or written past it.
size_t DiagPacketLimit(void);
// Length field of the request being built; -1 when there is none or it is malformed.
int DiagPacketLength(void);
// Appends bytes at the end of the request.  Returns 0, or -1 (request left as
// it was) when it would grow beyond DiagPacketLimit() bytes or there is none.
int DiagPacketAppend(const void *pData, size_t len);
// Appends a zero-terminated text (a null text as an empty one).
int DiagPacketAppendText(const char *szText);
// Appends a 4-byte ID, most significant byte first.
int DiagPacketAppendID(uint32_t uiID);
// The answer's payload (from byte 4) and its size; null when the frame in the
// channel is malformed.
const unsigned char *DiagAnswer(size_t *pSize);

// The length of the request in the channel when it has code ucCode and is at
// least iMinLength bytes long (a request that a call may continue), else -1.
int DiagPacketContinues(unsigned char ucCode, int iMinLength);
// Begins a whole request: the fixed payload bytes, the texts (null: empty,
// each with its zero), then the tail bytes.  Returns 0; DIAG_ERR_ARGUMENT when
// it would be longer than DiagPacketLimit() (nothing is written and no packet
// ID is used); -1 before entering.
int DiagPacketBuild(unsigned char ucCode, const unsigned char *pFixed, size_t fixedLen,
                    std::initializer_list<const char *> texts, const unsigned char *pTail = nullptr,
                    size_t tailLen = 0);
// The command code of the answer in the channel; -1 for a malformed frame.
int DiagAnswerCode(void);
// Answer byte at a payload offset; -1 when the answer is shorter.
int DiagAnswerByte(size_t offset);
// The text at a payload offset of the answer, cut at the end of the answer
// when its zero is missing; empty when the answer is shorter.
std::string DiagAnswerText(size_t offset);
// The text of an ID from the make's general text library (at most 1023
// bytes); when it is not found, szNotFound, followed by "[<ID in hex>]" when
// bShowId is set.
std::string DiagTextOfId(unsigned int uiID, const char *szNotFound, bool bShowId);

// The installed trouble-code text hook (null: none).
PFGETTROUBLECODESTRING DiagTroubleCodeHook(void);

// Refresh throttle of a live page: a call sends its page only when it is the
// first or when more than the interval has passed since its last exchange.
struct DiagThrottle {
    int bFirst = 1;
    int64_t llLastExchangeMs = 0;
};
// The clock of the throttle, in milliseconds: a monotonic clock unless
// replaced (tests put a clock of their own here; null means the default).
extern int64_t (*g_pfDiagNowMs)(void);
// True when the page is to be sent now.
bool DiagThrottleDue(DiagThrottle *pThrottle, int iIntervalMs);
// Notes the time of a completed exchange (and that the first call is done).
void DiagThrottleDone(DiagThrottle *pThrottle);
