// A temporary directory of a test: made under /tmp with a name of its own,
// removed with everything in it when the object goes (also when the test
// failed half-way).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace testsupport {

struct TempDir {
    std::filesystem::path path;  // empty when it could not be made

    explicit TempDir(const std::string &prefix = "cortalix-test")
    {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    bool Ok() const { return !path.empty(); }
    // The path of an entry of the directory.
    std::string File(const std::string &name) const { return (path / name).string(); }
};

}  // namespace testsupport
