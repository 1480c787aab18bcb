// The trouble code screen.
#include "screens/ShowTroubleCode.h"

#include <algorithm>
#include <vector>

#include "resources/Language.h"
#include "resources/SearchID.h"
#include "screens/ScreenCallouts.h"
#include "screens/Show.h"
#include "screens/Toolbar.h"
#include "shell/CommunicationPacketFormat.h"
#include "widgets/ListCtrlFormat.h"
#include "widgets/SharedFonts.h"

// Accepts a packet only when it has a readable length (PayloadEnd is not null, so the length is at
// least the header size) and a trouble code; every other packet yields no entries.
static bool IsTroubleCodePacket(const unsigned char *pPacket)
{
    return pPacket != nullptr && PayloadEnd(pPacket) != nullptr &&
           (pPacket[PACKET_CODE] == CPT_TROUBLE_CODE || pPacket[PACKET_CODE] == CPT_TROUBLE_CODE_EX);
}

// Entry k takes ID indices 2k (code) and 2k+1 (status), because IDAddress counts two IDs per
// entry; for example, k = 3 reads IDs 6 and 7, which for the plain code lie at payload offsets 1 +
// 4·6 = 25 and 29. The out-pointers may be null, and they are written only after every part has
// been found, so they are left untouched on false.
bool TroubleCodeEntry(const unsigned char *pPacket, int k, const unsigned char **ppCodeID,
                      const unsigned char **ppStatusID, const char **ppCodeText)
{
    if (!IsTroubleCodePacket(pPacket) || k < 0)
        return false;
    const unsigned char *pCodeID = PacketID(pPacket, 2 * k);
    const unsigned char *pStatusID = PacketID(pPacket, 2 * k + 1);
    const char *pCodeText = nullptr;
    if (pCodeID == nullptr || pStatusID == nullptr)
        return false;
    // Only the extended code carries a text; PacketText(k) walks the items of two IDs and a text,
    // one item per entry.
    if (pPacket[PACKET_CODE] == CPT_TROUBLE_CODE_EX) {
        // An entry whose text runs off the packet is cut off: not shown.
        pCodeText = PacketText(pPacket, k);
        if (pCodeText == nullptr)
            return false;
    }
    if (ppCodeID != nullptr)
        *ppCodeID = pCodeID;
    if (ppStatusID != nullptr)
        *ppStatusID = pStatusID;
    if (ppCodeText != nullptr)
        *ppCodeText = pCodeText;
    return true;
}

int TroubleCodeEntries(const unsigned char *pPacket)
{
    if (!IsTroubleCodePacket(pPacket))
        return 0;
    const unsigned char *pPayload = pPacket + PACKET_PAYLOAD;
    // Never negative, since IsTroubleCodePacket has already checked that the length covers the
    // header.
    const long lPayload = PayloadEnd(pPacket) - pPayload;
    int iCount = 0;
    if (pPacket[PACKET_CODE] == CPT_TROUBLE_CODE)
        iCount = lPayload >= 1 ? pPayload[0] : 0;
    else
        iCount = lPayload >= 2 ? static_cast<int>(GetBigEndian16(pPayload)) : 0;
    // Entries are walked in order: the first that is not wholly inside ends
    // the list.  The entries of a packet lie one after another, so the last
    // whole entry is found by halving.
    int iLow = 0, iHigh = iCount;
    // Entry iLow - 1 is always whole (or iLow is 0), and entries at iHigh and beyond are not. iMid
    // rounds up so the range shrinks even when iHigh = iLow + 1. Example: count 5 with entries 0
    // to 2 whole: mid 3 (entry 2 whole) gives low 3; mid 4 (entry 3 cut) gives high 3; the result
    // is 3.
    while (iLow < iHigh) {
        const int iMid = iLow + (iHigh - iLow + 1) / 2;
        if (TroubleCodeEntry(pPacket, iMid - 1, nullptr, nullptr, nullptr))
            iLow = iMid;
        else
            iHigh = iMid - 1;
    }
    return iLow;
}

void OnCreateTroubleCode(void)
{
    const unsigned char *pPacket = pShareAddress;
    if (pPacket == nullptr)
        return;
    const unsigned char ucCode = pPacket[PACKET_CODE];
    const int iLanguage = GetLanguage();

    ListCtrl *pBody = ShowReplaceList(&pBodyData, SHOW_RC_BODY, LCS_TITLED | LCS_SINGLESELECT,
                                      LISTCTRL_VARIABLE_ROWS, nullptr, nullptr);
    if (pBody != nullptr) {
        // Tags the body with the packet code; ScreenKind in the toolbar reads it back to choose
        // what each button does.
        ListCtrlSetWndID(pBody, ucCode);
        ListCtrlSetFont(pBody, pFontMenuTitle, nullptr);
        ListCtrlSetTitle(pBody, ShowText[ST_TROUBLE_CODE][iLanguage]);
        FileIssue *pCodeLib = SearchIdOpenFile(FileName[FN_TCODE]);
        FileIssue *pStatusLib = SearchIdOpenFile(FileName[FN_TCODES]);
        const int iCount = TroubleCodeEntries(pPacket);
        std::vector<char> buffer(TROUBLE_CODE_ROW_SIZE);
        for (int i = 0; i < iCount; ++i) {
            const unsigned char *pCodeID = nullptr;
            const unsigned char *pStatusID = nullptr;
            const char *pCodeText = nullptr;
            // Entries are whole as a prefix, so the first failure ends the rows.
            if (!TroubleCodeEntry(pPacket, i, &pCodeID, &pStatusID, &pCodeText))
                break;
            // The buffer is cleared for each row so that no text from the previous row is left
            // behind its end.
            std::fill(buffer.begin(), buffer.end(), '\0');
            ListCtrlFormatTroubleCode(pCodeID, pStatusID, pCodeLib, pStatusLib, buffer.data(), TROUBLE_CODE_ROW_SIZE,
                                      pBody->iColNum, pCodeText);
            ListCtrlAddItem(pBody, buffer.data());
        }
        WriteDtcDataToPipe(pPacket, pBody, pShowData);
        SearchIdCloseFile(pStatusLib);
        SearchIdCloseFile(pCodeLib);
    }

    // Runs even when the body list could not be made, so the bars are always rebuilt.
    CreateListScreenBars(false);
}
