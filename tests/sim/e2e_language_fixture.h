// The end-to-end world tests that run in English, Chinese and Arabic: the
// world fixture with the device language as the test's parameter, the
// ARVENA program's log followed line by line, live screens held at known
// pages (LIVE_HOLD.TXT) and screens compared with references in tests/ref/
// (UPDATE_REFERENCE_IMAGES=1 writes them).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/sim/e2e_world_fixture.h"
#include "tests/support/screen_compare.h"

namespace e2eworld {

// A language of the test: its name in the references, the device's
// system-language value that selects it and the shell's language number.
struct Language {
    const char *name;
    int device;
    int language;
};
inline const Language kLanguages[] = {{"en", 0, 0}, {"cn", 2, 1}, {"ar", 14, 15}};
// How a language is named in the test's listing.
inline void PrintTo(const Language &language, std::ostream *os)
{
    *os << language.name;
}
inline std::string LanguageName(const ::testing::TestParamInfo<Language> &info)
{
    return info.param.name;
}

// How long a settled screen may still turn into the one expected.
constexpr int kLateScreenMs = 5000;

inline bool UpdatingReferences()
{
    const char *update = std::getenv("UPDATE_REFERENCE_IMAGES");
    return update != nullptr && *update != '\0' && std::string(update) != "0";
}

class EndToEndLanguageTest : public EndToEndWorldTest, public ::testing::WithParamInterface<Language> {
protected:
    // Artifacts are named <group>_<language>_<test>_<screen>.png.
    explicit EndToEndLanguageTest(const char *szGroup) : m_group(szGroup) {}

    void SetUp() override
    {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_artifactPrefix = m_group + "_" + GetParam().name + "_" + test.substr(0, test.find('/')) + "_";
        EndToEndWorldTest::SetUp();
    }

    const Language &Lang() const { return GetParam(); }

    // A world in the test's language, walked to ARVENA's main menu; the
    // program's log is read from its first menu on.
    void StartAtArvenaMainMenu()
    {
        ASSERT_NO_FATAL_FAILURE(StartWorld(Lang().device));
        ASSERT_NO_FATAL_FAILURE(ToArvenaMainMenu(Lang().language));
        m_log = FirstMenuLog(Lang().language);
    }
    bool RightToLeft() const { return Lang().language == 15; }
    std::string RefName(const std::string &screen) const { return "e2e_" + screen + "_" + Lang().name; }

    // Pixels that differ from the reference (parts that move by themselves
    // masked out); -1 when it cannot be read.
    long Differing(const Surface &s, const std::string &name, const std::vector<Rect> &moving)
    {
        if (m_refName != name) {
            m_ref = Surface();
            m_refName = name;
            ReadPngRgb565(std::string(TEST_SOURCE_DIR) + "/tests/ref/" + name + ".png", &m_ref);
        }
        if (m_ref.w != s.w || m_ref.h != s.h || m_ref.w == 0)
            return -1;
        const Surface masked = MaskMoving(s, moving);
        long n = 0;
        for (size_t i = 0; i < masked.px.size(); ++i)
            n += masked.px[i] != m_ref.px[i];
        return n;
    }

    // The screen with the parts that move by themselves painted over in the
    // comparison's mask colour (the references hold them so).
    static Surface MaskMoving(Surface s, const std::vector<Rect> &moving)
    {
        for (const Rect &r : moving)
            MaskImageRect(&s, r.left, r.top, r.right, r.bottom);
        return s;
    }

    // Waits until the screen has settled (outside `moving`) on the reference
    // of `screen` in this language (ready: what else must hold first), keeps
    // it and compares it; on a mismatch the comparison leaves the actual
    // screen and a diff image in the build tree.  With UPDATE_REFERENCE_IMAGES
    // the settled screen that is ready becomes the reference.  Returns the
    // screen as it was taken (unmasked).
    Surface ExpectScreen(const std::string &screen, const std::function<bool(const Surface &)> &ready = nullptr,
                         const std::vector<Rect> &moving = {})
    {
        const std::string name = RefName(screen);
        Surface s = WaitForScreen([&](const Surface &x) { return !ready || ready(x); }, kScreenMs, moving);
        // A live page may still be on its way to the screen: a little more
        // time for the one the reference shows, but not the whole wait of
        // a screen that is simply wrong.
        const auto matches = [&](const Surface &x) {
            const long n = Differing(x, name, moving);
            return n >= 0 && n <= static_cast<long>(kReferenceTolerance);
        };
        if (s.w > 0 && !UpdatingReferences() && !matches(s)) {
            const Surface later = WaitForScreen(matches, kLateScreenMs, moving);
            if (later.w > 0)
                s = later;
        }
        if (s.w == 0)
            s = Screen();
        Keep(screen);
        EXPECT_TRUE(ImageNearlyMatchesReference(MaskMoving(s, moving), name, kReferenceTolerance));
        return s;
    }

    // Taps a menu item (or any point) and waits for the program's log lines
    // it leads to.
    void Pick(int item, const std::vector<std::string> &lines) { Press(MenuItem(item), lines); }
    void Press(Point p, const std::vector<std::string> &lines)
    {
        m_log = Concat(m_log, lines);
        ASSERT_TRUE(Tap(p));
        ASSERT_TRUE(LogBecomes(m_log)) << lines.back();
    }

    // Live screens stop after page n (the file is replaced whole, so the
    // program never reads half of it).
    void HoldAt(int n)
    {
        const fs::path part = m_version / "LIVE_HOLD.TXT.part";
        std::ofstream(part) << n << "\n";
        fs::rename(part, m_version / "LIVE_HOLD.TXT");
    }
    // Live screens run freely again.
    void Release() { fs::remove(m_version / "LIVE_HOLD.TXT"); }
    // Holds the live screen `held` ("datastream engine", "actuation engine")
    // at page n and waits until it stops there; the lines before the hold
    // (a group change, a button) come first.
    void HoldLiveAt(const std::string &held, int n, const std::vector<std::string> &before = {})
    {
        m_log = Concat(m_log, before);
        m_log.push_back("hold " + held + " " + std::to_string(n));
        HoldAt(n);
        ASSERT_TRUE(LogBecomes(m_log)) << "the live screen " << held << " held at page " << n;
    }

    static Surface Crop(const Surface &s, const Rect &r)
    {
        Surface out;
        out.resize(r.right - r.left + 1, r.bottom - r.top + 1);
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x)
                out.px[static_cast<size_t>(y - r.top) * out.w + (x - r.left)] = Pixel(s, x, y);
        return out;
    }

    std::string m_group;
    std::vector<std::string> m_log;
    Surface m_ref;
    std::string m_refName;
};

}  // namespace e2eworld
