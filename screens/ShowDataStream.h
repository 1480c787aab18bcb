// The stream selection screen (codes 3 and 17), on which the user marks the
// data-stream items to watch, and the data-stream screen (codes 4, 13, 18
// and 19), which shows pages of live values as text or as graphs.
//
// A data-stream screen is built by the first page after any other screen
// and then only updated by the following pages of the same item count:
// values change in place, graphs scroll, values outside their bounds are
// marked, and every page shown as text goes to the recorder.  Codes 13 and
// 19 carry groups of values: paging past either end of the list asks the
// diagnostic program for the previous or next group (with the answer to its
// next page).
#pragma once

#include "widgets/ListCtrl.h"

#define STREAM_FORMAT_SIZE 8      // bytes of a value's print format ("%0.9f" and its zero)
#define DATA_STREAM_ROW_SIZE 1024 // bytes of one laid-out row
#define DATA_STREAM_TEXT_SIZE 1024 // bytes of a name, unit or bounds text taken from a library

// Buttons of the data-stream bar (the first button bar).
#define DATA_STREAM_PAGE_UP 0
#define DATA_STREAM_PAGE_DOWN 1
#define DATA_STREAM_SAVE 2    // "SAVE", or "STOP" while recording
#define DATA_STREAM_MODE 3    // the next display mode: "GRAPHIC-1", "GRAPHIC-2", "DIGITAL"

// Builds the stream selection from the packet copy of the show window.
void OnCreateStreamSelect(void);
// Builds the data-stream screen (first page) or updates it with the page in
// the packet copy of the show window.
void OnCreateDataStream(void);

// Decides whether a value text is numeric and with how many decimals it is
// printed: writes "%0.Nf" (N the digits after the ".", 9 at most, 0 without
// a ".") into pFormat (STREAM_FORMAT_SIZE bytes) and returns it, or returns
// null when the text is not a plain decimal number: anything but digits, a
// "-" that is not the first character, or a second "." makes it text.  An
// empty text counts as numeric with no decimals.
char *StreamFormat(const char *pValue, char *pFormat);
// Marks row iItem of the data-stream screen when its value lies outside the
// item's bounds (the bounds library's text for its name ID: the lower and
// the upper bound as two zero-separated decimal numbers) and unmarks it
// otherwise; a value equal to a bound is inside.  A row whose item has no
// bounds is left as it is; bounds that are not two numbers leave it
// unmarked.  Returns 1 when the bounds library could be opened, else 0.
int IsBound(int iItem);

// The data-stream bar: button-up and pre-draw procedures.
void OnLButtonUp_PAGEUPDOWNGD(int iItem);
void OnPreDraw_PAGEUPDOWNGD(ListCtrl *pList);

// The items of a data-stream packet (codes 4, 13, 18, 19) that lie wholly
// inside it: its item count, or fewer when the packet ends before them; 0
// for other packets.
int DataStreamPageItems(const unsigned char *pPacket);
// Name ID of item i of a data-stream packet (for code 19 the first of its
// two IDs); null when it is not inside.
const unsigned char *DataStreamNameID(const unsigned char *pPacket, int i);
