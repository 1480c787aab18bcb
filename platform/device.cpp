// Device library of the handheld as the PC simulator world provides it:
// the device root, the world's settings, the system language, the character
// set of texts and the flash.  Nothing here draws or sounds: the beeper is
// the screen's (beep.cpp), so diagnostic programs can link this library
// without the window system.
#include "platform/device.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ios>


namespace {

// Only the first 64 KiB of the settings file are read, and lines longer than
// 4 KiB are skipped: the simulator writes nothing of that size.
constexpr size_t kMaxSettingsBytes = 64 * 1024;
constexpr size_t kMaxSettingsLine = 4096;

std::string trim(const std::string &s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

bool equal_nocase(const std::string &a, const char *b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Looks key up in section [device] of the settings file; false when the file,
// the section or the key is missing.  Comment lines start with ';' or '#';
// lines without '=' are skipped.
bool settings_file_value(const std::string &path, const char *key, std::string *value)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string text(kMaxSettingsBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    bool inDevice = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() > kMaxSettingsLine)
            continue;
        std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        if (t[0] == '[') {
            size_t close = t.find(']');
            inDevice = close != std::string::npos && equal_nocase(trim(t.substr(1, close - 1)), "device");
            continue;
        }
        if (!inDevice)
            continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos)
            continue;
        if (equal_nocase(trim(t.substr(0, eq)), key)) {
            *value = trim(t.substr(eq + 1));
            return true;
        }
    }
    return false;
}

}  // namespace

namespace {

// The root for a value of CORTALIX_ROOT: "/" when empty, no trailing slash.
std::string make_root(const std::string &env)
{
    if (env.empty())
        return std::string(1, '/');
    std::string root;
    if (env[0] != '/') {
        char buf[PATH_MAX];
        if (getcwd(buf, sizeof buf) != nullptr) {
            root.append(buf);
            if (root.back() != '/')
                root.push_back('/');
        }
    }
    root.append(env);
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

}  // namespace

const std::string &DeviceRoot(void)
{
    // Recomputed when the environment changes; a relative root is made
    // absolute against the directory current at that moment, so later
    // changes of the working directory do not move the world.
    static std::string s_strEnv;
    static std::string s_strRoot(1, '/');
    static bool s_bDone = false;
    const char *env = std::getenv("CORTALIX_ROOT");
    std::string cur = env ? env : "";
    if (!s_bDone || cur != s_strEnv) {
        s_bDone = true;
        s_strRoot = make_root(cur);
        s_strEnv.swap(cur);
    }
    return s_strRoot;
}

std::string DevicePath(const char *absolutePath)
{
    if (absolutePath == nullptr)
        return std::string();
    if (absolutePath[0] != '/')
        return absolutePath;
    if (std::strncmp(absolutePath, "/proc", 5) == 0 && (absolutePath[5] == '\0' || absolutePath[5] == '/'))
        return absolutePath;
    const std::string &root = DeviceRoot();
    if (root == "/")
        return absolutePath;
    return root + absolutePath;
}

std::string DeviceSetting(const char *key, const char *def)
{
    std::string fallback = def ? def : "";
    if (key == nullptr || key[0] == '\0')
        return fallback;
    std::string envName = "CORTALIX_";
    for (const char *p = key; *p; ++p)
        envName += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    // An empty variable counts as unset.
    const char *env = std::getenv(envName.c_str());
    if (env != nullptr && env[0] != '\0')
        return env;
    std::string value;
    if (settings_file_value(DevicePath("/sim/settings.ini"), key, &value))
        return value;
    return fallback;
}

namespace {

std::string s_szDeviceCharset = "ISO-8859-1";
unsigned s_uDeviceCharsetGeneration = 0;

}  // namespace

void SetDeviceCharset(const char *iconvName)
{
    if (iconvName == nullptr || iconvName[0] == '\0' || s_szDeviceCharset == iconvName)
        return;
    s_szDeviceCharset = iconvName;
    ++s_uDeviceCharsetGeneration;
}

const char *GetDeviceCharset(void)
{
    return s_szDeviceCharset.c_str();
}

unsigned GetDeviceCharsetGeneration(void)
{
    return s_uDeviceCharsetGeneration;
}

int getLanguage(int)
{
    std::string v = trim(DeviceSetting("language", "0"));
    if (v.empty())
        return 0;
    errno = 0;
    char *end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    if (errno != 0 || end == v.c_str() || *end != '\0' || n < 0 || n > 16)
        return 0;
    return static_cast<int>(n);
}

int eg_FlashRead(void *buf, long offset, long len)
{
    if (buf == nullptr || offset < 0 || len < 0 || len > INT_MAX)
        return -1;
    auto *out = static_cast<unsigned char *>(buf);
    std::memset(out, 0xFF, static_cast<size_t>(len));
    std::string path = DeviceSetting("flash_image", (DevicePath("/sim/flash.bin")).c_str());
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return static_cast<int>(len);
    long done = 0;
    while (done < len) {
        if (offset > LONG_MAX - done)
            break;
        ssize_t r = pread(fd, out + done, static_cast<size_t>(len - done), static_cast<off_t>(offset + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += r;
    }
    close(fd);
    // A short read left the 0xFF of erased flash in place; a failed read
    // mid-way may have left garbage behind the bytes read, so restore it.
    std::memset(out + done, 0xFF, static_cast<size_t>(len - done));
    return static_cast<int>(len);
}
