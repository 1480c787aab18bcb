// Decoding the printer's byte stream into dots.
#include "sim/PrinterStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/internal.h"

namespace {

// The parser states, kept as an int in PrinterStream::state; S_TEXT comes first so that a new
// stream (state 0) starts in plain text.
enum State {
    S_TEXT,        // plain bytes
    S_GS,          // after GS
    S_ESC,         // after ESC
    S_DEFINE_X,    // GS * : x next
    S_DEFINE_Y,    // GS * x : y next
    S_DEFINE_DATA, // GS * x y : data
    S_PRINT_MODE   // GS / : m next
};

constexpr uint8_t kGS = 0x1D;
constexpr uint8_t kESC = 0x1B;
// Characters are 12 dots wide, so 384 / 12 gives 32 characters to a line.
constexpr size_t kCharsPerLine = ROLL_WIDTH / 12;

std::string hex(uint8_t b)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", b);
    return buf;
}

// Adds rows of blank paper; returns the first of them.
int add_rows(PrinterRoll *roll, int rows)
{
    // The row count taken before the resize is the index of the first new row; the new dots are 0,
    // which is white paper.
    int first = roll->Rows();
    roll->dots.resize(roll->dots.size() + static_cast<size_t>(rows) * ROLL_WIDTH, 0);
    return first;
}

void set_dot(PrinterRoll *roll, int x, int y)
{
    // Dots outside the paper are dropped without a message, which clips wide glyphs and images at
    // the right edge.
    if (x >= 0 && x < ROLL_WIDTH && y >= 0 && y < roll->Rows())
        roll->dots[static_cast<size_t>(y) * ROLL_WIDTH + static_cast<size_t>(x)] = 1;
}

// Drops the oldest rows beyond the roll's limit; returns how many went.
int trim(PrinterRoll *roll)
{
    // With maxRows 0 nothing is dropped. With 1000 rows and maxRows 960, the first 40 rows (40 *
    // 384 bytes) are erased and 40 is returned.
    if (roll->maxRows == 0 || static_cast<size_t>(roll->Rows()) <= roll->maxRows)
        return 0;
    size_t drop = static_cast<size_t>(roll->Rows()) - roll->maxRows;
    roll->dots.erase(roll->dots.begin(), roll->dots.begin() + static_cast<long>(drop * ROLL_WIDTH));
    return static_cast<int>(drop);
}

PrinterEvent new_event(PrinterEvent::Kind kind)
{
    PrinterEvent e;
    e.kind = kind;
    return e;
}

void event(PrinterStream *s, PrinterEvent e)
{
    if (s->keepEvents)
        s->events.push_back(std::move(e));
}

// The pending characters are always cleared and a TextLine event is always recorded, even when
// paper is out; in that case e.row stays 0 and no rows are added.
int print_text_line(PrinterStream *s, PrinterRoll *roll)
{
    PrinterEvent e = new_event(PrinterEvent::TextLine);
    e.data.assign(s->text.begin(), s->text.end());
    int added = 0;
    if (!s->paperOut) {
        e.row = add_rows(roll, ROLL_TEXT_HEIGHT);
        added = ROLL_TEXT_HEIGHT;
        for (size_t i = 0; i < s->text.size() && i < kCharsPerLine; ++i) {
            const uint8_t c = static_cast<uint8_t>(s->text[i]);
            const int left = static_cast<int>(i) * 12;
            // Each glyph is 48 bytes: 24 rows of two bytes, most significant bit leftmost, and
            // only the top 12 bits are drawn. For example 'A' (0x41) starts at byte 3120, and row
            // 5 reads bytes 3130 and 3131.
            const size_t glyph = static_cast<size_t>(c) * 48;
            // A missing or too-short font gives a hollow box: rows 4 and 19 from column 2 to 9,
            // and columns 2 and 9 from row 4 to 19. A space stays blank.
            if (s->textFont.size() >= glyph + 48) {
                for (int r = 0; r < 24; ++r) {
                    const unsigned bits = static_cast<unsigned>(s->textFont[glyph + 2 * r]) << 8 |
                                          s->textFont[glyph + 2 * r + 1];
                    for (int b = 0; b < 12; ++b)
                        if (bits & (0x8000u >> b))
                            set_dot(roll, left + b, e.row + r);
                }
            } else if (c != ' ') {
                for (int k = 2; k < 10; ++k) {
                    set_dot(roll, left + k, e.row + 4);
                    set_dot(roll, left + k, e.row + 19);
                }
                for (int k = 4; k < 20; ++k) {
                    set_dot(roll, left + 2, e.row + k);
                    set_dot(roll, left + 9, e.row + k);
                }
            }
        }
    } else {
        s->messages.push_back("paper out: a line of text was not printed");
    }
    s->text.clear();
    event(s, std::move(e));
    return added;
}

int print_image(PrinterStream *s, int mode, PrinterRoll *roll)
{
    if (!s->haveImage) {
        s->messages.push_back("GS / without a defined bit image");
        return 0;
    }
    int added = 0;
    // A bit image starts on a line of its own.
    if (!s->text.empty())
        added += print_text_line(s, roll);
    // Bit 0 of the mode doubles the width and bit 1 the height, so mode 3 doubles both.
    const int sx = (mode & 1) ? 2 : 1;
    const int sy = (mode & 2) ? 2 : 1;
    // An image of x = 2, y = 3 is 16 by 24 dots; in mode 3 it prints as 32 by 48.
    const int width = s->imageX * 8;
    const int height = s->imageY * 8;
    PrinterEvent e = new_event(PrinterEvent::PrintImage);
    e.x = s->imageX;
    e.y = s->imageY;
    e.mode = mode;
    if (s->paperOut) {
        s->messages.push_back("paper out: a bit image was not printed");
    } else if (height > 0) {
        if (width * sx > ROLL_WIDTH)
            s->messages.push_back("bit image " + std::to_string(width * sx) + " dots wide, cut to the paper");
        e.row = add_rows(roll, height * sy);
        added += height * sy;
        // The column loop stops at the first column whose scaled position is past the paper, so an
        // over-wide image is cut rather than wrapped.
        for (int c = 0; c < width && c * sx < ROLL_WIDTH; ++c) {
            for (int r = 0; r < height; ++r) {
                // Column c holds imageY bytes, top to bottom, and row r sits in byte r / 8 at bit
                // 0x80 >> (r % 8). With imageY = 3, c = 1, r = 10 this is byte 4, mask 0x20.
                const size_t byte = static_cast<size_t>(c) * static_cast<size_t>(s->imageY) + static_cast<size_t>(r / 8);
                if (!(s->image[byte] & (0x80 >> (r % 8))))
                    continue;
                for (int dx = 0; dx < sx; ++dx)
                    for (int dy = 0; dy < sy; ++dy)
                        set_dot(roll, c * sx + dx, e.row + r * sy + dy);
            }
        }
    }
    event(s, std::move(e));
    return added;
}

}  // namespace

bool PrinterRoll::Dot(int x, int y) const
{
    if (x < 0 || x >= ROLL_WIDTH || y < 0 || y >= Rows())
        return false;
    return dots[static_cast<size_t>(y) * ROLL_WIDTH + static_cast<size_t>(x)] != 0;
}

// Every state except S_DEFINE_DATA takes one byte. The state lives in the stream, so a command or
// image may be split across several calls.
int PrinterStreamFeed(PrinterStream *s, const uint8_t *data, size_t n, PrinterRoll *roll)
{
    int added = 0;
    size_t i = 0;
    while (i < n) {
        const uint8_t b = data[i];
        switch (s->state) {
        case S_TEXT:
            ++i;
            if (b == kGS) {
                s->state = S_GS;
            } else if (b == kESC) {
                s->state = S_ESC;
            } else if (b == 0x0A) {
                // A line feed with no pending characters feeds one blank 24-row line; otherwise it
                // prints those characters.
                if (s->text.empty()) {
                    PrinterEvent e = new_event(PrinterEvent::LineFeed);
                    if (!s->paperOut) {
                        e.row = add_rows(roll, ROLL_TEXT_HEIGHT);
                        added += ROLL_TEXT_HEIGHT;
                    }
                    event(s, std::move(e));
                } else {
                    added += print_text_line(s, roll);
                }
            } else if (b == 0x0D || b == 0x00) {
                // carriage return, NUL: nothing to print
            } else if (b < 0x20 && b != '\t') {
                s->messages.push_back("control byte " + hex(b) + " ignored");
            } else {
                s->text.push_back(static_cast<char>(b));
                // At 32 pending characters the line prints at once, with no line feed needed.
                if (s->text.size() == kCharsPerLine)
                    added += print_text_line(s, roll);
            }
            break;
        case S_GS:
            ++i;
            if (b == 0x2A) {
                s->state = S_DEFINE_X;
            } else if (b == 0x2F) {
                s->state = S_PRINT_MODE;
            } else {
                s->messages.push_back("unknown command GS " + hex(b));
                s->state = S_TEXT;
            }
            break;
        case S_ESC:
            ++i;
            // ESC @ only drops the pending characters; the defined image and paperOut stay as they
            // are.
            if (b == 0x40) {
                s->text.clear();
                event(s, new_event(PrinterEvent::Reset));
            } else {
                s->messages.push_back("unknown command ESC " + hex(b));
            }
            s->state = S_TEXT;
            break;
        case S_DEFINE_X:
            ++i;
            s->x = b;
            s->state = S_DEFINE_Y;
            break;
        case S_DEFINE_Y:
            ++i;
            s->y = b;
            // The length in bytes is x * y * 8, for example 2 * 3 * 8 = 48. Starting a definition
            // drops the earlier image at once, because haveImage becomes false.
            s->need = static_cast<size_t>(s->x) * s->y * 8;
            s->image.clear();
            s->image.reserve(s->need);
            s->haveImage = false;
            s->state = S_DEFINE_DATA;
            break;
        case S_DEFINE_DATA: {
            // Image bytes are taken in a block, as many as remain or as this call holds, and they
            // are never read as commands.
            const size_t take = std::min(s->need, n - i);
            s->image.insert(s->image.end(), data + i, data + i + take);
            i += take;
            s->need -= take;
            break;
        }
        case S_PRINT_MODE:
            ++i;
            {
                // The mode may be sent as 0 to 3 or as the ASCII digits '0' to '3'; for example
                // 0x32 gives 2. Any other value is reported and printed as mode 0.
                int mode = b <= 3 ? b : (b >= '0' && b <= '3') ? b - '0' : -1;
                if (mode < 0) {
                    s->messages.push_back("GS / with mode " + hex(b) + " printed in normal mode");
                    mode = 0;
                }
                added += print_image(s, mode, roll);
            }
            s->state = S_TEXT;
            break;
        }
        // A definition is complete once all its bytes are in (also at once
        // for an empty one).
        if (s->state == S_DEFINE_DATA && s->need == 0) {
            s->imageX = s->x;
            s->imageY = s->y;
            s->haveImage = true;
            PrinterEvent e = new_event(PrinterEvent::DefineImage);
            e.x = s->x;
            e.y = s->y;
            e.data = s->image;
            event(s, std::move(e));
            s->state = S_TEXT;
        }
    }
    // Trimming happens once, after all the bytes. The result is rows added minus rows dropped,
    // held at 0 or above: adding 48 while dropping 60 returns 0.
    added -= trim(roll);
    return std::max(added, 0);
}

// An image cut off by the end of the stream is thrown away, and any image defined before it is
// already lost.
int PrinterStreamFinish(PrinterStream *s, PrinterRoll *roll)
{
    int added = 0;
    switch (s->state) {
    case S_DEFINE_DATA:
        s->messages.push_back("stream ends inside a bit image definition: " + std::to_string(s->image.size()) +
                              " of " + std::to_string(s->image.size() + s->need) + " bytes");
        s->image.clear();
        s->haveImage = false;
        break;
    case S_GS:
    case S_ESC:
    case S_DEFINE_X:
    case S_DEFINE_Y:
    case S_PRINT_MODE:
        s->messages.push_back("stream ends inside a command");
        break;
    default:
        break;
    }
    // The state goes back to text before the pending characters print, so the next Feed starts
    // clean.
    s->state = S_TEXT;
    if (!s->text.empty())
        added += print_text_line(s, roll);
    added -= trim(roll);
    return std::max(added, 0);
}

// The fresh roll has maxRows 0, so nothing is trimmed, and the row counts are not needed.
PrinterRoll PrinterDecode(const std::vector<uint8_t> &bytes, PrinterStream *s)
{
    PrinterRoll roll;
    PrinterStreamFeed(s, bytes.data(), bytes.size(), &roll);
    PrinterStreamFinish(s, &roll);
    return roll;
}

int PrinterRollWritePng(const PrinterRoll &roll, const char *path)
{
    Surface surf;
    // In RGB565, 0xFFFF is the white background and 0x0000 the black dots. The height is at least
    // 1 because an empty roll still writes one blank row.
    surf.resize(ROLL_WIDTH, std::max(roll.Rows(), 1), 0xFFFF);
    for (int y = 0; y < roll.Rows(); ++y)
        for (int x = 0; x < ROLL_WIDTH; ++x)
            if (roll.Dot(x, y))
                surf.row(y)[x] = 0x0000;
    return png_write_rgb565(path, surf);
}
