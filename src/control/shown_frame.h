// The pixels the host was last told about: what tells a repaint that
// changed pixels from one that drew the same picture again, and, for a host
// that asked for XRGB8888, the pixels it shows.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "gridmantle/constants.h"
#include "gridmantle/surface.h"
#include "platform/bitmap.h"

namespace gm {

// The smallest rectangle holding every pixel where two frames of w x h
// pixels differ, or nothing when they are the same. Reads as little as it
// can: the first and last rows that differ, then for the rows between only
// the pixels outside the span found so far; in `same`, a box where every
// row of both frames is one colour, one pixel of each row.
std::optional<SurfaceRect> ChangedRectangle(const std::uint32_t* now, const std::uint32_t* before, std::int32_t w,
                                            std::int32_t h, platform::UniformRows same = {});

class ShownFrame {
 public:
  explicit ShownFrame(PixelFormat format = kSurfacePixelFormat) : format_(format) {}

  PixelFormat Format() const { return format_; }
  // Before a repaint (the outermost) draws into `canvas`. In XBGR8888 the
  // frame shown is kept without a copy when the repaint writes every pixel
  // of the surface (`draws_all`): the canvas and the spare buffer trade
  // places, and the repaint draws over the spare. One that may leave pixels
  // as they are (a list without columns draws nothing) gets them copied.
  void BeforeRepaint(platform::Bitmap& canvas, bool draws_all);
  // Takes the drawn bitmap in: the rectangle of the pixels that differ from
  // the frame taken before (the whole surface when the size changed), or
  // nothing when none does or the surface is empty. `uniform`: the box the
  // repaint vouches for (each row one colour), kept with the frame.
  std::optional<SurfaceRect> Take(const platform::Bitmap& drawn, platform::UniformRows uniform = {});
  // The pixels to show in Format(): the drawn bitmap's own for XBGR8888.
  const std::uint32_t* Pixels(const platform::Bitmap& drawn) const {
    return format_ == PixelFormat::kXBGR8888 ? drawn.pixels.data() : pixels_.data();
  }

 private:
  PixelFormat format_;
  std::int32_t width_ = -1, height_ = -1;  // -1: nothing taken yet
  // XRGB8888: the frame shown. XBGR8888: the spare between repaints (the
  // canvas holds the frame shown), the frame shown while one runs.
  std::vector<std::uint32_t> pixels_;
  platform::UniformRows uniform_;  // the frame shown's, as its repaint vouched
  bool traded_ = false;              // XBGR8888: pixels_ holds the frame shown
  std::vector<std::uint32_t> row_;  // one row converted to format_
};

}  // namespace gm
