// One line as pango draws it (pango-view from pango1.0-tools, on the same
// fontconfig fonts as the engine), black on white at 96 dpi with full
// hinting, no margin: the picture is the line's logical box. The reference
// for where pango puts ink.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <string>
#include <string_view>

#include "platform/bitmap.h"

namespace gm::test {

inline bool HavePangoView() { return std::system("command -v pango-view >/dev/null 2>&1") == 0; }

// Pixels of `utf8` in `family` at `points`; false (with a message) when
// pango-view cannot draw it.
inline ::testing::AssertionResult PangoLine(const std::string& utf8, const std::string& family, int points,
                                            platform::Bitmap* out) {
  const std::string dir = std::string(GM_TEST_OUTPUT_DIR);
  std::system(("mkdir -p '" + dir + "'").c_str());
  static int n = 0;
  const std::string base = dir + "/pango_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
  {
    std::ofstream t(base + ".txt", std::ios::binary);
    t << utf8;
  }
  const std::string cmd = "pango-view --no-display -q --font='" + family + " " + std::to_string(points) +
                          "' --dpi=96 --margin=0 --hinting=full --hint-metrics=on --output='" + base +
                          ".png' '" + base + ".txt' 2>'" + base + ".err'";
  if (std::system(cmd.c_str()) != 0) return ::testing::AssertionFailure() << "pango-view failed: " << cmd;
  std::string why;
  if (!platform::ReadPngFile(base + ".png", out, &why))
    return ::testing::AssertionFailure() << "cannot read pango-view's picture: " << why;
  std::remove((base + ".txt").c_str());
  std::remove((base + ".err").c_str());
  std::remove((base + ".png").c_str());
  return ::testing::AssertionSuccess();
}

// The box of the pixels where two pictures differ, or where one is not
// `paper` when `b` is null; empty (x0 > x1) when there are none.
struct InkBox {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool empty() const { return x0 > x1; }
};
inline InkBox InkOf(const platform::Bitmap& a, const platform::Bitmap* b = nullptr, platform::Color paper = 0xFFFFFF) {
  InkBox box;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const platform::Color pa = a.At(x, y) & 0xFFFFFF;
      const bool ink = b ? (b->width > x && b->height > y ? pa != (b->At(x, y) & 0xFFFFFF) : pa != paper) : pa != paper;
      if (!ink) continue;
      box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
      box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
    }
  return box;
}

}  // namespace gm::test
