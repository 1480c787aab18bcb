// Pixels of a device context as rows of characters, so drawing tests can
// state what they expect as a small picture:
//   '.' white (0xFFFF), '#' black (0), '?' any other colour.
#pragma once

#include <string>
#include <vector>

#include "platform/gui.h"

std::vector<std::string> PixelArt(HDC hdc, int w, int h);
