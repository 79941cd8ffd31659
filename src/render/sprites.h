// The four sprite pictures (embedded PNG files, each drawn at scales 1 to
// 4) and the repaint steps that copy them: a row's check box, the scroll
// bars with their corner, and the message shown instead of the list when it
// has no room.
#pragma once
#include <cstdint>
#include <string>

#include "model/state.h"
#include "platform/surface.h"
#include "render/geometry.h"

namespace gm::render {

struct RepaintSurfaces;

// Decodes the embedded pictures into the four picture surfaces. False, with
// a reason in *error, when one is missing or undecodable; that surface stays
// as it was and its copies draw nothing.
bool LoadSprites(platform::Surface& check_box, platform::Surface& scroll_buttons, platform::Surface& prog_butt,
                 platform::Surface& scroll_corner, std::string* error = nullptr);

// Puts the pictures for the list's scale into the four surfaces when they
// hold another scale's: at scale 1 the pictures as embedded; at another,
// those drawn at the next bigger whole scale (NAME@Kx.png), filtered down
// to the bar's thickness and to the check box's side `box_side`, so that
// every copy is one to one. Never blown up: a picture smaller than its
// place is the biggest one drawn. Nothing happens at scale 1 unless
// another scale's pictures are in the surfaces.
void FitSprites(model::ControlState& m, const RepaintSurfaces& s, std::int32_t box_side);

// The row's check box at its square, cut to column 0's text area; the cut
// part is painted in the row's background colour.
//
// `drawn` remembers, for one pass, where a whole box of each state was
// drawn: later whole boxes of that state are copied from it row by row
// instead of being scaled from the picture again (the same pixels).
struct DrawnCheckBoxes {
  bool have[2] = {false, false};  // [checked]
  std::int32_t left[2] = {0, 0}, top[2] = {0, 0};
};
// `mirrored`: the pass is mirrored as a picture at its end, so the box's
// visible part is drawn mirrored in place, to end the right way round.
void DrawRowCheckBox(const model::ControlState& m, const RepaintSurfaces& s, const CheckBoxSquare& box,
                     bool checked, bool selected, DrawnCheckBoxes* drawn = nullptr, bool mirrored = false);

// Tracks, arrow buttons and thumbs of the shown bars, then the corner picture
// once when any bar is shown. `mirrored`: as DrawRowCheckBox's, for the
// thumbs, the vertical bar's arrows and the corner.
void DrawScrollBars(const model::ControlState& m, const RepaintSurfaces& s, bool mirrored = false);

// "Size too small", centred, in a font as tall as the surface; the font's
// size is put back afterwards.
void DrawSizeTooSmall(const model::ControlState& m, platform::Surface& pic_main);

}  // namespace gm::render
