// Start-up calls of the window system and the client requests to its server.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/internal.h"

namespace {

std::string s_strSysCharset;
bool s_bExtInited = false;
bool s_bDesktopRectSet = false;
RECT s_rcDesktop{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
bool s_bTextEntry = false;

// The version date the server reports (any date after 2004-06-21 has the
// English input method).
constexpr int32_t kSysVersionDate = 20061115;
constexpr int32_t kSysVersionArg = 7;
constexpr int32_t kImeMessage = 342;
constexpr size_t kImeRecordWords = 7;

int32_t word_at(const void *data, size_t index)
{
    // The record is built in memory by the caller, so it is in host order.
    int32_t v;
    std::memcpy(&v, static_cast<const unsigned char *>(data) + index * sizeof v, sizeof v);
    return v;
}

int request_sysversion(const REQUEST &req, void *result, int len_rslt)
{
    if (req.data == nullptr || req.len_data != sizeof(int32_t) || word_at(req.data, 0) != kSysVersionArg)
        return -1;
    if (result == nullptr || len_rslt < static_cast<int>(sizeof(int32_t)))
        return -1;
    std::memcpy(result, &kSysVersionDate, sizeof kSysVersionDate);
    return 0;
}

// Record of seven words: target window, message, wParam, lParam and three
// words the server keeps for itself.  Message 342 drives the input method;
// every form of it leaves English text entry on.  Other messages are
// accepted and have no effect here.
int request_imemessage(const REQUEST &req)
{
    if (req.data == nullptr || req.len_data != kImeRecordWords * sizeof(int32_t))
        return -1;
    if (word_at(req.data, 1) == kImeMessage) {
        s_bTextEntry = true;
        if (screen_is_open() && screen_backend() == &g_ScreenDesktop)
            desktop_text_input(true);
    }
    return 0;
}

}  // namespace

BOOL SetSysCharset(const char *charset)
{
    if (charset == nullptr || charset[0] == '\0')
        return FALSE;
    s_strSysCharset = charset;
    return TRUE;
}

BOOL InitMiniGUIExt(void)
{
    s_bExtInited = true;
    return TRUE;
}

void MiniGUIExtCleanUp(void)
{
    s_bExtInited = false;
}

BOOL SetDesktopRect(int lx, int ty, int rx, int by)
{
    if (rx <= lx || by <= ty)
        return FALSE;
    s_rcDesktop = RECT{lx, ty, rx, by};
    s_bDesktopRectSet = true;
    return TRUE;
}

int cli_request(PREQUEST request, void *result, int len_rslt)
{
    if (request == nullptr)
        return -1;
    switch (request->id) {
    case REQID_SYSVERSION:
        return request_sysversion(*request, result, len_rslt);
    case REQID_IMEMESSAGE:
        return request_imemessage(*request);
    default:
        return -1;
    }
}

const char *startup_sys_charset(void)
{
    return s_strSysCharset.c_str();
}

BOOL startup_desktop_rect(RECT *prc)
{
    if (prc != nullptr)
        *prc = s_rcDesktop;
    return s_bDesktopRectSet ? TRUE : FALSE;
}

bool startup_ext_inited(void)
{
    return s_bExtInited;
}

bool startup_text_entry_on(void)
{
    return s_bTextEntry;
}
