// Helpers of the serial-link tests: a device root of the test's own, on
// which the shared serial stand-in plays the box byte by byte or the shared
// starter runs the box simulator.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "box/Communication.h"
#include "tests/support/box_sim_starter.h"
#include "tests/support/program_runner.h"
#include "tests/support/serial_port_stand_in.h"
#include "tests/support/temp_dir.h"

namespace boxtest {

using Bytes = std::vector<unsigned char>;

inline long MsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// A device root of its own (CORTALIX_ROOT), removed with the object.  The
// link starts closed on port 1 with clear error registers.
struct WorldRoot {
    testsupport::TempDir dir{"boxtest"};
    std::filesystem::path path = dir.path;
    WorldRoot()
    {
        ClosePort();
        SetCommunicationPort(1);
        CleanErrorCode();
        setenv("CORTALIX_ROOT", path.c_str(), 1);
        std::filesystem::create_directories(path / "dev");
    }
    ~WorldRoot() { ClosePort(); }
    std::string Device(int port = 1) const { return (path / "dev" / ("ttyS" + std::to_string(port))).string(); }
};

// A device root with the serial stand-in on port 1, for tests that play the
// box themselves.
class LineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(line.Ready()); }

    WorldRoot root;
    SerialPortStandIn line{root.path};
};

using testsupport::RunInChild;

#ifdef BOX_SIM_PROG
// The box simulator of the build on a root of the test.
struct SimBox : testsupport::BoxSimStarter {
    SimBox(const WorldRoot &root, std::vector<std::string> args, int port = 1, bool bPortOption = true)
        : BoxSimStarter(BOX_SIM_PROG, root.path, std::move(args), port, bPortOption)
    {
    }
};
#endif

}  // namespace boxtest
