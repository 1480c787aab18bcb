// Data-stream graphic: the sample rings of the data-stream items and the line
// graphs drawn from them into a list control's area.
#include "widgets/DataStream.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>

#include "resources/Language.h"
#include "widgets/SharedFonts.h"

namespace {

constexpr int kCurveIntervals = DATASTREAM_RING_SIZE - 1;  // x steps across the plot
constexpr UINT kLabelFormat = 0x126;  // right, single line, vertically centred, not clipped
constexpr int kLabelHeight = 12;
constexpr int kMaxDivisions = 20;     // more never happens with a scaled range; a guard
constexpr int kDefaultDecimals = 2;

// Rounding of the axis ends, in doubles so that no value overflows.
double NearBig(double x)
{
    const double ip = std::trunc(x);
    if (x > 0 && x - ip >= DATASTREAM_EPSILON)
        return ip + 1;
    return ip;
}

double NearSmall(double x)
{
    const double ip = std::trunc(x);
    if (x <= 0 && ip - x >= DATASTREAM_EPSILON)
        return ip - 1;
    return ip;
}

int ClampToInt(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (x <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(x);
}

// A sample as the axis and the curve use it: infinities become the largest
// float, NaN becomes 0.
double Finite(double v)
{
    if (std::isnan(v))
        return 0.0;
    if (std::isinf(v))
        return v > 0 ? FLT_MAX : -FLT_MAX;
    return v;
}

// The decimals of a label format: N for exactly "%0.Nf" (N a digit), else 2.
// Labels are printed with the decimal count only, never with the format
// itself, so a stray conversion in it cannot reach printf.
int FormatDecimals(const char *pFormat)
{
    if (pFormat == nullptr)
        return kDefaultDecimals;
    if (pFormat[0] == '%' && pFormat[1] == '0' && pFormat[2] == '.' && pFormat[3] >= '0' && pFormat[3] <= '9' &&
        pFormat[4] == 'f' && pFormat[5] == '\0')
        return pFormat[3] - '0';
    return kDefaultDecimals;
}

std::string FormatLabel(double v, int iDecimals)
{
    if (v > -0.01 && v < 0.01)
        v = 0.0;
    const int n = std::snprintf(nullptr, 0, "%0.*f", iDecimals, v);
    if (n <= 0)
        return std::string();
    std::string s(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), "%0.*f", iDecimals, v);
    s.resize(static_cast<size_t>(n));
    return s;
}

// Powers of ten up to 10^22 are exact doubles; scaling divides or multiplies
// by them so that 250 scaled to 2.5 and back stays exact.
double Scale(double x, int iExp)
{
    return iExp >= 0 ? x * std::pow(10.0, iExp) : x / std::pow(10.0, -iExp);
}

double Unscale(double x, int iExp)
{
    return Scale(x, -iExp);
}

// Drawing state of a device context restored when the graphic is done.
struct GraphicDCState {
    HDC hdc;
    gal_pixel pen, text;
    PLOGFONT font;
    int bkmode;
    explicit GraphicDCState(HDC h)
        : hdc(h), pen(GetPenColor(h)), text(GetTextColor(h)), font(GetCurFont(h)), bkmode(GetBkMode(h))
    {
    }
    ~GraphicDCState()
    {
        SetPenColor(hdc, pen);
        SetTextColor(hdc, text);
        SelectFont(hdc, font);
        if (bkmode != 0)
            SetBkMode(hdc, bkmode);
    }
};

// Draws one item's graph into the slot from iSlotTop to iSlotBottom.
void DrawItemGraph(HDC hdc, const ListCtrl *pList, const DataStream *pStream, int i, int iSlotTop,
                   int iSlotBottom)
{
    const RECT &a = pList->rcArea;
    const int n = std::min(pStream->iSampleNum, DATASTREAM_RING_SIZE);
    if (n <= 0)
        return;  // nothing sampled yet: no axis to draw
    const float *pRing = pStream->Values.data() + static_cast<size_t>(i) * DATASTREAM_RING_SIZE;

    double dMax = Finite(pRing[0]);
    double dMin = dMax;
    for (int m = 1; m < n; ++m) {
        const double v = Finite(pRing[m]);
        dMax = std::max(dMax, v);
        dMin = std::min(dMin, v);
    }
    const char *pFormat = pStream->Items[i].strFormat.c_str();
    const DataStreamAxisRange axis = DataStreamAxis(dMin, dMax, pFormat);
    const int d = axis.iDivisions;
    const int iDecimals = FormatDecimals(pFormat);

    std::vector<std::string> labels;
    labels.reserve(static_cast<size_t>(d) + 1);
    size_t L = 0;
    for (int j = 0; j <= d; ++j) {
        labels.push_back(FormatLabel(axis.dTop - j * (axis.dTop - axis.dBottom) / d, iDecimals));
        L = std::max(L, labels.back().size());
    }

    // Plot frame, below the item's name rows and right of the labels.
    const long long llLeft = static_cast<long long>(a.left) + static_cast<long long>(L) * GetSysCharWidth() + 6;
    const long long llTop = static_cast<long long>(iSlotTop) +
                            static_cast<long long>(pList->iCharHeight) * pList->RowNum[i] + 9;
    const int iRight = a.right - 3;
    const int iBottom = iSlotBottom - 6;
    if (llLeft >= iRight || llTop >= iBottom)
        return;  // no room for a plot
    const int iLeft = static_cast<int>(llLeft);
    const int iTop = static_cast<int>(llTop);
    Rectangle(hdc, iLeft, iTop, iRight, iBottom);
    const long long H = static_cast<long long>(iBottom) - iTop + 1;
    const long long W = static_cast<long long>(iRight) - iLeft;

    for (int j = 1; j < d; ++j)
        DrawHorizenDotLine(hdc, iLeft, static_cast<int>(iTop + j * H / d), iRight);

    // Labels, right-aligned left of the plot; one that would overlap the
    // previous one is left out.
    const int iLabelRight = GetLanguage() == LANG_AR ? iLeft - 1 : iLeft - 3;
    long long llPrevBottom = LLONG_MIN;
    for (int j = 0; j <= d; ++j) {
        const long long y0 = iTop + j * H / d - 6;
        if (y0 < llPrevBottom)
            continue;
        RECT rc;
        SetRect(&rc, a.left + 3, static_cast<int>(y0), iLabelRight, static_cast<int>(y0 + kLabelHeight));
        DrawTextEx(hdc, labels[static_cast<size_t>(j)].c_str(), -1, &rc, 0, kLabelFormat);
        llPrevBottom = y0 + kLabelHeight;
    }

    // Curve from the oldest sample to the newest, kept inside the plot.
    if (n < 2)
        return;
    const double dSpan = axis.dTop - axis.dBottom;
    auto yOf = [&](float v) {
        double y = iTop + (axis.dTop - Finite(v)) / dSpan * static_cast<double>(H);
        y = std::clamp(y, static_cast<double>(iTop), static_cast<double>(iBottom));
        return static_cast<int>(y);
    };
    const int iOldest = (pStream->iOldest % DATASTREAM_RING_SIZE + DATASTREAM_RING_SIZE) % DATASTREAM_RING_SIZE;
    for (int m = 0; m < n; ++m) {
        const int x = static_cast<int>(iLeft + m * W / kCurveIntervals);
        const int y = yOf(pRing[(iOldest + m) % DATASTREAM_RING_SIZE]);
        if (m == 0)
            MoveTo(hdc, x, y);
        else
            LineTo(hdc, x, y);
    }
}

}  // namespace

// ---------------------------------------------------------------- record and rings

DataStream *DataStreamCreate(int n)
{
    if (n < 0 || n > INT_MAX / DATASTREAM_RING_SIZE)
        return nullptr;
    DataStream *p = new (std::nothrow) DataStream;
    if (p == nullptr)
        return nullptr;
    try {
        p->Items.resize(static_cast<size_t>(n));
        p->Values.resize(static_cast<size_t>(n) * DATASTREAM_RING_SIZE);
    } catch (const std::bad_alloc &) {
        delete p;
        return nullptr;
    }
    p->iItemNum = n;
    return p;
}

void DataStreamDestroy(DataStream *pStream)
{
    delete pStream;
}

int DataStreamSetItem(DataStream *pStream, int iIndex, const char *pName, const char *pFormat, const char *pUnit)
{
    if (pStream == nullptr || pName == nullptr || iIndex < 0 || iIndex >= pStream->iItemNum ||
        static_cast<size_t>(iIndex) >= pStream->Items.size())
        return -1;
    try {
        DataStreamItem item;
        item.strName = pName;
        if (pFormat != nullptr)
            item.strFormat = pFormat;
        if (pUnit != nullptr)
            item.strUnit = pUnit;
        item.iGraphEnabled = pFormat != nullptr ? 1 : 0;
        pStream->Items[static_cast<size_t>(iIndex)] = std::move(item);
    } catch (const std::bad_alloc &) {
        return -3;
    }
    return 0;
}

void DataStreamCurrentPositonMoveBack(DataStream *pStream)
{
    if (pStream == nullptr)
        return;
    if (pStream->iSampleNum < DATASTREAM_RING_SIZE)
        ++pStream->iSampleNum;
    const int iNewest = pStream->iNewest < 0 ? -1 : pStream->iNewest % DATASTREAM_RING_SIZE;
    pStream->iNewest = (iNewest + 1) % DATASTREAM_RING_SIZE;
    if (pStream->iSampleNum == DATASTREAM_RING_SIZE && pStream->iNewest == pStream->iOldest)
        pStream->iOldest = (pStream->iOldest + 1) % DATASTREAM_RING_SIZE;
}

void DataStreamSetValue(DataStream *pStream, int iIndex, float fValue)
{
    if (pStream == nullptr || pStream->iNewest < 0 || pStream->iNewest >= DATASTREAM_RING_SIZE || iIndex < 0 ||
        iIndex >= pStream->iItemNum)
        return;
    const size_t at = static_cast<size_t>(iIndex) * DATASTREAM_RING_SIZE + static_cast<size_t>(pStream->iNewest);
    if (at < pStream->Values.size())
        pStream->Values[at] = fValue;
}

int DataStreamIsEnableGraphic(DataStream *pStream, ListCtrl *pList)
{
    if (pStream == nullptr || pList == nullptr)
        return 0;
    for (int i = std::max(pList->iFirstLineItem, 0); i < pList->iItemNum; ++i) {
        if (i >= pStream->iItemNum || static_cast<size_t>(i) >= pStream->Items.size())
            return 0;
        if (pStream->Items[static_cast<size_t>(i)].iGraphEnabled)
            return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- axis

int FloatToNearBigInt(double x)
{
    return ClampToInt(NearBig(x));
}

int FloatToNearSmallInt(double x)
{
    return ClampToInt(NearSmall(x));
}

DataStreamAxisRange DataStreamAxis(double dMin, double dMax, const char *pFormat)
{
    dMin = Finite(dMin);
    dMax = Finite(dMax);
    if (dMin > dMax)
        std::swap(dMin, dMax);
    DataStreamAxisRange axis;
    const double range = dMax - dMin;
    if (range > DATASTREAM_EPSILON) {
        // Scale exponent e: range * 10^e lies from 1 to 10.
        int e = 0;
        if (range > 10) {
            e = -1;
            while (Scale(range, e) > 10 && e > -400)
                --e;
        } else if (range < 1) {
            e = 1;
            while (Scale(range, e) < 1 && e < 400)
                ++e;
        }
        axis.dTop = Unscale(NearBig(Scale(dMax, e)), e);
        axis.dBottom = Unscale(NearSmall(Scale(dMin, e)), e);
        axis.iDivisions = static_cast<int>(std::clamp(NearBig(Scale(range, e)), 1.0, double(kMaxDivisions)));
    } else {
        const int p = FormatDecimals(pFormat);
        double top = NearBig(Scale(dMax, p));
        double bottom = NearSmall(Scale(dMin, p));
        if (top == bottom) {
            top += 1;
            bottom -= 1;
            axis.iDivisions = 2;
        } else {
            axis.iDivisions = 1;
        }
        axis.dTop = Unscale(top, p);
        axis.dBottom = Unscale(bottom, p);
    }
    if (!(axis.dTop > axis.dBottom) || !std::isfinite(axis.dTop - axis.dBottom)) {
        // Values so large that a unit of the last decimal is lost in them.
        const double pad = std::max(1.0, std::fabs(dMax)) * 0.001;
        axis.dTop = dMax + pad;
        axis.dBottom = dMin - pad;
        axis.iDivisions = 2;
    }
    return axis;
}

// ---------------------------------------------------------------- drawing

void DrawHorizenDotLine(HDC hdc, int x0, int y, int x1)
{
    const long long step = x0 <= x1 ? 1 : -1;
    for (long long x = x0; step > 0 ? x <= x1 : x >= x1; x += 7 * step) {
        const long long end = step > 0 ? std::min<long long>(x + 2, x1) : std::max<long long>(x - 2, x1);
        MoveTo(hdc, static_cast<int>(x), y);
        LineTo(hdc, static_cast<int>(end), y);
    }
}

void ListCtrlDrawGraphic(HDC hdc, ListCtrl *pList, DataStream *pStream)
{
    if (pList == nullptr || pStream == nullptr || pStream->iItemNum < 0 ||
        pStream->Items.size() < static_cast<size_t>(pStream->iItemNum) ||
        pStream->Values.size() < static_cast<size_t>(pStream->iItemNum) * DATASTREAM_RING_SIZE)
        return;
    const RECT &a = pList->rcArea;
    const int iHeight = a.bottom - a.top - pList->iTitleHeight;
    const int R = pList->iShowRowOrColNum;
    const double gh = R > 0 ? static_cast<double>(iHeight / R) : static_cast<double>(iHeight);

    GraphicDCState saved(hdc);
    if (pFontCoordinateText != nullptr)
        SelectFont(hdc, pFontCoordinateText);

    const int iFirst = std::max(pList->iFirstLineItem, 0);
    const int iSlots = ShowItemNumber(pList, -1);
    int g = -1;
    for (int k = 0; k < iSlots; ++k) {
        const int i = iFirst + k;
        if (i >= pList->iItemNum)
            break;
        if (i >= pStream->iItemNum)
            continue;  // the record has no such item
        // Hidden items have no row on the page, so they get no graph slot.
        if (!ListCtrlIsSet(&pList->Visible, i) || !pStream->Items[static_cast<size_t>(i)].iGraphEnabled)
            continue;
        ++g;
        SetBkMode(hdc, BM_TRANSPARENT);
        const bool bSelected = ListCtrlIsSet(&pList->Selected, i) != 0;
        SetTextColor(hdc, bSelected ? PIXEL_lightwhite : saved.text);
        SetPenColor(hdc, bSelected ? PIXEL_lightwhite : saved.pen);

        const int iSlotTop0 = static_cast<int>(std::trunc(a.top + pList->iTitleHeight + g * gh));
        const int iSlotTop = iSlotTop0 + pList->iItemInterval;
        const int iSlotBottom =
            iSlotTop0 + static_cast<int>(std::trunc((g + 1) * gh)) - static_cast<int>(std::trunc(g * gh));
        DrawItemGraph(hdc, pList, pStream, i, iSlotTop, iSlotBottom);
    }
}
