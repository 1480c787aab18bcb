// Paint costs of the data-stream screen's body, each drawn off-screen into a
// 240 x 300 memory DC and copied to the screen, against a plain copy of one
// frame (BitBlt of 240 x 300) measured in the same run:
//   BM_FrameCopy        the frame copy alone
//   BM_DataPagePaint    a titled list of 20 laid-out data-stream rows (text mode)
//   BM_TwoGraphPagePaint the list in two-graph mode and its graphs of 30 samples
// The paint benchmarks report "x_frame_copy": their time per paint divided
// by that of a frame copy made after each paint.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/gui.h"
#include "resources/Language.h"
#include "widgets/DataStream.h"
#include "widgets/ListCtrl.h"
#include "widgets/ListCtrlFormat.h"

namespace {

constexpr int kItems = 20;

struct MemDC {
    HDC hdc = CreateCompatibleDCEx(HDC_SCREEN, SCREEN_WIDTH, SCREEN_HEIGHT);
    ~MemDC()
    {
        if (hdc != HDC_INVALID)
            DeleteCompatibleDC(hdc);
    }
};

typedef std::unique_ptr<ListCtrl, decltype(&ListCtrlDestroy)> ListHolder;
typedef std::unique_ptr<DataStream, decltype(&DataStreamDestroy)> StreamHolder;

// The data-stream body as the screen builds it: titled, single selection,
// variable rows, 20 items of name, value and unit.
ListHolder MakeDataList(DataStream *pStream)
{
    RECT rc;
    SetRect(&rc, 0, 0, 239, 220);
    ListHolder list(ListCtrlCreate(0, &rc, LCS_TITLED | LCS_SINGLESELECT, LISTCTRL_VARIABLE_ROWS, nullptr, nullptr),
                    &ListCtrlDestroy);
    if (!list)
        return list;
    ListCtrlSetTitle(list.get(), "DATA STREAM");
    for (int i = 0; i < kItems; ++i) {
        char name[32], value[16];
        std::snprintf(name, sizeof name, "SENSOR %02d VOLTAGE", i + 1);
        std::snprintf(value, sizeof value, "%0.2f", 0.5 + 0.17 * i);
        char row[LISTCTRL_LOOKUP_SIZE];
        ListCtrlFormatDataStream(name, value, "V", row, sizeof row, list->iColNum);
        ListCtrlAddItem(list.get(), row);
        if (pStream)
            DataStreamSetItem(pStream, i, name, "%0.2f", "V");
    }
    return list;
}

// Runs paint() once per iteration, each followed by one plain frame copy
// timed on its own, so that both see the same load of the machine.  The
// benchmark's time is the paint's alone; "x_frame_copy" is the paints' total
// time divided by the copies'.
template <typename Paint>
void RunPaint(benchmark::State &state, HDC hFrame, Paint paint)
{
    typedef std::chrono::steady_clock Clock;
    double dPaint = 0.0, dCopy = 0.0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        paint();
        const Clock::time_point t1 = Clock::now();
        BitBlt(hFrame, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, HDC_SCREEN, 0, 0, 0);
        const Clock::time_point t2 = Clock::now();
        const double dThis = std::chrono::duration<double>(t1 - t0).count();
        dPaint += dThis;
        dCopy += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(dThis);
    }
    if (dCopy > 0.0)
        state.counters["x_frame_copy"] = dPaint / dCopy;
}

void BM_FrameCopy(benchmark::State &state)
{
    MemDC mem;
    if (mem.hdc == HDC_INVALID) {
        state.SkipWithError("no memory DC");
        return;
    }
    for (auto _ : state) {
        BitBlt(mem.hdc, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, HDC_SCREEN, 0, 0, 0);
        benchmark::DoNotOptimize(GetPixel(HDC_SCREEN, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1));
    }
    state.SetBytesProcessed(state.iterations() * SCREEN_WIDTH * SCREEN_HEIGHT * 2);
}
BENCHMARK(BM_FrameCopy);

void BM_DataPagePaint(benchmark::State &state)
{
    SetLanguage(LANG_EN);
    MemDC mem;
    ListHolder list = MakeDataList(nullptr);
    if (mem.hdc == HDC_INVALID || !list) {
        state.SkipWithError("no memory DC or list");
        return;
    }
    MemDC frame;
    RunPaint(state, frame.hdc, [&] {
        SetBrushColor(mem.hdc, PIXEL_lightwhite);
        FillBox(mem.hdc, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
        ListCtrlDraw(mem.hdc, list.get());
        BitBlt(mem.hdc, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, HDC_SCREEN, 0, 0, 0);
    });
}
BENCHMARK(BM_DataPagePaint)->UseManualTime();

void BM_TwoGraphPagePaint(benchmark::State &state)
{
    SetLanguage(LANG_EN);
    MemDC mem;
    StreamHolder stream(DataStreamCreate(kItems), &DataStreamDestroy);
    ListHolder list = MakeDataList(stream.get());
    if (mem.hdc == HDC_INVALID || !list || !stream) {
        state.SkipWithError("no memory DC, list or record");
        return;
    }
    // Graph mode with two graphs per page, rows re-laid without values.
    ListCtrlSetShowRowOrColNumber(list.get(), 2);
    ListCtrlSetItemInterval(list.get(), 3);
    ListCtrlSetContainStyle(list.get(), 0x121);
    ListCtrlSetContainTopSpace(list.get(), 3);
    for (int i = 0; i < kItems; ++i) {
        char row[LISTCTRL_LOOKUP_SIZE];
        ListCtrlFormatDataStream(stream->Items[i].strName.c_str(), nullptr, "V", row, sizeof row, list->iColNum);
        ListCtrlUpdateItem(list.get(), i, row);
    }
    for (int round = 0; round < DATASTREAM_RING_SIZE; ++round) {
        DataStreamCurrentPositonMoveBack(stream.get());
        for (int i = 0; i < kItems; ++i)
            DataStreamSetValue(stream.get(), i, static_cast<float>(12.0 + 1.5 * std::sin(0.3 * round + i)));
    }
    MemDC frame;
    RunPaint(state, frame.hdc, [&] {
        SetBrushColor(mem.hdc, PIXEL_lightwhite);
        FillBox(mem.hdc, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
        ListCtrlDraw(mem.hdc, list.get());
        ListCtrlDrawGraphic(mem.hdc, list.get(), stream.get());
        BitBlt(mem.hdc, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, HDC_SCREEN, 0, 0, 0);
    });
}
BENCHMARK(BM_TwoGraphPagePaint)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
