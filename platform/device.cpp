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

#include "resources/PrivateProFile.h"

namespace {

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

// Looks key up in section [device] of the settings file through the profile
// module's settings rules (comment lines start with ';' or '#', lines without
// a name and '=' are skipped, names compare without regard to case, blanks
// round names and values are dropped); false when the file, the section or
// the key is missing.
bool settings_file_value(const std::string &path, const char *key, std::string *value)
{
    std::string buf(256, '\0');
    for (;;) {
        const int n = GetProFileSetting("device", key, buf.data(), static_cast<int>(buf.size()), path.c_str());
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) < buf.size()) {
            value->assign(buf.data(), static_cast<size_t>(n));
            return true;
        }
        buf.assign(static_cast<size_t>(n) + 1, '\0');  // cut short: again with room for all of it
    }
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
