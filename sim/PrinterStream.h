// The printer's side of the printer device: decodes the byte stream sent to
// the printer into a roll of paper (dots).  Used by the printer simulator and
// by the tests to turn what was sent back into dots.
//
// Understood: GS * x y d1..dk (define a bit image, k = x * y * 8, column by
// column, y bytes a column, most significant bit topmost), GS / m (print it;
// m bit 0 doubles the width, bit 1 the height), ESC @ (reset), a line feed
// (prints the pending characters or, with none, feeds one blank line), and
// plain characters (12 x 24 dots each, from a 12x24 font file when one is
// given, else a hollow box; 32 to a line).  Every length is checked; bad and
// cut-off commands are reported in `messages`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#define ROLL_WIDTH 384      // dots across the paper
#define ROLL_TEXT_HEIGHT 24 // rows of a line of characters, and of a line feed

// The printed paper: rows of ROLL_WIDTH dots, 1 = black.
struct PrinterRoll {
    std::vector<uint8_t> dots;  // rows * ROLL_WIDTH
    size_t maxRows = 0;         // 0: no limit; else the oldest rows are dropped
    int Rows() const { return static_cast<int>(dots.size() / ROLL_WIDTH); }
    bool Dot(int x, int y) const;
};

// What the stream asked for, in order.
struct PrinterEvent {
    enum Kind { DefineImage, PrintImage, LineFeed, TextLine, Reset };
    Kind kind = LineFeed;
    int x = 0, y = 0;          // DefineImage: size in units of 8 dots; PrintImage: the image printed
    int mode = 0;              // PrintImage
    int row = 0;               // first roll row it printed (PrintImage, LineFeed, TextLine)
    std::vector<uint8_t> data; // DefineImage: the column bytes; TextLine: the characters
};

struct PrinterStream {
    // Parser state.
    int state = 0;
    uint8_t x = 0, y = 0;
    size_t need = 0;             // bytes of the image definition still to come
    std::vector<uint8_t> image;  // the definition being read, then the defined image
    int imageX = 0, imageY = 0;
    bool haveImage = false;
    std::string text;            // characters waiting for a line feed
    // Font of plain characters: a 12x24 file indexed by byte (48 bytes a glyph).
    std::vector<uint8_t> textFont;
    // Paper out: printing commands are read but put nothing on the roll.
    bool paperOut = false;

    std::vector<PrinterEvent> events;
    std::vector<std::string> messages;
    bool keepEvents = true;      // the simulator keeps only the messages
};

// Feeds bytes; what they print is appended to the roll.  Returns the number
// of roll rows added.
int PrinterStreamFeed(PrinterStream *s, const uint8_t *data, size_t n, PrinterRoll *roll);
// The end of the stream: reports a command cut off by it and prints pending
// characters.  Returns the rows added.
int PrinterStreamFinish(PrinterStream *s, PrinterRoll *roll);

// Decodes a whole stream into a fresh roll.
PrinterRoll PrinterDecode(const std::vector<uint8_t> &bytes, PrinterStream *s);

// Writes the roll as a PNG (white paper, black dots; one blank row when it is
// empty).  Returns 0 or -1.
int PrinterRollWritePng(const PrinterRoll &roll, const char *path);
