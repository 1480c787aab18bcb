// Helpers of the list control tests: owned controls, pen events, rows.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "widgets/ListCtrl.h"
#include "tests/support/temp_dir.h"

namespace listctrl_test {

typedef std::unique_ptr<ListCtrl, decltype(&ListCtrlDestroy)> ListHolder;

inline ListHolder MakeList(int left, int top, int right, int bottom, uint32_t style, int perPage,
                           ListCtrlButtonUpProc up = nullptr, ListCtrlPreDrawProc pre = nullptr)
{
    RECT rc;
    SetRect(&rc, left, top, right, bottom);
    return ListHolder(ListCtrlCreate(0, &rc, style, perPage, up, pre), &ListCtrlDestroy);
}

inline LPARAM Pos(int x, int y)
{
    return MAKELONG(x, y);
}

// An item text of n rows at the list's characters per row.
inline std::string Rows(const ListCtrl *p, int n, char fill = 'a')
{
    return std::string(static_cast<size_t>(n) * p->iColNum, fill);
}

// Vertical middle of slot k of the current page of a titled list.
inline int SlotMiddleY(ListCtrl *p, int k)
{
    int first = p->iFirstLineItem < 0 ? 0 : p->iFirstLineItem;
    ShowItemNumber(p, -1);
    int y = p->rcArea.top + p->iTitleHeight;
    for (int j = 0; j < k; ++j)
        y += ShowRowHeight(p, first + j);
    return y + ShowRowHeight(p, first + k) / 2;
}

// Runs the test in a fresh temporary working directory ("revuvi.ini" is read
// from the working directory).
class InTempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.Ok());
        m_dir = m_tmp.path;
        m_old = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::current_path(m_old, ec);
    }
    void WriteProfile(const std::string &content)
    {
        std::ofstream out(m_dir / "revuvi.ini", std::ios::binary);
        out << content;
    }
    testsupport::TempDir m_tmp{"listctrl_test"};
    std::filesystem::path m_dir;
    std::filesystem::path m_old;
};

}  // namespace listctrl_test
