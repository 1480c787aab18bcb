// make_icon: draws the picture of a vehicle make in the make grid of the
// vehicle selection (a grid cell is 80 x 66 pixels; the icon is 72 x 56,
// drawn centred in it): a coloured badge with a mark on it and the make's
// lettering under the badge, written as a 24-bit Windows BMP.
//
//   make_icon [--font FONT.ttf] [--name NAME] MAKE.INI OUT.BMP
//   make_icon --help
//
// The drawing parameters are keys of section [make] of MAKE.INI (the
// section's other keys, program= and lib=, belong to sim/make_world.sh),
// read by the profile module's rules for settings files (names compare
// without regard to case; ';' and '#' start comment lines):
//
//   icon_shape=SHAPE     the badge: circle, oval, shield, diamond, hexagon,
//                        rounded, wing or triangle (required)
//   icon_fill=#RRGGBB    colour of the badge (required)
//   icon_ink=#RRGGBB     colour of the mark on the badge (default #FFFFFF)
//   icon_rim=#RRGGBB     outline of the badge (default: the fill, darker)
//   icon_mark=TEXT       1 to 3 characters on the badge (default: the first
//                        letter of the name)
//   icon_text=TEXT       lettering under the badge, 1 to 16 characters
//                        (default: the name)
//   icon_label=#RRGGBB   colour of the lettering (default #202020)
//
// NAME defaults to the name of the directory that holds MAKE.INI.  Texts are
// printable ASCII.  Lettering is rendered with FONT (default DejaVu Sans
// Bold); when it cannot be loaded the icon is drawn without letters and a
// warning is printed.
//
// Exit status: 0 when the icon was written; 1 with a message naming the file
// and line for a make.ini that cannot be read or holds a bad or unknown icon
// parameter, or when the icon cannot be written; 2 for wrong arguments (said
// on standard error); 0 after --help.
#include "tools/ToolOptions.h"
#include "resources/PrivateProFile.h"
#include "tools/ToolPicture.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using toolpic::Lettering;
using toolpic::Picture;
using toolpic::Rgb;

const int kIconWidth = 72;
const int kIconHeight = 56;
const Rgb kWhite = {255, 255, 255};

const char *const kShapes[] = {"circle", "oval", "shield", "diamond", "hexagon", "rounded", "wing", "triangle"};

struct IniValue {
    std::string value;
    int line = 0;
};

struct IconParams {
    std::string shape;
    Rgb fill{}, ink{}, rim{}, label{};
    std::string mark;
    std::string text;
};

// A failure of the input, reported as "make_icon: FILE[:LINE]: message".
struct InputError {
    std::string message;
};

std::string At(const std::string &file, int line)
{
    return line > 0 ? file + ":" + std::to_string(line) : file;
}

// What the scan of make.ini gathers: the keys of section [make] (names in
// lower case, as names compare without regard to case), or the first fault.
struct MakeSection {
    const std::string *pPath;
    std::map<std::string, IniValue> keys;
    bool bFound = false;
    std::string error;
};

std::string Lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int TakeMakeLine(const ProFileLine *pLine, void *pContext)
{
    auto *m = static_cast<MakeSection *>(pContext);
    const std::string &path = *m->pPath;
    switch (pLine->iKind) {
    case PROFILE_LINE_BAD_HEADER:
        m->error = At(path, pLine->iLine) + ": unterminated section header \"" + pLine->pText + "\"";
        return 1;
    case PROFILE_LINE_SECTION:
        m->bFound = m->bFound || strcasecmp(pLine->pName, "make") == 0;
        return 0;
    default:
        break;
    }
    if (pLine->pSection == nullptr || strcasecmp(pLine->pSection, "make") != 0)
        return 0;
    if (pLine->iKind == PROFILE_LINE_BAD) {
        m->error = At(path, pLine->iLine) + ": expected key=value, found \"" + pLine->pText + "\"";
        return 1;
    }
    const std::string key = Lower(pLine->pName);
    const auto it = m->keys.find(key);
    if (it != m->keys.end()) {
        m->error = At(path, pLine->iLine) + ": key " + key + " given twice (first on line " +
                   std::to_string(it->second.line) + ")";
        return 1;
    }
    m->keys[key] = IniValue{pLine->pValue, pLine->iLine};
    return 0;
}

// The keys of section [make], read by the profile module's settings rules;
// throws InputError for an unreadable file, a line of the section that is not
// "key=value", a key given twice, an unterminated header or a missing section.
std::map<std::string, IniValue> ReadMakeSection(const std::string &path)
{
    MakeSection m;
    m.pPath = &path;
    errno = 0;
    const int result = ScanProFileSettings(path.c_str(), TakeMakeLine, &m);
    if (result == PROFILE_ERR_FILE)
        throw InputError{path + ": cannot be read" + (errno != 0 ? std::string(": ") + std::strerror(errno) : "")};
    if (result == PROFILE_ERR_MEMORY)
        throw InputError{path + ": too large for a make.ini"};
    if (!m.error.empty())
        throw InputError{m.error};
    if (!m.bFound)
        throw InputError{path + ": no [make] section"};
    return m.keys;
}

Rgb ParseColour(const std::string &file, const std::string &key, const IniValue &v)
{
    const std::string &s = v.value;
    bool ok = s.size() == 7 && s[0] == '#';
    for (size_t i = 1; ok && i < s.size(); ++i)
        ok = std::isxdigit(static_cast<unsigned char>(s[i])) != 0;
    if (!ok)
        throw InputError{At(file, v.line) + ": " + key + "=" + s + " is not a colour #RRGGBB"};
    const unsigned long n = std::strtoul(s.c_str() + 1, nullptr, 16);
    return Rgb{static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
}

std::string CheckText(const std::string &file, const std::string &key, const IniValue &v, size_t maxLen)
{
    if (v.value.empty() || v.value.size() > maxLen)
        throw InputError{At(file, v.line) + ": " + key + " must hold 1 to " + std::to_string(maxLen) +
                         " characters"};
    for (unsigned char c : v.value)
        if (c < 0x20 || c > 0x7E)
            throw InputError{At(file, v.line) + ": " + key + " holds a character that is not printable ASCII"};
    return v.value;
}

IconParams ReadParams(const std::string &path, const std::string &name)
{
    std::map<std::string, IniValue> keys = ReadMakeSection(path);
    const std::vector<std::string> known = {"icon_shape", "icon_fill", "icon_ink", "icon_rim",
                                            "icon_mark",  "icon_text", "icon_label"};
    for (const auto &kv : keys)
        if (kv.first.rfind("icon_", 0) == 0 && std::find(known.begin(), known.end(), kv.first) == known.end())
            throw InputError{At(path, kv.second.line) + ": unknown icon parameter " + kv.first};
    for (const char *required : {"icon_shape", "icon_fill"})
        if (keys.count(required) == 0)
            throw InputError{path + ": [make] has no " + required};

    IconParams p;
    const IniValue &shape = keys["icon_shape"];
    if (std::none_of(std::begin(kShapes), std::end(kShapes), [&](const char *s) { return shape.value == s; })) {
        std::string list;
        for (const char *s : kShapes)
            list += std::string(list.empty() ? "" : ", ") + s;
        throw InputError{At(path, shape.line) + ": unknown icon_shape \"" + shape.value + "\" (one of " + list + ")"};
    }
    p.shape = shape.value;
    p.fill = ParseColour(path, "icon_fill", keys["icon_fill"]);
    p.ink = keys.count("icon_ink") ? ParseColour(path, "icon_ink", keys["icon_ink"]) : kWhite;
    p.rim = keys.count("icon_rim") ? ParseColour(path, "icon_rim", keys["icon_rim"])
                                   : Rgb{static_cast<uint8_t>(p.fill.r * 3 / 5), static_cast<uint8_t>(p.fill.g * 3 / 5),
                                         static_cast<uint8_t>(p.fill.b * 3 / 5)};
    p.label = keys.count("icon_label") ? ParseColour(path, "icon_label", keys["icon_label"]) : Rgb{32, 32, 32};
    p.text = CheckText(path, "icon_text", keys.count("icon_text") ? keys["icon_text"] : IniValue{name, 0}, 16);
    p.mark = CheckText(path, "icon_mark", keys.count("icon_mark") ? keys["icon_mark"] : IniValue{name.substr(0, 1), 0},
                       3);
    return p;
}

// ---------------------------------------------------------------- drawing
// The badge occupies the top 40 rows; its shape is drawn twice, in the rim
// colour and then inset by the rim width in the fill colour.
struct Box {
    double x0, y0, x1, y1;
};

Box BadgeBox(const std::string &shape)
{
    if (shape == "oval" || shape == "rounded")
        return {5, 3, 66, 36};
    if (shape == "wing")
        return {2, 3, 69, 36};
    if (shape == "diamond")
        return {12, 0, 59, 39};
    return {16, 0, 55, 39};
}

// Points of a polygon badge inside the box (empty for the round shapes).
std::vector<double> Outline(const std::string &shape, const Box &b)
{
    const double w = b.x1 - b.x0 + 1, h = b.y1 - b.y0 + 1;
    const double cx = b.x0 + w / 2, cy = b.y0 + h / 2;
    std::vector<double> xy;
    if (shape == "shield") {
        xy = {b.x0, b.y0, b.x1 + 1, b.y0, b.x1 + 1, b.y0 + h * 0.45};
        for (int i = 0; i <= 8; ++i) {  // the rounded point at the bottom
            const double t = i / 8.0;
            xy.push_back(b.x1 + 1 - (w / 2) * t);
            xy.push_back(b.y0 + h * 0.45 + (h * 0.55) * std::sin(t * M_PI / 2));
        }
        for (int i = 1; i <= 8; ++i) {
            const double t = 1 - i / 8.0;
            xy.push_back(b.x0 + (w / 2) * t);
            xy.push_back(b.y0 + h * 0.45 + (h * 0.55) * std::sin(t * M_PI / 2));
        }
    } else if (shape == "diamond") {
        xy = {cx, b.y0, b.x1 + 1, cy, cx, b.y1 + 1, b.x0, cy};
    } else if (shape == "hexagon") {
        for (int i = 0; i < 6; ++i) {
            const double a = M_PI / 3 * i;
            xy.push_back(cx + (w / 2) * std::cos(a));
            xy.push_back(cy + (h / 2) * std::sin(a));
        }
    } else if (shape == "triangle") {
        xy = {cx, b.y0, b.x1 + 1, b.y1 + 1, b.x0, b.y1 + 1};
    }
    return xy;
}

// Draws the badge shape shrunk by d pixels on every side.
void Shape(Picture *p, const std::string &shape, double d, Rgb c)
{
    const Box b = BadgeBox(shape);
    const Box in = {b.x0 + d, b.y0 + d, b.x1 - d, b.y1 - d};
    if (shape == "circle" || shape == "oval") {
        toolpic::FillEllipse(p, in.x0, in.y0, in.x1, in.y1, c);
    } else if (shape == "rounded") {
        toolpic::RoundRect(p, static_cast<int>(in.x0), static_cast<int>(in.y0), static_cast<int>(in.x1),
                           static_cast<int>(in.y1), static_cast<int>(9 - d), c);
    } else if (shape == "wing") {
        // A disc with a swept wing on either side.
        const double cy = (b.y0 + b.y1) / 2;
        toolpic::FillPolygon(p, {b.x0 + d, cy - 10 + d, 36, cy - 6 + d, 36, cy + 6 - d, b.x0 + 12 + d, cy + 4 - d}, c);
        toolpic::FillPolygon(p, {b.x1 + 1 - d, cy - 10 + d, 36, cy - 6 + d, 36, cy + 6 - d, b.x1 - 11 - d, cy + 4 - d},
                             c);
        toolpic::FillEllipse(p, 19 + d, b.y0 + d, 52 - d, b.y1 - d, c);
    } else {
        std::vector<double> xy = Outline(shape, b);
        // Shrink toward the centre by the rim width.
        const double cx = (b.x0 + b.x1 + 1) / 2, cy = (b.y0 + b.y1 + 1) / 2;
        const double sx = 1 - 2 * d / (b.x1 - b.x0 + 1), sy = 1 - 2 * d / (b.y1 - b.y0 + 1);
        for (size_t i = 0; i + 1 < xy.size(); i += 2) {
            xy[i] = cx + (xy[i] - cx) * sx;
            xy[i + 1] = cy + (xy[i + 1] - cy) * sy;
        }
        toolpic::FillPolygon(p, xy, c);
    }
}

// The largest size from `size` down to `least` at which the text is at most
// `width` pixels wide; 0 when none is.
int FitSize(Lettering *letters, const std::string &text, int size, int least, int width)
{
    for (; size >= least; --size)
        if (letters->Width(text.c_str(), size) <= width)
            return size;
    return 0;
}

Picture DrawIcon(const IconParams &prm, Lettering *letters, const std::string &iniPath)
{
    Picture p(kIconWidth, kIconHeight, kWhite);
    Shape(&p, prm.shape, 0, prm.rim);
    Shape(&p, prm.shape, 2, prm.fill);
    if (!letters->Loaded())
        return p;

    // The mark, centred on the badge (a triangle's centre of mass is lower).
    const Box b = BadgeBox(prm.shape);
    const double markCy = prm.shape == "triangle" ? b.y0 + (b.y1 - b.y0) * 0.64 : (b.y0 + b.y1 + 1) / 2;
    const int markRoom = prm.shape == "triangle" || prm.shape == "diamond" ? 20 : 28;
    const int markSize = FitSize(letters, prm.mark, prm.mark.size() == 1 ? 24 : (prm.mark.size() == 2 ? 19 : 15),
                                 8, markRoom);
    if (markSize == 0)
        throw InputError{iniPath + ": icon_mark \"" + prm.mark + "\" does not fit on the badge"};
    letters->Centred(&p, prm.mark.c_str(), markSize, 36, static_cast<int>(markCy + markSize * 0.36), prm.ink);

    // The lettering under the badge.
    const int textSize = FitSize(letters, prm.text, 12, 7, kIconWidth - 2);
    if (textSize == 0)
        throw InputError{iniPath + ": icon_text \"" + prm.text + "\" is too long for the icon"};
    letters->Centred(&p, prm.text.c_str(), textSize, 36, 53, prm.label);
    return p;
}

void Usage()
{
    std::printf("usage: make_icon [--font FONT.ttf] [--name NAME] MAKE.INI OUT.BMP\n"
                "       make_icon --help\n"
                "  --font FONT.ttf  lettering font (default %s)\n"
                "  --name NAME      the make's name (default: the directory holding MAKE.INI)\n",
                toolpic::kDefaultFont);
}

}  // namespace

int main(int argc, char **argv)
{
    std::string font = toolpic::kDefaultFont;
    std::string name;
    std::vector<std::string> args;
    static const char kProgram[] = "make_icon";
    enum { OPT_FONT = TOOL_LONG_ONLY, OPT_NAME };
    static const struct option kOptions[] = {{"font", required_argument, nullptr, OPT_FONT},
                                             {"name", required_argument, nullptr, OPT_NAME},
                                             {"help", no_argument, nullptr, 'h'},
                                             {nullptr, 0, nullptr, 0}};
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":h", kOptions, nullptr)) != -1) {
        switch (c) {
        case 'h':
            Usage();
            return 0;
        case OPT_FONT:
            font = optarg;
            break;
        case OPT_NAME:
            name = optarg;
            break;
        default:
            return ToolOptionError(kProgram, c, argv);
        }
    }
    for (int i = optind; i < argc; ++i)
        args.push_back(argv[i]);
    if (args.empty())
        return ToolArgumentError(kProgram, "missing MAKE.INI and OUT.BMP");
    if (args.size() == 1)
        return ToolArgumentError(kProgram, "missing OUT.BMP after %s", args[0].c_str());
    if (args.size() > 2)
        return ToolArgumentError(kProgram, "unexpected argument '%s'", args[2].c_str());
    const std::string &iniPath = args[0];
    const std::string &outPath = args[1];
    if (name.empty()) {
        // The directory holding make.ini names the make.
        std::string dir = iniPath.find('/') == std::string::npos ? "." : iniPath.substr(0, iniPath.rfind('/'));
        if (dir == "." || dir.empty()) {
            char cwd[4096];
            dir = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
        }
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        name = dir.substr(dir.rfind('/') + 1);
    }
    try {
        const IconParams prm = ReadParams(iniPath, name);
        Lettering letters(font.c_str(), "make_icon");
        const Picture pic = DrawIcon(prm, &letters, iniPath);
        std::string error;
        if (!toolpic::WriteBmp(outPath, pic, &error)) {
            std::fprintf(stderr, "make_icon: %s\n", error.c_str());
            return 1;
        }
    } catch (const InputError &e) {
        std::fprintf(stderr, "make_icon: %s\n", e.message.c_str());
        return 1;
    }
    return 0;
}
