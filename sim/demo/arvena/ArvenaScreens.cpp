// Screens of the ARVENA program (see ArvenaScreens.h).
#include "ArvenaScreens.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ArvenaIds.h"
#include "diagapi/ShowInterface.h"

namespace {

// A live page whose show call has not been answered for this long means the
// shell is gone: the page is left.
constexpr double LIVE_LOST_SECONDS = 5.0;
// Pause between two refreshes of a live page.  The display interface sends
// a page at most every 400 ms (300 ms for actuation tests) and returns at
// once when called sooner; pausing a little longer than that after each
// answer makes every call send its page, so that each page moves the
// vehicle's clock on by one interval.
constexpr int DATA_STREAM_PAUSE_MS = 410;
constexpr int ACTUATION_PAUSE_MS = 310;
constexpr double DATA_STREAM_PAGE_SECONDS = 0.4;
constexpr double ACTUATION_PAGE_SECONDS = 0.3;
// A held live screen looks for its release this often.
constexpr int HOLD_POLL_MS = 50;
// The file that holds live screens (see WaitWhileHeld).
constexpr char HOLD_FILE[] = "LIVE_HOLD.TXT";

std::string Number(long lValue)
{
    return std::to_string(lValue);
}

double MonotonicSeconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The actuation test's show call gives -1 both for a page not sent (too
// soon) and for a shell that cannot be reached: the watch tells them apart
// by the time since the last answered page.
struct LiveWatch {
    double dLastAnswer = MonotonicSeconds();
    // True when the shell has not answered for too long.
    bool Lost(bool bAnswered)
    {
        if (bAnswered)
            dLastAnswer = MonotonicSeconds();
        return MonotonicSeconds() - dLastAnswer > LIVE_LOST_SECONDS;
    }
};

// The page number in the hold file, or -1 when there is none (no file, or
// a file that does not begin with a number).
long HoldPage(void)
{
    int fd = open(HOLD_FILE, O_RDONLY);
    if (fd < 0)
        return -1;
    char text[32];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return -1;
    text[n] = 0;
    char *end = nullptr;
    errno = 0;
    const long lPage = strtol(text, &end, 10);
    if (end == text || errno != 0 || lPage < 0)
        return -1;
    return lPage;
}

// Lets the world's tests stop a live screen at a page they know: while the
// file LIVE_HOLD.TXT in the working directory names a page n (decimal) and
// the screen has sent n pages, the next page waits, sending nothing, until
// the file names a later page or is removed.  Pages count from 1 for each
// live screen.  The screen on display stays as the shell drew page n; the
// user's actions reach the program with the answer to the next page.  The
// log says "hold <kind> <name> <n>" (kind: datastream or actuation) when the
// screen stops.
void WaitWhileHeld(const char *szKind, const char *szName, long lNextPage)
{
    const pid_t parent = getppid();
    bool bLogged = false;
    for (;;) {
        const long lHold = HoldPage();
        // A shell that has gone (the program's parent changed) is noticed
        // by the next page.
        if (lHold < 0 || lNextPage <= lHold || getppid() != parent)
            return;
        if (!bLogged) {
            ArvenaLog(std::string("hold ") + szKind + " " + szName + " " + Number(lNextPage - 1));
            bLogged = true;
        }
        ArvenaSleepMs(HOLD_POLL_MS);
    }
}

}  // namespace

void ArvenaLog(const std::string &line)
{
    int fd = open("DIAG_LOG.TXT", O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
}

int ArvenaLanguage(void)
{
    return GetLanguage();
}

std::string ArvenaSay(ArvenaPhrase ePhrase, const std::vector<std::string> &args)
{
    return ArvenaPhraseText(GetLanguage(), ePhrase, args);
}

void ArvenaSleepMs(int iMilliseconds)
{
    struct timespec pause = {iMilliseconds / 1000, static_cast<long>(iMilliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

int ArvenaShowMenu(ArvenaMenu &menu)
{
    int result = InitMenuID(menu.uiTitle);
    for (unsigned int uiItem : menu.items)
        if (result >= 0)
            result = AddMenuTextID(uiItem);
    if (result < 0) {
        ArvenaLog(std::string("error ") + menu.szName + " " + Number(result));
        return -1;
    }
    ArvenaLog(std::string("show ") + menu.szName);
    unsigned short usFirst = menu.usFirstVisible;
    const int iItem = ShowMenuGetSelectedItem(menu.iSelected, menu.usFirstVisible, &usFirst);
    if (iItem < 0 || iItem >= static_cast<int>(menu.items.size())) {
        ArvenaLog(std::string("back ") + menu.szName);
        return -1;
    }
    menu.iSelected = iItem;
    menu.usFirstVisible = usFirst;
    ArvenaLog(std::string("pick ") + menu.szName + " " + Number(iItem));
    return iItem;
}

// ---------------------------------------------------------------- trouble codes
namespace {

// The trouble-code hook: the code text that the shell shows when its
// library lacks the code.
void TroubleCodeString(unsigned int uiTroubleCodeID, char *szText, int iSize)
{
    if (szText == nullptr || iSize < 1)
        return;
    snprintf(szText, static_cast<size_t>(iSize), "%s", VehicleTroubleCodeText(uiTroubleCodeID));
}

}  // namespace

void ArvenaShowTroubleCodes(const char *szName, ArvenaSystem eSystem)
{
    SetTroubleCodeCallBackFunction(TroubleCodeString);
    InitTroubleCode();
    const std::vector<TroubleCodeEntry> &codes = VehicleTroubleCodes(eSystem);
    for (const TroubleCodeEntry &entry : codes)
        AddTroubleCode(entry.uiCode, entry.uiStatus);
    ArvenaLog(std::string("show troublecodes ") + szName + " " + Number(static_cast<long>(codes.size())));
    ShowTroubleCode();
    ArvenaLog(std::string("back troublecodes ") + szName);
}

void ArvenaClearTroubleCodes(const char *szName, ArvenaSystem eSystem)
{
    const std::string name = std::string(szName) + "-clear";
    // YES answers 2, NO 3.
    if (ArvenaMessage(name.c_str(), M_CLEAR_ASK, T_CLEAR_CODES, MB_TYPE_YESNO) != MB_ANSWER_YES)
        return;
    ArvenaMessageText(name.c_str(),
                      ArvenaSay(PH_CLEARING_CODES),
                      ArvenaSay(PH_TITLE_CLEAR_CODES).c_str(), MB_TYPE_NO_BUTTON);
    ArvenaSleepMs(1200);
    VehicleClearTroubleCodes(eSystem);
    ArvenaMessage(name.c_str(), VehicleTroubleCodes(eSystem).empty() ? M_CLEARED : M_NOT_CLEARED, T_CLEAR_CODES, MB_TYPE_OK);
}

// ---------------------------------------------------------------- live data
namespace {

// Runs a live page until its answer says "leave": page() builds and sends a
// page and returns the show call's result (0: nothing happened).
template <typename Page> void RunLivePage(const char *szName, Page page)
{
    ArvenaLog(std::string("show datastream ") + szName);
    for (long lPage = 1;; ++lPage) {
        WaitWhileHeld("datastream", szName, lPage);
        VehicleAdvance(DATA_STREAM_PAGE_SECONDS);
        // -1: the shell could not be reached; 0xFF: the user left.
        const int iAnswer = page();
        if (iAnswer < 0 || iAnswer == 0xFF) {
            ArvenaLog(std::string("back datastream ") + szName);
            return;
        }
        ArvenaSleepMs(DATA_STREAM_PAUSE_MS);
    }
}

// The group after a page's answer: paging past the first or last page of a
// group asks for the previous (1) or next (2) group; the groups form a
// ring.  Returns the answer for RunLivePage.
int FollowGroup(const char *szName, size_t nGroups, size_t &group, int iAnswer)
{
    if (iAnswer != 1 && iAnswer != 2)
        return iAnswer;
    group = iAnswer == 2 ? (group + 1) % nGroups : (group + nGroups - 1) % nGroups;
    ArvenaLog(std::string("group datastream ") + szName + " " + Number(static_cast<long>(group + 1)));
    return 0;
}

}  // namespace

void ArvenaLiveData(const char *szName, const std::vector<unsigned int> &items)
{
    RunLivePage(szName, [&items] {
        InitDataStream();
        for (unsigned int uiItem : items)
            AddDataStreamItem(uiItem, VehicleValue(uiItem).c_str());
        const int iResult = ShowDataStream();
        return iResult == 1 ? 0xFF : iResult;
    });
}

void ArvenaLiveGroups(const char *szName, const std::vector<ArvenaGroup> &groups)
{
    if (groups.empty())
        return;
    size_t group = 0;
    RunLivePage(szName, [&] {
        InitVwDataStream();
        for (const ArvenaGroupItem &item : groups[group])
            AddVwDataStreamItem(item.uiItem, item.uiUnit, VehicleValue(item.uiItem).c_str());
        return FollowGroup(szName, groups.size(), group, ShowVwDataStream());
    });
}

void ArvenaLiveQuick(const char *szName, const std::vector<std::vector<unsigned int>> &groups)
{
    if (groups.empty())
        return;
    size_t group = 0;
    RunLivePage(szName, [&] {
        InitDataStream();
        for (unsigned int uiItem : groups[group])
            AddDataStreamItem(uiItem, VehicleValue(uiItem).c_str());
        return FollowGroup(szName, groups.size(), group, ShowAudiDataStream());
    });
}

void ArvenaSelectLiveData(const char *szName, const std::vector<unsigned int> &items, std::vector<bool> &selected)
{
    selected.resize(items.size(), false);
    int iFirstVisible = 0;
    for (;;) {
        InitStreamSelectedBox();
        for (unsigned int uiItem : items)
            AddStreamSelectBox(uiItem);
        std::vector<unsigned char> bitmap((items.size() + 7) / 8, 0);
        for (size_t i = 0; i < items.size(); ++i)
            if (selected[i])
                bitmap[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
        ArvenaLog(std::string("show select ") + szName);
        if (ShowStreamSelect(&iFirstVisible, bitmap.data()) != 0) {
            ArvenaLog(std::string("back select ") + szName);
            return;
        }
        std::vector<unsigned int> chosen;
        for (size_t i = 0; i < items.size(); ++i) {
            selected[i] = (bitmap[i / 8] & (0x80 >> (i % 8))) != 0;
            if (selected[i])
                chosen.push_back(items[i]);
        }
        ArvenaLog(std::string("answer select ") + szName + " " + Number(static_cast<long>(chosen.size())));
        ArvenaLiveData(szName, chosen);
    }
}

// ---------------------------------------------------------------- actuation tests
void ArvenaRunActuationTest(const ArvenaActuationTest &test)
{
    if (test.buttons.empty())
        return;
    ArvenaLog(std::string("show actuation ") + test.szName);
    VehicleStopActuators();
    LiveWatch watch;
    // Pages shown, from 1; a page that the interface did not send (too soon
    // after the last one) is built again and counts once.
    long lPage = 1;
    for (;;) {
        WaitWhileHeld("actuation", test.szName, lPage);
        // The first two buttons open the page, the others are added to it.
        if (test.buttons.size() >= 2)
            InitActiveTest(2, test.buttons[0], test.buttons[1]);
        else
            InitActiveTest(1, test.buttons[0]);
        for (size_t i = 2; i < test.buttons.size(); ++i)
            ActiveTestAddButton(test.buttons[i]);
        for (unsigned int uiItem : test.items)
            AddActiveTestItem(uiItem, VehicleValue(uiItem).c_str());
        const int iButton = ShowActiveTestItemUseTitleID(test.uiTitle);
        // Only a page on display moves the vehicle on, so that the values
        // follow the pages as on the live data screens.
        if (iButton >= 0) {
            VehicleAdvance(ACTUATION_PAGE_SECONDS);
            ++lPage;
        }
        if (watch.Lost(iButton >= 0)) {
            ArvenaLog(std::string("lost actuation ") + test.szName);
            break;
        }
        if (iButton >= 0 && iButton < static_cast<int>(test.buttons.size())) {
            ArvenaLog(std::string("button actuation ") + test.szName + " " + Number(iButton));
            if (test.buttons[static_cast<size_t>(iButton)] == B_EXIT) {
                ArvenaLog(std::string("back actuation ") + test.szName);
                break;
            }
            VehicleToggleActuator(test.buttons[static_cast<size_t>(iButton)]);
        } else if (iButton >= 0 && iButton != 0xFF) {
            // An answer that names none of this test's buttons: logged, so
            // that a shell reporting a button never shown is seen.
            ArvenaLog(std::string("stray actuation ") + test.szName + " " + Number(iButton));
        }
        ArvenaSleepMs(ACTUATION_PAUSE_MS);
    }
    VehicleStopActuators();
}

// ---------------------------------------------------------------- message boxes
int ArvenaMessage(const char *szName, unsigned int uiMessage, unsigned int uiTitle, unsigned short usType)
{
    ArvenaLog(std::string("show message ") + szName + " " + Number(usType));
    const int iAnswer = ShowMessageBoxID(uiMessage, uiTitle, usType);
    if (usType != 5)
        ArvenaLog(std::string("answer message ") + szName + " " + Number(iAnswer));
    return iAnswer;
}

int ArvenaMessageText(const char *szName, const std::string &message, const char *szTitle, unsigned short usType)
{
    ArvenaLog(std::string("show message ") + szName + " " + Number(usType));
    const int iAnswer = ShowMessageBox(message.c_str(), szTitle, usType);
    if (usType != 5)
        ArvenaLog(std::string("answer message ") + szName + " " + Number(iAnswer));
    return iAnswer;
}
