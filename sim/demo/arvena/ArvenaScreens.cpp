// Screens of the ARVENA program (see ArvenaScreens.h).
#include "ArvenaScreens.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ArvenaIds.h"
#include "diagapi/ShowInterface.h"

namespace {

// A live page whose show call has not been answered for this long means the
// shell is gone: the page is left.
constexpr double LIVE_LOST_SECONDS = 5.0;
// Pause between two refreshes of a live page: the display interface sends a
// page at most every 400 ms (300 ms for actuation tests) and returns at once
// when called sooner.
constexpr int LIVE_PAUSE_MS = 50;

std::string Number(long lValue)
{
    return std::to_string(lValue);
}

// The actuation test's show call gives -1 both for a page not sent (too
// soon) and for a shell that cannot be reached: the watch tells them apart
// by the time since the last answered page.
struct LiveWatch {
    double dLastAnswer = VehicleSeconds();
    // True when the shell has not answered for too long.
    bool Lost(bool bAnswered)
    {
        if (bAnswered)
            dLastAnswer = VehicleSeconds();
        return VehicleSeconds() - dLastAnswer > LIVE_LOST_SECONDS;
    }
};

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
// page and returns the show call's result (0: nothing happened, or the page
// was not sent because the previous one is too recent).
template <typename Page> void RunLivePage(const char *szName, Page page)
{
    ArvenaLog(std::string("show datastream ") + szName);
    for (;;) {
        // -1: the shell could not be reached; 0xFF: the user left.
        const int iAnswer = page();
        if (iAnswer < 0 || iAnswer == 0xFF) {
            ArvenaLog(std::string("back datastream ") + szName);
            return;
        }
        ArvenaSleepMs(LIVE_PAUSE_MS);
    }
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
        const int iResult = ShowVwDataStream();
        // Paging past the first or last page of a group asks for the
        // previous or next group; the groups form a ring.
        if (iResult == 1 || iResult == 2) {
            group = iResult == 2 ? (group + 1) % groups.size() : (group + groups.size() - 1) % groups.size();
            ArvenaLog(std::string("group datastream ") + szName + " " + Number(static_cast<long>(group + 1)));
            return 0;
        }
        return iResult;
    });
}

void ArvenaLiveQuick(const char *szName, const std::vector<unsigned int> &items)
{
    // The compact page is sent by narrowing a value page in place: its
    // 16-bit item count and the 16 bits behind it keep only their low bytes,
    // and everything after them moves down by two.  So the page is built
    // with the first name ID starting one byte early: a carrier item whose
    // ID holds a zero byte and the first three bytes of the real ID, and
    // whose value text begins with the ID's last byte.
    std::vector<unsigned int> shown;
    for (unsigned int uiItem : items)
        if ((uiItem & 0xFF) != 0 && shown.size() < 255)
            shown.push_back(uiItem);
    if (shown.empty())
        return;
    RunLivePage(szName, [&shown] {
        InitDataStream();
        for (size_t i = 0; i < shown.size(); ++i) {
            const std::string value = VehicleValue(shown[i]);
            if (i == 0) {
                const std::string carried = std::string(1, static_cast<char>(shown[0] & 0xFF)) + value;
                AddDataStreamItem(shown[0] >> 8, carried.c_str());
            } else {
                AddDataStreamItem(shown[i], value.c_str());
            }
        }
        return ShowAudiDataStream();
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
    for (;;) {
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
        ArvenaSleepMs(LIVE_PAUSE_MS);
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
