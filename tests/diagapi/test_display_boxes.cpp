// Message boxes, input boxes, the picture page and the file dialog of the
// display interface, and their twins that take text IDs, checked byte by
// byte in the show channel with the test process playing the shell.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/DisplayLayout.h"
#include "diagapi/ShowInterface.h"
#include "diagapi/ShowInterfacePacket.h"
#include "resources/GagFormat.h"
#include "resources/Language.h"
#include "shell/CommunicationPacketFormat.h"
#include "tests/diagapi/client_peer.h"

namespace {

using namespace diagpeer;

// Reports a double with exactly six decimals so numeric results compare as text, e.g. 42.1 becomes
// "42.100000" and 3.25 becomes "3.250000".
std::string Fixed(double value)
{
    char text[64];
    snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// One request and its answer, with what the client reports.
struct Case {
    // Label that Converse puts into SCOPED_TRACE, so a failed check names its case.
    const char *name;
    // Runs in the forked child after it has entered the show channel; the string it returns is the
    // child's whole report.
    std::function<std::string()> client;
    unsigned char code;
    // The request bytes after the packet header, which must match exactly, byte for byte.
    Bytes payload;
    Bytes answer;
    std::string expected;
    // -1 answers with the request's own code; another value, such as CPT_INPUT_STRING for an
    // Enter-key edit text, tests that the client accepts that answer code too.
    int answerCode = -1;
};

class DisplayBoxes : public ClientPeer {
protected:
    // Each case is a one-step Converse: the child must send exactly one request with this code and
    // payload, take the answer, then end with status 0 and exactly the expected report. Cases run
    // in order, each with a fresh child, and share m_dir and m_startPath.
    void Run(const std::vector<Case> &cases)
    {
        for (const Case &c : cases)
            Converse(c.name, c.client, {{c.code, c.payload, c.answer, c.answerCode}}, c.expected);
    }
    // A client that must send nothing.
    void Refuses(const char *name, const std::function<std::string()> &client, const std::string &expected)
    {
        // With no steps, a request the client sends anyway goes unanswered, the child blocks, and
        // ClientStatus times out with -1, failing the check.
        Converse(name, client, {}, expected);
    }
};

// ---------------------------------------------------------------- message boxes
TEST_F(DisplayBoxes, MessageBoxes)
{
    // A message box carries the type byte, then the title, then the message. Type 0x104 goes out
    // as 4, its low 8 bits. MB_TYPE_NO_BUTTON switches to CPT_NO_BUTTON_BOX with no type byte, and
    // its empty answer reports 0. In the last case, 4 + 1 + 2 + 4089 comes to 4096 bytes.
    Run({
        {"OK / CANCEL, cancel pressed", [] { return Join({ShowMessageBox("Hello", "Title", MB_TYPE_OKCANCEL)}); },
         CPT_MESSAGE_BOX, Payload().U8(2).Text("Title").Text("Hello"), Payload().U8(MB_ANSWER_CANCEL), "1"},
        {"YES / NO, no pressed", [] { return Join({ShowMessageBox("Sure?", "Q", MB_TYPE_YESNO)}); },
         CPT_MESSAGE_BOX, Payload().U8(3).Text("Q").Text("Sure?"), Payload().U8(MB_ANSWER_NO), "3"},
        {"the type's low 8 bits", [] { return Join({ShowMessageBox("m", "t", 0x104)}); }, CPT_MESSAGE_BOX,
         Payload().U8(4).Text("t").Text("m"), Payload().U8(MB_ANSWER_RETRY), "4"},
        {"null texts are empty", [] { return Join({ShowMessageBox(nullptr, nullptr, MB_TYPE_OK)}); },
         CPT_MESSAGE_BOX, Payload().U8(1).Text("").Text(""), Payload().U8(0), "0"},
        {"no buttons: code 5, answered empty",
         [] { return Join({ShowMessageBox("Working", "Wait", MB_TYPE_NO_BUTTON)}); }, CPT_NO_BUTTON_BOX,
         Payload().Text("Wait").Text("Working"), Payload(), "0"},
        {"a message that just fits: 4 + 1 + 2 + 4089 bytes",
         [] { return Join({ShowMessageBox(std::string(4088, 'x').c_str(), "t", MB_TYPE_OK)}); },
         CPT_MESSAGE_BOX, Payload().U8(1).Text("t").Text(std::string(4088, 'x')), Payload().U8(0), "0"},
    });
    // One more byte of message, or 5000 bytes with no buttons, makes each call return -50 before
    // anything is sent.
    Refuses(
        "a message one byte too long",
        [] {
            return Join({ShowMessageBox(std::string(4089, 'x').c_str(), "t", MB_TYPE_OK),
                         ShowMessageBox(std::string(5000, 'x').c_str(), "t", MB_TYPE_NO_BUTTON)});
        },
        "-50 -50");
}

// ---------------------------------------------------------------- inputs
TEST_F(DisplayBoxes, IntegerInput)
{
    // Native32 puts the answer in native byte order. 3000000000 is above the int range, so the
    // cast to unsigned shows the 32 bits intact. A CPT_INPUT_STRING answer "42" is parsed as text,
    // and a 2-byte answer too short for a value gives -1.
    Run({
        {"a value", [] { return Join({InputInteger("Prompt", "Title")}); }, CPT_INPUT_INTEGER,
         Payload().Text("Title").Text("Prompt"), Payload().Native32(123456), "123456"},
        {"an unsigned 32-bit value",
         [] { return Join({static_cast<unsigned>(InputInteger("p", "t"))}); }, CPT_INPUT_INTEGER,
         Payload().Text("t").Text("p"), Payload().Native32(3000000000u), "3000000000"},
        {"the edit text of the Enter key", [] { return Join({InputInteger("p", "t")}); }, CPT_INPUT_INTEGER,
         Payload().Text("t").Text("p"), Payload().Text("42"), "42", CPT_INPUT_STRING},
        {"an answer too short", [] { return Join({InputInteger("p", "t")}); }, CPT_INPUT_INTEGER,
         Payload().Text("t").Text("p"), Payload().U8(1).U8(2), "-1"},
    });
}

TEST_F(DisplayBoxes, TextInput)
{
    // A 6-byte buffer keeps 5 characters and a zero, so "hello world" gives 5 and "hello". An
    // answer without its terminating zero still yields a terminated "abc". A 1-byte buffer gets
    // only the zero, and the call returns 0.
    Run({
        {"cut to the buffer",
         [] {
             char buffer[6];
             // The 'z' filler would show up in the report if the client left the buffer
             // unterminated; strnlen keeps the read inside the 6 bytes.
             memset(buffer, 'z', sizeof buffer);
             int n = InputString("Name", "Input", buffer, sizeof buffer);
             return Join({n}) + " " + std::string(buffer, strnlen(buffer, sizeof buffer));
         },
         CPT_INPUT_STRING, Payload().Text("Input").Text("Name"), Payload().Text("hello world"), "5 hello"},
        {"an answer without its zero ends with the answer",
         [] {
             char buffer[100];
             int n = InputString("p", "t", buffer, sizeof buffer);
             return Join({n}) + " " + buffer;
         },
         CPT_INPUT_STRING, Payload().Text("t").Text("p"), Payload().Raw("abc"), "3 abc"},
        {"a buffer of one byte gets the empty text",
         [] {
             char buffer[1] = {'z'};
             int n = InputString("p", "t", buffer, 1);
             return Join({n, buffer[0]});
         },
         CPT_INPUT_STRING, Payload().Text("t").Text("p"), Payload().Text("abc"), "0 0"},
    });
    Refuses(
        "no buffer",
        [] {
            char buffer[4];
            // A null buffer and a zero size are each refused with -50, and nothing is sent.
            return Join({InputString("p", "t", nullptr, 10), InputString("p", "t", buffer, 0)});
        },
        "-50 -50");
}

TEST_F(DisplayBoxes, TextInputWithCancel)
{
    // The request carries the title, the prompt and the initial text, with nullptr going out as
    // empty. An answer starting with 0xFF is accepted. With a 4-byte buffer only size - 2 = 2
    // characters are kept ("ab"). A leading 0 means cancel: the call returns -1 and leaves "keep"
    // untouched.
    Run({
        {"accepted",
         [] {
             char buffer[10];
             int n = InputStringEx("Code", "Enter", nullptr, buffer, sizeof buffer);
             return Join({n}) + " " + buffer;
         },
         CPT_INPUT_STRING_EX, Payload().Text("Enter").Text("Code").Text(""), Payload().U8(0xFF).Text("abc"),
         "3 abc"},
        {"cut to the buffer size - 2",
         [] {
             char buffer[4];
             int n = InputStringEx("p", "t", "", buffer, sizeof buffer);
             return Join({n}) + " " + buffer;
         },
         CPT_INPUT_STRING_EX, Payload().Text("t").Text("p").Text(""), Payload().U8(0xFF).Text("abcdef"), "2 ab"},
        {"cancelled",
         [] {
             char buffer[10] = "keep";
             int n = InputStringEx("p", "t", nullptr, buffer, sizeof buffer);
             return Join({n}) + " " + buffer;
         },
         CPT_INPUT_STRING_EX, Payload().Text("t").Text("p").Text(""), Payload().U8(0).Text("abc"), "-1 keep"},
    });
    Refuses(
        "bad arguments",
        [] {
            char buffer[10];
            // A non-empty initial text, a null prompt, a null title, a null buffer and a zero size
            // are each refused with -50.
            return Join({InputStringEx("p", "t", "x", buffer, 10), InputStringEx(nullptr, "t", nullptr, buffer, 10),
                         InputStringEx("p", nullptr, nullptr, buffer, 10),
                         InputStringEx("p", "t", nullptr, nullptr, 10), InputStringEx("p", "t", nullptr, buffer, 0)});
        },
        "-50 -50 -50 -50 -50");
}

TEST_F(DisplayBoxes, NumericInput)
{
    // The request carries the title, the prompt, the initial value formatted with the allowed
    // decimals (3.7 at 0 decimals shows "4", -2.125 at 2 shows "-2.12"), and then the decimals
    // byte. Asking for 7 decimals or a negative count gives 2, while 5 stays 5. After a cancel the
    // typed value still comes back, but the OK flag is 0.
    Run({
        {"no decimals: 42 typed gives 42.1",
         [] {
             int ok = -1;
             // ok starts at -1 so the report shows whether the client wrote it at all.
             double value = InputNumericFunction("Speed", "Set", 3.7, 0, &ok);
             return Fixed(value) + " " + std::to_string(ok);
         },
         CPT_INPUT_NUMERIC, Payload().Text("Set").Text("Speed").Text("4").U8(0), Payload().U8(0xFF).Text("42"),
         "42.100000 1"},
        {"no decimals: -42 typed gives -42.1",
         [] {
             int ok = -1;
             double value = InputNumericFunction("p", "t", 0, 0, &ok);
             return Fixed(value) + " " + std::to_string(ok);
         },
         CPT_INPUT_NUMERIC, Payload().Text("t").Text("p").Text("0").U8(0), Payload().U8(0xFF).Text("-42"),
         "-42.100000 1"},
        {"7 decimals asked: 2 allowed; cancelled",
         [] {
             int ok = -1;
             double value = InputNumericFunction("p", "t", 1.5, 7, &ok);
             return Fixed(value) + " " + std::to_string(ok);
         },
         CPT_INPUT_NUMERIC, Payload().Text("t").Text("p").Text("1.50").U8(2), Payload().U8(0).Text("3.25"),
         "3.250000 0"},
        {"negative decimals: 2 allowed; no OK flag pointer",
         [] { return Fixed(InputNumericFunction("p", "t", -2.125, -3, nullptr)); }, CPT_INPUT_NUMERIC,
         Payload().Text("t").Text("p").Text("-2.12").U8(2), Payload().U8(0xFF).Text("7.5"), "7.500000"},
        {"5 decimals",
         [] {
             int ok = -1;
             double value = InputNumericFunction("p", "t", 0.5, 5, &ok);
             return Fixed(value) + " " + std::to_string(ok);
         },
         CPT_INPUT_NUMERIC, Payload().Text("t").Text("p").Text("0.50000").U8(5), Payload().U8(0xFF).Text("0.12345"),
         "0.123450 1"},
        {"the edit text of the Enter key counts as OK",
         [] {
             int ok = -1;
             double value = InputNumericFunction("p", "t", 0, 1, &ok);
             return Fixed(value) + " " + std::to_string(ok);
         },
         CPT_INPUT_NUMERIC, Payload().Text("t").Text("p").Text("0.0").U8(1), Payload().Text("12.5"), "12.500000 1",
         CPT_INPUT_STRING},
    });
    Refuses(
        "texts that do not fit",
        [] {
            int ok = -1;
            // A 4090-byte prompt cannot fit the channel: nothing is sent, the call returns 0.0,
            // and ok is set to 0.
            double value = InputNumericFunction(std::string(4090, 'p').c_str(), "t", 1, 0, &ok);
            return Fixed(value) + " " + std::to_string(ok);
        },
        "0.000000 0");
}

// ---------------------------------------------------------------- picture, file dialog
TEST_F(DisplayBoxes, Picture)
{
    // A picture request carries only the 4-byte ID, and the empty answer reports 0.
    Run({{"picture ID", [] { return Join({ShowPicture(0x01020304)}); }, CPT_PICTURE, Payload().ID(0x01020304),
          Payload(), "0"}});
}

TEST_F(DisplayBoxes, FileDialog)
{
    // Converse admits the client with m_dir's path, and the file dialog request is expected to end
    // with that path in canonical form.
    const std::string cwd = std::filesystem::canonical(m_dir.path).string();
    // Mode 5 goes out as byte 1 and mode 0 as 0, and null texts go out empty. The result is the
    // full length of the answered path (15), even when a 5-byte buffer keeps only "/mnt" and its
    // zero.
    Run({
        {"texts, mode and working directory",
         [] {
             char buffer[64];
             int n = FileDialog(5, "a", nullptr, "c", buffer, sizeof buffer);
             return Join({n}) + " " + buffer;
         },
         CPT_FILE_DIALOG, Payload().U8(1).Text("a").Text("").Text("c").Text(cwd), Payload().Text("/mnt/x/file.txt"),
         "15 /mnt/x/file.txt"},
        {"a path longer than the buffer is cut and terminated",
         [] {
             char buffer[5];
             int n = FileDialog(0, nullptr, nullptr, nullptr, buffer, sizeof buffer);
             return Join({n}) + " " + std::string(buffer, strnlen(buffer, sizeof buffer));
         },
         CPT_FILE_DIALOG, Payload().U8(0).Text("").Text("").Text("").Text(cwd), Payload().Text("/mnt/x/file.txt"),
         "15 /mnt"},
    });
    Refuses(
        "bad arguments",
        [] {
            char buffer[8];
            // A null buffer, a zero size, and a 4090-byte text that cannot fit are each refused
            // with -50.
            return Join({FileDialog(1, "a", "b", "c", nullptr, 8), FileDialog(1, "a", "b", "c", buffer, 0),
                         FileDialog(1, std::string(4090, 'a').c_str(), "b", "c", buffer, 8)});
        },
        "-50 -50 -50");
}

// ---------------------------------------------------------------- text IDs
class DisplayBoxesWithTexts : public DisplayBoxes {
protected:
    // Writes the built library bytes to path in binary; a failed open or a short write fails the
    // test.
    static void WriteLibrary(const std::filesystem::path &path, const Bytes &library)
    {
        FILE *file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(fwrite(library.data(), 1, library.size(), file), library.size());
        fclose(file);
    }

    void SetUp() override
    {
        // The base SetUp comes first so the channel and m_dir exist before the text libraries are
        // placed inside m_dir.
        DisplayBoxes::SetUp();
        // The version directory holds the text library and is where the
        // program runs; a library of the same name in the make directory
        // above it is not the one read.
        std::filesystem::path make = m_dir.path / "MAKE";
        std::filesystem::create_directories(make / "V1.00");
        // Two texts: 0x1001 is "Engine" and 0x1002 is "Check the fuse"; any other ID is absent.
        std::vector<GagEntry> entries(2);
        entries[0].ulId = 0x1001;
        entries[0].text = Payload().Raw("Engine");
        entries[1].ulId = 0x1002;
        entries[1].text = Payload().Raw("Check the fuse");
        GagWriteOptions options;
        Bytes library;
        std::string error;
        ASSERT_TRUE(GagBuildLibrary(entries, options, library, error)) << error;
        // The name uses the code of LANG_FR, the language that ClientPeer::Information puts into
        // the start information.
        const std::string file_name = std::string("TEXT_") + GetLanguageCode(LANG_FR) + ".GAG";
        WriteLibrary(make / "V1.00" / file_name, library);
        // A decoy with other texts one level up.
        std::vector<GagEntry> decoys(entries);
        decoys[0].text = Payload().Raw("Wrong directory");
        decoys[1].text = Payload().Raw("Wrong directory");
        Bytes decoy;
        ASSERT_TRUE(GagBuildLibrary(decoys, options, decoy, error)) << error;
        WriteLibrary(make / file_name, decoy);
        // Makes Converse admit the client with the version directory instead of m_dir.
        m_startPath = (make / "V1.00").string();
    }
};

TEST_F(DisplayBoxesWithTexts, TextIDsAreLookedUp)
{
    // Argument order as the payloads show: ShowMessageBoxID takes the message ID, then the title
    // ID, and the input calls take the prompt, then the title. Missing IDs in message boxes become
    // texts naming the ID in hex. In the input boxes they become fixed texts without the ID.
    Run({
        {"message box", [] { return Join({ShowMessageBoxID(0x1002, 0x1001, MB_TYPE_OK)}); }, CPT_MESSAGE_BOX,
         Payload().U8(1).Text("Engine").Text("Check the fuse"), Payload().U8(0), "0"},
        {"message box, texts not found", [] { return Join({ShowMessageBoxID(0xABC, 0xDEF01, MB_TYPE_OK)}); },
         CPT_MESSAGE_BOX, Payload().U8(1).Text("Not found title text ID[def01]").Text("Not found contain text ID[abc]"),
         Payload().U8(0), "0"},
        {"integer input", [] { return Join({InputIntegerID(0x1002, 0x9999)}); }, CPT_INPUT_INTEGER,
         Payload().Text("Not fount title text ID").Text("Check the fuse"), Payload().Native32(7), "7"},
        {"text input",
         [] {
             char buffer[10];
             int n = InputStringID(0x7777, 0x1001, buffer, sizeof buffer);
             return Join({n}) + " " + buffer;
         },
         CPT_INPUT_STRING, Payload().Text("Engine").Text("Not fount contain text ID"), Payload().Text("ok"), "2 ok"},
        {"text input with cancel",
         [] {
             char buffer[10];
             int n = InputStringExID(0x1001, 0x1002, nullptr, buffer, sizeof buffer);
             return Join({n}) + " " + buffer;
         },
         CPT_INPUT_STRING_EX, Payload().Text("Check the fuse").Text("Engine").Text(""), Payload().U8(0xFF).Text("x"),
         "1 x"},
        {"numeric input",
         [] {
             int ok = 0;
             // The initial value 2 with 1 decimal goes out as "2.0".
             double value = InputNumericIdFunction(0x1001, 0x5555, 2, 1, &ok);
             return Fixed(value) + " " + std::to_string(ok);
         },
         CPT_INPUT_NUMERIC, Payload().Text("Not fount title text ID").Text("Engine").Text("2.0").U8(1),
         Payload().U8(0xFF).Text("2.5"), "2.500000 1"},
    });
    // The check on the initial text comes first, so the call returns -50 and nothing is sent.
    Refuses(
        "a non-empty initial text is refused before anything is looked up or sent",
        [] {
            char buffer[10];
            return Join({InputStringExID(0x1001, 0x1002, "x", buffer, sizeof buffer)});
        },
        "-50");
}

}  // namespace
