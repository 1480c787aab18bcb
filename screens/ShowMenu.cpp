// The menu screen.
#include "screens/ShowMenu.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "shell/DisplayLayout.h"
#include "resources/Language.h"
#include "screens/ScreenCallouts.h"
#include "screens/Show.h"
#include "screens/Toolbar.h"
#include "shell/CommunicationPacketFormat.h"
#include "widgets/SharedFonts.h"
#include "widgets/ListCtrlFormat.h"

// Format of a title whose ID is not in the text library; each of the four ID bytes is printed in
// hex.
static const char MENU_TITLE_NOT_FOUND[] = "ID %x %x %x %x not found!!";

std::string MenuTitleText(const unsigned char *pID, FileIssue *pLib, const char *szNotFound)
{
    if (pID == nullptr)
        return std::string();
    if (GetBigEndian32(pID) == DISPLAY_NO_ID)
        return ShowText[ST_SELECT_MENU][GetLanguage()];
    // The buffer is one byte longer than the most IdSearch may write and is zero-filled, so the
    // text found always ends in a terminator.
    std::vector<char> buffer(MENU_TEXT_SIZE + 1, '\0');
    if (IdSearch(pID, buffer.data(), MENU_TEXT_SIZE, pLib) > 0)
        return buffer.data();
    // Four bytes give at most two hex digits each, so the formatted text fits 64 bytes; snprintf
    // would cut anything longer.
    char szText[64];
    snprintf(szText, sizeof szText, szNotFound, static_cast<unsigned>(pID[0]), static_cast<unsigned>(pID[1]),
             static_cast<unsigned>(pID[2]), static_cast<unsigned>(pID[3]));
    return szText;
}

void OnCreateMENU(void)
{
    const unsigned char *pPacket = pShareAddress;
    if (pPacket == nullptr)
        return;
    // Payload bytes 0 to 2; a payload too short to hold them holds no menu.
    const int iPayload = iShareLength - static_cast<int>(PACKET_HEADER_SIZE);
    // A field is read only when the payload extends past its offset; otherwise the given default
    // is used. For example, a one-byte payload yields only the byte at offset 0.
    auto field = [&](size_t offset, unsigned missing) {
        return iPayload > static_cast<int>(offset) ? pShowData[offset] : missing;
    };
    const unsigned ucSelected = field(MENU_SELECTED_ITEM, DISPLAY_NONE);
    const unsigned ucFirstLine = field(MENU_FIRST_VISIBLE, DISPLAY_NONE);
    // A missing count gives 0: the menu has no title or items, but the bars are still built.
    const int iCount = static_cast<int>(field(MENU_ID_COUNT, 0));

    ListCtrl *pBody = ShowReplaceList(&pBodyData, SHOW_RC_BODY, LCS_TITLED | LCS_SINGLESELECT,
                                      LISTCTRL_VARIABLE_ROWS, OnLButtonUP_MENU, OnPreDraw_MENU);
    if (pBody != nullptr) {
        ListCtrlSetWndID(pBody, CPT_MENU);
        ListCtrlSetFont(pBody, pFontMenuTitle, pFontMenuText);
        FileIssue *pLib = SearchIdOpenFile(FileName[FN_TEXT]);
        // One buffer serves every item; it is cleared per item so a shorter text keeps no tail of
        // the one before.
        std::vector<char> buffer(MENU_TEXT_SIZE);
        for (int i = 0; i < iCount; ++i) {
            // IDs that do not lie in the packet end the menu.
            const unsigned char *pID = PacketID(pPacket, i);
            if (pID == nullptr)
                break;
            // The first ID is the title, so list item i - 1 comes from packet ID i.
            if (i == 0) {
                ListCtrlSetTitle(pBody, MenuTitleText(pID, pLib, MENU_TITLE_NOT_FOUND).c_str());
                continue;
            }
            std::fill(buffer.begin(), buffer.end(), '\0');
            ListCtrlFormatMenu(pID, pLib, buffer.data(), MENU_TEXT_SIZE, pBody->iColNum);
            ListCtrlAddItem(pBody, buffer.data());
        }
        WriteMenuDataToPipe(pPacket, pBody);
        SearchIdCloseFile(pLib);
        // DISPLAY_NONE leaves the list's own selection and first line.
        if (ucSelected != DISPLAY_NONE)
            ListCtrlSelectItem(pBody, static_cast<int>(ucSelected));
        if (ucFirstLine != DISPLAY_NONE)
            ListCtrlSetFirstLineItem(pBody, static_cast<int>(ucFirstLine));
    }

    CreateListScreenBars(false);
}

void OnLButtonUP_MENU(int iItem)
{
    // One answer per packet: a second tap before the next request (before
    // the items are greyed out) sends nothing.
    if (iItem < 0 || pBodyData == nullptr || iForbidSendDataToDiagnose == 1)
        return;
    // An index past the items skips the pipe write but still answers.
    if (iItem < pBodyData->iItemNum && pBodyData->ItemText[iItem])
        WriteLButtonChickMenuDataToPipe(pBodyData->ItemText[iItem].get());
    // Set before answering, so any further tap on this packet returns at once.
    iForbidSendDataToDiagnose = 1;
    unsigned char answer[MENU_ANSWER_SIZE];
    // Both the item index and the first line are sent as single bytes.
    answer[MENU_ANSWER_ITEM] = static_cast<unsigned char>(iItem);
    answer[MENU_ANSWER_FIRST_VISIBLE] = static_cast<unsigned char>(BodyFirstLine());
    AnswerDiagnose(CPT_MENU, answer, sizeof answer);
}

void OnPreDraw_MENU(ListCtrl *pList)
{
    if (iForbidSendDataToDiagnose == 1)
        ListCtrlDisableAllItem(pList);
}
