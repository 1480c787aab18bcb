// Data-stream graphic: the last 30 samples of every data-stream item, kept
// in one ring per item, and the small line graphs drawn from them into the
// area of a list control (one graph per item of the list's current page).
//
// The sample count and the ring positions are common to all items: the
// screen opens one slot per sampling round (DataStreamCurrentPositonMoveBack)
// and then stores each numeric item's value (DataStreamSetValue).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "widgets/ListCtrl.h"

#define DATASTREAM_RING_SIZE 30     // samples kept per item; the x axis has 29 intervals
#define DATASTREAM_EPSILON 0.000001 // a smaller range is a flat curve

struct DataStreamItem {
    std::string strName;    // item name
    std::string strFormat;  // printf format of one float for the axis labels ("%0.2f"); empty: no graph
    std::string strUnit;    // unit of the value
    int iGraphEnabled = 0;  // 1 when a value format is present
};

struct DataStream {
    int iItemNum = 0;                   // items
    std::vector<DataStreamItem> Items;  // one per item
    int iSampleNum = 0;                 // samples stored, 0 to 30
    int iNewest = -1;                   // ring index of the newest sample; -1: none yet
    int iOldest = 0;                    // ring index of the oldest sample
    std::vector<float> Values;          // item i's ring: Values[i * 30 ... i * 30 + 29]
};

// A new record for n items (n >= 0), or null when n is negative or memory is
// short.
DataStream *DataStreamCreate(int n);
// Frees the record; null is ignored.
void DataStreamDestroy(DataStream *pStream);
// Stores copies of the texts in item iIndex; with a value format (not null)
// the graph is enabled, without one disabled.  pUnit may be null (no unit).
// 0; -1 for a missing record, a missing name or an index outside the items;
// -3 when memory is short (the item is then left as it was).
int DataStreamSetItem(DataStream *pStream, int iIndex, const char *pName, const char *pFormat, const char *pUnit);
// Opens the slot of the next sample in every ring.
void DataStreamCurrentPositonMoveBack(DataStream *pStream);
// Stores the value at the newest slot of item iIndex's ring; nothing before
// the first slot is opened or for an index outside the items.
void DataStreamSetValue(DataStream *pStream, int iIndex, float fValue);
// 1 when an item from the list's first line item to its last item has its
// graph enabled; 0 when none has, or when an item without a record is met
// first.
int DataStreamIsEnableGraphic(DataStream *pStream, ListCtrl *pList);

// Draws the graphs of the list's current page into the rows ListCtrlDraw
// has drawn (call it after ListCtrlDraw): below each item's name rows a
// value axis with labels, a framed plot with a dotted grid and the curve of
// the stored samples from the oldest to the newest across the plot's width.
// The page's visible items with their graph enabled take the graph slots in
// order ((list height - title) / rows per page each; the whole height when
// rows per page is not positive).  Items beyond the record's items are
// skipped; with no sample yet nothing is drawn, with one sample no curve.
// The selected item's graph is drawn white.  Labels use
// pFontCoordinateText when it is set.  Pen, text colour, font and
// background mode of the context are restored.  Nothing when the list or the
// record is missing.
void ListCtrlDrawGraphic(HDC hdc, ListCtrl *pList, DataStream *pStream);

// Rounding of the axis ends.  FloatToNearBigInt rounds up: for x above 0 the
// integer part, plus 1 when the fraction is at least DATASTREAM_EPSILON; for
// x of 0 or below the integer part (toward zero).  FloatToNearSmallInt rounds
// down: for x above 0 the integer part; for x of 0 or below the integer part,
// minus 1 when it exceeds x by at least DATASTREAM_EPSILON.  Results beyond
// the range of int are limited to it; NaN gives 0.
int FloatToNearBigInt(double x);
int FloatToNearSmallInt(double x);

// Value axis of a graph whose samples lie from dMin to dMax.
struct DataStreamAxisRange {
    double dTop = 0.0;     // value at the plot's top edge
    double dBottom = 0.0;  // value at the plot's bottom edge (always below dTop)
    int iDivisions = 1;    // grid intervals between them, 1 or more
};
// The axis drawn for samples from dMin to dMax.  A range above
// DATASTREAM_EPSILON is scaled by a power of ten to between 1 and 10 and its
// ends rounded outwards to whole scaled units (one division per unit).  The
// ends of a flat range are rounded outwards to the label's last decimal (the
// digit N of a "%0.Nf" format; any other format counts as "%0.2f"), one
// division; when they meet they are moved one such unit apart on each side,
// two divisions.
// Infinite samples count as the largest float, NaN as 0.
DataStreamAxisRange DataStreamAxis(double dMin, double dMax, const char *pFormat);
// Dotted horizontal line from x0 to x1 (either direction): dashes of 3
// pixels, gaps of 4.
void DrawHorizenDotLine(HDC hdc, int x0, int y, int x1);
