// Display calls that build their whole request in one go: message boxes,
// input boxes, the picture page and the file dialog, with the twins that take
// text IDs instead of texts.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/DisplayLayout.h"
#include "diagapi/ShowInterface.h"
#include "diagapi/ShowInterfacePacket.h"
#include "shell/CommunicationPacketFormat.h"

// Texts that stand in for a text ID that is not in the text library.
static const char NOT_FOUND_MESSAGE[] = "Not found contain text ID";
static const char NOT_FOUND_TITLE[] = "Not found title text ID";
static const char NOT_FOUND_PROMPT[] = "Not fount contain text ID";
static const char NOT_FOUND_INPUT_TITLE[] = "Not fount title text ID";

// Copies at most iMaxChars characters of the text, zero-terminated, into the
// buffer and returns the count copied.
static int CopyAnswer(const std::string &text, char *pBuffer, int iMaxChars)
{
    size_t len = text.size();
    if (iMaxChars < 0)
        iMaxChars = 0;
    if (len > static_cast<size_t>(iMaxChars))
        len = static_cast<size_t>(iMaxChars);
    memcpy(pBuffer, text.data(), len);
    pBuffer[len] = '\0';
    return static_cast<int>(len);
}

// The buffer size that the input calls use: at most one request.
static int UsableSize(int iSize)
{
    return iSize > static_cast<int>(DIAG_PACKET_MAX) ? static_cast<int>(DIAG_PACKET_MAX) : iSize;
}

// ---------------------------------------------------------------- message boxes
int ShowMessageBox(const char *szMessage, const char *szTitle, unsigned short usType)
{
    if (usType == MB_TYPE_NO_BUTTON) {
        int built = DiagPacketBuild(CPT_NO_BUTTON_BOX, nullptr, 0, {szTitle, szMessage});
        if (built != 0)
            return built;
        // Answered at once, with nothing in it.
        return NotifyShowProcessDataReadyWaitAnswer() == 0 ? 0 : -1;
    }
    const unsigned char type = static_cast<unsigned char>(usType & 0xFF);
    int built = DiagPacketBuild(CPT_MESSAGE_BOX, &type, 1, {szTitle, szMessage});
    if (built != 0)
        return built;
    if (NotifyShowProcessDataReadyWaitAnswer() != 0)
        return -1;
    return DiagAnswerByte(0);
}

int ShowMessageBoxID(unsigned int uiMessageID, unsigned int uiTitleID, unsigned short usType)
{
    std::string message = DiagTextOfId(uiMessageID, NOT_FOUND_MESSAGE, true);
    std::string title = DiagTextOfId(uiTitleID, NOT_FOUND_TITLE, true);
    return ShowMessageBox(message.c_str(), title.c_str(), usType);
}

// ---------------------------------------------------------------- integer input
// The value of an edit text that came back as a text answer (the Enter key
// of the input screen): its leading digits; -1 when they make 2 to the power
// 32 or more.
static int IntegerFromText(const std::string &text)
{
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX)
            return -1;
    }
    return static_cast<int>(static_cast<uint32_t>(value));
}

int InputInteger(const char *szPrompt, const char *szTitle)
{
    int built = DiagPacketBuild(CPT_INPUT_INTEGER, nullptr, 0, {szTitle, szPrompt});
    if (built != 0)
        return built;
    if (NotifyShowProcessDataReadyWaitAnswer() != 0)
        return -1;
    if (DiagAnswerCode() == CPT_INPUT_STRING)
        return IntegerFromText(DiagAnswerText(0));
    size_t size = 0;
    const unsigned char *answer = DiagAnswer(&size);
    if (answer == nullptr || size < INPUT_INTEGER_ANSWER_SIZE)
        return -1;
    // The value comes in the machine's own byte order.
    return static_cast<int>(static_cast<uint32_t>(GetNative32(answer)));
}

int InputIntegerID(unsigned int uiPromptID, unsigned int uiTitleID)
{
    std::string prompt = DiagTextOfId(uiPromptID, NOT_FOUND_PROMPT, false);
    std::string title = DiagTextOfId(uiTitleID, NOT_FOUND_INPUT_TITLE, false);
    return InputInteger(prompt.c_str(), title.c_str());
}

// ---------------------------------------------------------------- text input
int InputString(const char *szPrompt, const char *szTitle, char *pBuffer, int iSize)
{
    if (pBuffer == nullptr || iSize < 1)
        return DIAG_ERR_ARGUMENT;
    int built = DiagPacketBuild(CPT_INPUT_STRING, nullptr, 0, {szTitle, szPrompt});
    if (built != 0)
        return built;
    if (NotifyShowProcessDataReadyWaitAnswer() != 0)
        return -1;
    return CopyAnswer(DiagAnswerText(0), pBuffer, UsableSize(iSize) - 1);
}

int InputStringID(unsigned int uiPromptID, unsigned int uiTitleID, char *pBuffer, int iSize)
{
    std::string prompt = DiagTextOfId(uiPromptID, NOT_FOUND_PROMPT, false);
    std::string title = DiagTextOfId(uiTitleID, NOT_FOUND_INPUT_TITLE, false);
    return InputString(prompt.c_str(), title.c_str(), pBuffer, iSize);
}

int InputStringEx(const char *szPrompt, const char *szTitle, const char *szInitial, char *pBuffer, int iSize)
{
    if (szPrompt == nullptr || szTitle == nullptr || pBuffer == nullptr || iSize < 1 ||
        (szInitial != nullptr && szInitial[0] != '\0'))
        return DIAG_ERR_ARGUMENT;
    int built = DiagPacketBuild(CPT_INPUT_STRING_EX, nullptr, 0, {szTitle, szPrompt, ""});
    if (built != 0)
        return built;
    if (NotifyShowProcessDataReadyWaitAnswer() != 0)
        return -1;
    int flag = DiagAnswerByte(INPUT_ANSWER_FLAG);
    if (flag <= 0)
        return -1;  // cancelled (or no answer)
    return CopyAnswer(DiagAnswerText(INPUT_ANSWER_TEXT), pBuffer, UsableSize(iSize) - 2);
}

int InputStringExID(unsigned int uiPromptID, unsigned int uiTitleID, const char *szInitial, char *pBuffer,
                    int iSize)
{
    std::string prompt = DiagTextOfId(uiPromptID, NOT_FOUND_PROMPT, false);
    std::string title = DiagTextOfId(uiTitleID, NOT_FOUND_INPUT_TITLE, false);
    return InputStringEx(prompt.c_str(), title.c_str(), szInitial, pBuffer, iSize);
}

// ---------------------------------------------------------------- numeric input
double InputNumericFunction(const char *szPrompt, const char *szTitle, double dInitial, short sDecimals,
                            int *pbOK)
{
    if (pbOK != nullptr)
        *pbOK = 0;
    int decimals = sDecimals;
    if (decimals < 0 || decimals > INPUT_NUMERIC_MAX_DECIMALS)
        decimals = 2;
    char format[16];
    snprintf(format, sizeof format, "%%.%-df", decimals);
    // A double in fixed-point notation has at most 309 digits before the point.
    char initial[400];
    snprintf(initial, sizeof initial, format, dInitial);
    const unsigned char places = static_cast<unsigned char>(decimals);
    if (DiagPacketBuild(CPT_INPUT_NUMERIC, nullptr, 0, {szTitle, szPrompt, initial}, &places, 1) != 0)
        return 0;
    if (NotifyShowProcessDataReadyWaitAnswer() != 0)
        return 0;

    std::string text;
    bool ok = false;
    if (DiagAnswerCode() == CPT_INPUT_STRING) {
        // The Enter key of the input screen: the edit text alone, accepted.
        text = DiagAnswerText(0);
        ok = true;
    } else {
        int flag = DiagAnswerByte(INPUT_ANSWER_FLAG);
        if (flag < 0)
            return 0;
        ok = flag != 0;
        text = DiagAnswerText(INPUT_ANSWER_TEXT);
    }
    if (pbOK != nullptr)
        *pbOK = ok ? 1 : 0;
    double value = strtod(text.c_str(), nullptr);
    // Truncating the result gives the integer typed.
    if (decimals == 0)
        value += value >= 0 ? 0.1 : -0.1;
    return value;
}

double InputNumericIdFunction(unsigned int uiPromptID, unsigned int uiTitleID, double dInitial, short sDecimals,
                              int *pbOK)
{
    std::string prompt = DiagTextOfId(uiPromptID, NOT_FOUND_PROMPT, false);
    std::string title = DiagTextOfId(uiTitleID, NOT_FOUND_INPUT_TITLE, false);
    return InputNumericFunction(prompt.c_str(), title.c_str(), dInitial, sDecimals, pbOK);
}

// ---------------------------------------------------------------- picture
int ShowPicture(unsigned int uiPictureID)
{
    unsigned char id[DISPLAY_ID_SIZE];
    WriteIntToBuffer(uiPictureID, 4, id);
    int built = DiagPacketBuild(CPT_PICTURE, id, sizeof id, {});
    if (built != 0)
        return built;
    return NotifyShowProcessDataReadyWaitAnswer() == 0 ? 0 : -1;
}

// ---------------------------------------------------------------- file dialog
int FileDialog(int iMode, const char *szText1, const char *szText2, const char *szText3, char *pBuffer,
               int iSize)
{
    if (CommunicationPacketFormat(CPT_FILE_DIALOG) != 0)
        return -1;
    if (pBuffer == nullptr || iSize < 1)
        return DIAG_ERR_ARGUMENT;
    char directory[FILE_DIALOG_DIRECTORY_MAX];
    if (getcwd(directory, sizeof directory) == nullptr)
        directory[0] = '\0';
    const char *texts[] = {szText1, szText2, szText3, directory};
    size_t total = PACKET_HEADER_SIZE + 1;
    for (const char *text : texts)
        total += (text != nullptr ? strlen(text) : 0) + 1;
    if (total > DiagPacketLimit())
        return DIAG_ERR_ARGUMENT;
    const unsigned char mode = iMode != 0 ? 1 : 0;
    DiagPacketAppend(&mode, 1);
    for (const char *text : texts)
        DiagPacketAppendText(text);
    if (NotifyShowProcessDataReadyWaitAnswer() != 0)
        return -1;
    std::string path = DiagAnswerText(0);
    CopyAnswer(path, pBuffer, iSize - 1);
    return static_cast<int>(path.size());
}
