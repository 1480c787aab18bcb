// A diagnostic program for the tests of the process family, built from the
// display interface only.  The shell starts it as DIAG.EXE in a version
// directory; the file MODE in that directory chooses what it does:
//   silent     never announces itself (the start must time out)
//   menu       (default) enters, sends one menu request, leaves with the exit
//              request and ends with status 0
//   menu-hang  enters and sends one menu request; never leaves by itself
//   exit-now   enters and ends at once without the exit request
// Every step is appended to LOG.TXT in the directory, one line each:
//   enter <result> <pid> <language> <working directory> <box information in hex>
//   answer <answer payload in hex>
//   exit <result>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "diagapi/ShowInterface.h"
#include "diagapi/ShowInterfacePacket.h"
#include "resources/Language.h"

static void Log(const std::string &line)
{
    int fd = open("LOG.TXT", O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    std::string text = line + "\n";
    ssize_t written = write(fd, text.data(), text.size());
    (void)written;
    close(fd);
}

static std::string Hex(const unsigned char *p, size_t n)
{
    std::string out;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        snprintf(two, sizeof two, "%02x", p[i]);
        out += two;
    }
    return out;
}

static std::string ReadMode(void)
{
    char buffer[32] = {};
    FILE *file = fopen("MODE", "r");
    if (file == nullptr)
        return "menu";
    if (fgets(buffer, sizeof buffer, file) == nullptr)
        buffer[0] = '\0';
    fclose(file);
    std::string mode(buffer);
    while (!mode.empty() && (mode.back() == '\n' || mode.back() == ' '))
        mode.pop_back();
    return mode;
}

int main()
{
    std::string mode = ReadMode();
    if (mode == "silent") {
        for (;;)
            pause();
    }
    int result = OnEnterDiagnosticProgram();
    char cwd[256] = {};
    if (getcwd(cwd, sizeof cwd) == nullptr)
        strcpy(cwd, "?");
    Log("enter " + std::to_string(result) + " " + std::to_string(getpid()) + " " + std::to_string(GetLanguage()) +
        " " + cwd + " " + Hex(reinterpret_cast<const unsigned char *>(g_BoxInformation), sizeof g_BoxInformation));
    if (result != 0)
        return 2;
    if (mode == "exit-now")
        return 0;

    // A menu: no selection, default first line, one ID (the title).
    CommunicationPacketFormat(1);
    const unsigned char fixed[3] = {0xFF, 0xFF, 1};
    DiagPacketAppend(fixed, sizeof fixed);
    DiagPacketAppendID(0x01020304);
    NotifyShowProcessDataReadyWaitAnswer();
    size_t size = 0;
    const unsigned char *answer = DiagAnswer(&size);
    Log("answer " + (answer != nullptr ? Hex(answer, size) : std::string("malformed")));
    if (mode == "menu-hang") {
        for (;;)
            pause();
    }
    result = OnExitDiagnosticProgram();
    Log("exit " + std::to_string(result));
    return 0;
}
