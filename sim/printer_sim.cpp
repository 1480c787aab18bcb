// The printer of the simulator world.
//
//   printer_sim [--root DIR] [--device PATH] [--png PATH] [--raw PATH]
//               [--status-file PATH] [--font PATH] [--max-rows N]
//       Runs the printer: makes "<root>/dev/lp0" a named pipe, reads what the
//       shell sends to it, keeps the raw bytes in a file and the printed paper
//       as a PNG picture (rewritten after every line).  Writes the status file
//       ("ready") when it starts and removes it when it ends (SIGINT, SIGTERM,
//       SIGHUP); while it is missing the shell finds no printer.
//   printer_sim [--root DIR] [--status-file PATH] --status ready|paper-out
//       Switches the status of the running printer and ends.  With paper out
//       the shell's state check reports it, and what is sent anyway is read
//       but not printed.
//   printer_sim --decode STREAM --png PATH [--font PATH]
//       Decodes a captured byte stream into a PNG and ends (exit status 1
//       when the stream cannot be read or the PNG written).
//   printer_sim --help
//       The usage text.  Wrong arguments: a message on standard error and
//       exit status 2.
//
// Defaults: the root is CORTALIX_ROOT (or "/"); the device "<root>/dev/lp0";
// the PNG and raw file are the settings printer_png and printer_raw, else
// "<root>/sim/printer.png" and "<root>/sim/printer.raw"; the status file is the
// setting printer_status, else "<root>/sim/printer.status"; plain characters
// are drawn with "<root>/usr/local/lib/minigui/fonts/12x24.bin" when it exists.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/device.h"
#include "sim/PrinterStream.h"
#include "tools/ToolOptions.h"

namespace {

volatile sig_atomic_t s_bStop = 0;

void on_stop_signal(int)
{
    s_bStop = 1;
}

void usage(void)
{
    std::printf("usage: printer_sim [--root DIR] [--device PATH] [--png PATH] [--raw PATH] [--status-file PATH]\n"
                "                   [--font PATH] [--max-rows N]\n"
                "       printer_sim [--root DIR] [--status-file PATH] --status ready|paper-out\n"
                "       printer_sim --decode STREAM --png PATH [--font PATH]\n"
                "       printer_sim --help\n");
}

void make_parent(const std::string &path)
{
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
}

bool read_file(const std::string &path, std::vector<uint8_t> *out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Writes a file whole under a temporary name and renames it into place, so a
// reader never sees half of it.
bool write_status(const char *word)
{
    std::string path = PrinterStatusFile();
    make_parent(path);
    std::string tmp = path + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "w");
    if (!f)
        return false;
    bool ok = std::fprintf(f, "%s\n", word) > 0;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool paper_out(void)
{
    std::vector<uint8_t> text;
    if (!read_file(PrinterStatusFile(), &text) || text.size() > 64)
        return false;
    std::string s(text.begin(), text.end());
    return PrinterStatusWordFromText(s.c_str()) == PRINTER_STATUS_PAPER_OUT_WORD;
}

bool write_png(const PrinterRoll &roll, const std::string &path)
{
    std::string tmp = path + ".tmp.png";
    if (PrinterRollWritePng(roll, tmp.c_str()) != 0 || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "printer_sim: cannot write %s\n", path.c_str());
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

void report(PrinterStream *s)
{
    for (const std::string &m : s->messages)
        std::printf("printer_sim: %s\n", m.c_str());
    s->messages.clear();
    std::fflush(stdout);
}

int run_printer(const std::string &device, const std::string &png, const std::string &raw, PrinterStream *stream,
                size_t maxRows)
{
    make_parent(device);
    struct stat st;
    if (stat(device.c_str(), &st) != 0) {
        if (mkfifo(device.c_str(), 0666) != 0 && errno != EEXIST) {
            std::perror(device.c_str());
            return 1;
        }
        // Any user of the world may print, whatever the umask.
        chmod(device.c_str(), 0666);
    } else if (!S_ISFIFO(st.st_mode)) {
        std::fprintf(stderr, "printer_sim: %s is not a named pipe\n", device.c_str());
        return 1;
    }
    int rfd = open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Our own writer keeps the pipe from reporting an end whenever the shell
    // closes the printer; it is never written to.
    int wfd = rfd >= 0 ? open(device.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (rfd < 0 || wfd < 0) {
        std::perror(device.c_str());
        if (rfd >= 0)
            close(rfd);
        return 1;
    }
    make_parent(raw);
    FILE *rawFile = std::fopen(raw.c_str(), "wb");
    if (!rawFile)
        std::perror(raw.c_str());
    make_parent(png);

    // Stop signals are taken only while waiting, so none is missed between
    // the check of the flag and the wait.
    sigset_t block, waitMask;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGHUP);
    sigprocmask(SIG_BLOCK, &block, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGHUP);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);

    if (!write_status("ready")) {
        std::fprintf(stderr, "printer_sim: cannot write %s\n", PrinterStatusFile().c_str());
        close(rfd);
        close(wfd);
        if (rawFile)
            std::fclose(rawFile);
        return 1;
    }
    std::printf("printer_sim: printer at %s ready (paper %s, status %s)\n", device.c_str(), png.c_str(),
                PrinterStatusFile().c_str());
    std::fflush(stdout);

    PrinterRoll roll;
    roll.maxRows = maxRows;
    std::vector<uint8_t> buf(65536);
    while (!s_bStop) {
        struct pollfd pfd = {rfd, POLLIN, 0};
        int r = ppoll(&pfd, 1, nullptr, &waitMask);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            std::perror("poll");
            break;
        }
        ssize_t got = read(rfd, buf.data(), buf.size());
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got <= 0)
            continue;
        if (rawFile) {
            std::fwrite(buf.data(), 1, static_cast<size_t>(got), rawFile);
            std::fflush(rawFile);
        }
        stream->paperOut = paper_out();
        if (PrinterStreamFeed(stream, buf.data(), static_cast<size_t>(got), &roll) > 0)
            write_png(roll, png);
        report(stream);
    }
    PrinterStreamFinish(stream, &roll);
    report(stream);
    write_png(roll, png);
    std::remove(PrinterStatusFile().c_str());
    close(wfd);
    close(rfd);
    if (rawFile)
        std::fclose(rawFile);
    std::printf("printer_sim: stopped\n");
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string device, png, raw, font, decode, status;
    size_t maxRows = 20000;
    static const char kProgram[] = "printer_sim";
    enum {
        OPT_ROOT = TOOL_LONG_ONLY, OPT_DEVICE, OPT_PNG, OPT_RAW, OPT_STATUS_FILE, OPT_FONT, OPT_DECODE, OPT_STATUS,
        OPT_MAX_ROWS
    };
    static const struct option kOptions[] = {
        {"root", required_argument, nullptr, OPT_ROOT},
        {"device", required_argument, nullptr, OPT_DEVICE},
        {"png", required_argument, nullptr, OPT_PNG},
        {"raw", required_argument, nullptr, OPT_RAW},
        {"status-file", required_argument, nullptr, OPT_STATUS_FILE},
        {"font", required_argument, nullptr, OPT_FONT},
        {"decode", required_argument, nullptr, OPT_DECODE},
        {"status", required_argument, nullptr, OPT_STATUS},
        {"max-rows", required_argument, nullptr, OPT_MAX_ROWS},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0}};
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":h", kOptions, nullptr)) != -1) {
        switch (c) {
        case 'h':
            usage();
            return 0;
        case OPT_ROOT:
            setenv("CORTALIX_ROOT", optarg, 1);
            break;
        case OPT_DEVICE:
            device = optarg;
            break;
        case OPT_PNG:
            png = optarg;
            break;
        case OPT_RAW:
            raw = optarg;
            break;
        case OPT_STATUS_FILE:
            setenv("CORTALIX_PRINTER_STATUS", optarg, 1);
            break;
        case OPT_FONT:
            font = optarg;
            break;
        case OPT_DECODE:
            decode = optarg;
            break;
        case OPT_STATUS:
            status = optarg;
            break;
        case OPT_MAX_ROWS: {
            char *end = nullptr;
            errno = 0;
            const unsigned long n = std::strtoul(optarg, &end, 10);
            if (errno != 0 || end == optarg || *end != '\0' || optarg[0] == '-' || n == 0)
                return ToolArgumentError(kProgram, "bad value '%s' for --max-rows (a number of 1 or more)", optarg);
            maxRows = static_cast<size_t>(n);
            break;
        }
        default:
            return ToolOptionError(kProgram, c, argv);
        }
    }
    if (optind < argc)
        return ToolArgumentError(kProgram, "unexpected argument '%s'", argv[optind]);

    if (!status.empty()) {
        if (PrinterStatusWordFromText(status.c_str()) < 0)
            return ToolArgumentError(kProgram, "bad value '%s' for --status (ready or paper-out)", status.c_str());
        if (!write_status(status.c_str())) {
            std::fprintf(stderr, "printer_sim: cannot write %s\n", PrinterStatusFile().c_str());
            return 1;
        }
        std::printf("printer_sim: status %s\n", status.c_str());
        return 0;
    }

    PrinterStream stream;
    stream.keepEvents = false;
    if (font.empty())
        font = DevicePath("/usr/local/lib/minigui/fonts/12x24.bin");
    read_file(font, &stream.textFont);

    if (!decode.empty()) {
        if (png.empty())
            return ToolArgumentError(kProgram, "--decode needs --png PATH");
        std::vector<uint8_t> bytes;
        if (!read_file(decode, &bytes)) {
            std::fprintf(stderr, "printer_sim: cannot read %s\n", decode.c_str());
            return 1;
        }
        PrinterRoll roll = PrinterDecode(bytes, &stream);
        report(&stream);
        std::printf("printer_sim: %d rows\n", roll.Rows());
        return write_png(roll, png) ? 0 : 1;
    }

    if (device.empty())
        device = DevicePath("/dev/lp0");
    if (png.empty())
        png = DeviceSetting("printer_png", DevicePath("/sim/printer.png").c_str());
    if (raw.empty())
        raw = DeviceSetting("printer_raw", DevicePath("/sim/printer.raw").c_str());
    return run_printer(device, png, raw, &stream, maxRows);
}
