// Writes the bitmaps of the shell's "res/" folder as Windows BMP files
// (24 bits, bottom-up):
//
//   make_res OUTDIR [FONT.ttf]
//
//   kovo.bmp    the main logo, 180 x 130 (drawn at its own size); its
//               bottom rows stay white because the scrolling text line of
//               the main window covers them
//   brivel.bmp  the maker's badge, 56 x 18, drawn over the main logo's
//               top-left corner
//   select.bmp  the 10 x 10 check mark of the version dialog's check box
//
// Lettering is rendered with FONT (default DejaVu Sans Bold); when it cannot
// be loaded the pictures are drawn without letters and a warning is printed.
// Exit status 0, or 1 when a file cannot be written or the arguments are
// wrong.
#include "tools/ToolPicture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using toolpic::Lettering;
using toolpic::Picture;
using toolpic::Rgb;
using toolpic::RoundRect;
using toolpic::GradientRoundRect;
using toolpic::ThickLine;

const Rgb kWhite = {255, 255, 255};
const Rgb kNavy = {16, 40, 104};
const Rgb kSteel = {60, 96, 170};
const Rgb kRed = {200, 24, 32};
const Rgb kDark = {24, 24, 24};

bool WriteBmp(const std::string &path, const Picture &p)
{
    std::string error;
    if (toolpic::WriteBmp(path, p, &error))
        return true;
    std::fprintf(stderr, "make_res: %s\n", error.c_str());
    return false;
}

// The main logo: a navy plate with the wordmark, a red accent under it and
// the product line below; rows from 112 on stay white.
Picture MainLogo(Lettering *letters)
{
    Picture p(180, 130, kWhite);
    GradientRoundRect(&p, 6, 24, 173, 82, 12, kSteel, kNavy);
    // A stylised wrench crossing the plate's right end.
    ThickLine(&p, 148, 38, 165, 72, 5, kWhite);
    RoundRect(&p, 141, 29, 153, 41, 6, kWhite);
    RoundRect(&p, 144, 32, 150, 38, 3, kNavy);
    letters->Centred(&p, "KOVO", 38, 72, 67, kWhite);
    ThickLine(&p, 20, 89, 160, 89, 3, kRed);
    letters->Centred(&p, "CORTALIX", 18, 90, 108, kNavy);
    return p;
}

// The maker's badge: white letters on a red plate.
Picture MakerBadge(Lettering *letters)
{
    Picture p(56, 18, kWhite);
    RoundRect(&p, 0, 0, 55, 17, 5, kRed);
    letters->Centred(&p, "BRIVEL", 11, 28, 13, kWhite);
    return p;
}

// The check mark: a dark tick on white.
Picture CheckMark()
{
    Picture p(10, 10, kWhite);
    ThickLine(&p, 1.5, 5.0, 4.0, 8.0, 2.0, kDark);
    ThickLine(&p, 4.0, 8.0, 8.5, 1.5, 2.0, kDark);
    return p;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_res OUTDIR [FONT.ttf]\n");
        return 1;
    }
    const std::string dir = argv[1];
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "make_res: cannot create %s: %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }
    Lettering letters(argc == 3 ? argv[2] : toolpic::kDefaultFont, "make_res");
    bool ok = WriteBmp(dir + "/kovo.bmp", MainLogo(&letters));
    ok = WriteBmp(dir + "/brivel.bmp", MakerBadge(&letters)) && ok;
    ok = WriteBmp(dir + "/select.bmp", CheckMark()) && ok;
    return ok ? 0 : 1;
}
