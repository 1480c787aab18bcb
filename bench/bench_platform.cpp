// Drawing costs of a full page: list-like rows of boxes and text into a
// memory DC, and copying a whole page between memory DCs.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/gui.h"

namespace {

// Twenty rows of 15 pixels fill the 300-pixel page height exactly, and the row table below is
// sized by that same quotient.
constexpr int kRowHeight = 15;

// Fills a 240 x 300 memory DC with 20 rows as a list screen draws them.
void BM_ListPage(benchmark::State &state)
{
    // A creation failure skips the benchmark before anything is drawn, so the delete at the end
    // only ever sees a valid DC.
    HDC mem = CreateCompatibleDCEx(HDC_SCREEN, SCREEN_WIDTH, SCREEN_HEIGHT);
    if (mem == HDC_INVALID) {
        state.SkipWithError("no memory DC");
        return;
    }
    SetTextCharset("ASCII");
    SetBkMode(mem, BM_TRANSPARENT);
    // The row texts are formatted once, outside the timed loop, so that only drawing is measured;
    // row 1 reads "01 Engine speed 700 rpm" and row 20 shows 700 + 37 * 19 = 1403.
    char rows[SCREEN_HEIGHT / kRowHeight][48];
    for (int i = 0; i < SCREEN_HEIGHT / kRowHeight; ++i)
        std::snprintf(rows[i], sizeof rows[i], "%02d Engine speed      %4d rpm", i + 1, 700 + 37 * i);
    for (auto _ : state) {
        for (int i = 0; i < SCREEN_HEIGHT / kRowHeight; ++i) {
            int y = i * kRowHeight;
            // Odd rows get PIXEL_lightwhite and even rows SysPixelIndex[8], so neighbouring rows
            // alternate as in a list.
            SetBrushColor(mem, (i & 1) ? PIXEL_lightwhite : SysPixelIndex[8]);
            FillBox(mem, 0, y, SCREEN_WIDTH, kRowHeight);
            SetTextColor(mem, PIXEL_black);
            // The text rectangle is inset 2 pixels on each side and spans the full row height,
            // which lets DT_VCENTER centre the line.
            RECT rc = {2, y, SCREEN_WIDTH - 2, y + kRowHeight};
            DrawTextEx(mem, rows[i], -1, &rc, 0, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
        // Reading a pixel back keeps the drawing from being treated as unused work.
        benchmark::DoNotOptimize(GetPixel(mem, 0, 0));
    }
    DeleteCompatibleDC(mem);
}
BENCHMARK(BM_ListPage);

void BM_BitBltPage(benchmark::State &state)
{
    HDC src = CreateCompatibleDCEx(HDC_SCREEN, SCREEN_WIDTH, SCREEN_HEIGHT);
    HDC dst = CreateCompatibleDCEx(HDC_SCREEN, SCREEN_WIDTH, SCREEN_HEIGHT);
    if (src == HDC_INVALID || dst == HDC_INVALID) {
        state.SkipWithError("no memory DC");
        if (src != HDC_INVALID)
            DeleteCompatibleDC(src);
        if (dst != HDC_INVALID)
            DeleteCompatibleDC(dst);
        return;
    }
    // The source is filled once, before timing starts, so each iteration times only the copy.
    SetBrushColor(src, SysPixelIndex[9]);
    FillBox(src, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    for (auto _ : state) {
        BitBlt(src, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, dst, 0, 0, 0);
        benchmark::DoNotOptimize(GetPixel(dst, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1));
    }
    // Two bytes per pixel are counted, which gives 240 * 300 * 2 = 144000 bytes per copy.
    state.SetBytesProcessed(state.iterations() * SCREEN_WIDTH * SCREEN_HEIGHT * 2);
    DeleteCompatibleDC(src);
    DeleteCompatibleDC(dst);
}
BENCHMARK(BM_BitBltPage);

}  // namespace

BENCHMARK_MAIN();
