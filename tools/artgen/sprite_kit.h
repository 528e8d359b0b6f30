#pragma once

#include <functional>
#include <string>

#include "tools/artgen/canvas.h"
#include "tools/artgen/catalog.h"
#include "tools/artgen/font.h"

namespace th::artgen {

// Codepoints of the Material Design icon font used by the art.
namespace icon {
constexpr int kHome = 0xe88a, kSettings = 0xe8b8, kPause = 0xe034, kShare = 0xe80d, kMail = 0xe158;
constexpr int kChecklist = 0xe6b1, kLogout = 0xe9ba, kArrowForward = 0xe5c8, kArrowBack = 0xe5c4;
constexpr int kRotateLeft = 0xe419, kRotateRight = 0xe41a, kClose = 0xe5cd, kPlay = 0xe037;
constexpr int kVolumeUp = 0xe050, kVolumeOff = 0xe04f, kMusicNote = 0xe405, kMusicOff = 0xe440;
constexpr int kBackHand = 0xe764;
}  // namespace icon

// A PNG sprite of width x height design pixels drawn by `draw`, supersampled ss times.
Resource spriteResource(std::string path, int width, int height, std::function<void(Canvas&)> draw,
                        int ss = 2);

// The cartoon look shared by the full-colour sprites: a soft shadow, a dark outline of the given width,
// then the fill (a vertical gradient between y0 and y1).
void cartoon(Canvas& c, const Mask& shape, Colour top, Colour bottom, float y0, float y1, Colour outline,
             float outlineWidth);
// A soft white gloss over the upper part of a shape.
void gloss(Canvas& c, const Mask& shape, float y0, float y1, float strength = 0.35f);
// A check mark of two rounded strokes inside the box.
Mask checkMark(const Canvas& c, float x0, float y0, float x1, float y1, float thickness);

void addSpriteArt(std::vector<Resource>& out);

}  // namespace th::artgen
