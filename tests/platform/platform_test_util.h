// Shared helpers of the platform tests: a fixture that switches the process
// to the fixed-metrics text engine, and a picture of pixel rows as text.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/bitmap.h"
#include "text/text_engine.h"

namespace gm::platform::testing {

class FixedMetricsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = FixedMetrics();
    SetFixedMetrics(true);
  }
  void TearDown() override { SetFixedMetrics(previous_); }

 private:
  bool previous_ = false;
};

// One row of pixels as characters: '#' for `ink`, '.' for `paper`, '?' for
// anything else, so a test can state a row as it would look.
inline std::string Row(const Bitmap& bmp, int y, Color ink, Color paper, int x0 = 0, int x1 = -1) {
  if (x1 < 0) x1 = bmp.width;
  std::string s;
  for (int x = x0; x < x1; ++x) {
    const Color c = bmp.At(x, y);
    s += c == ink ? '#' : c == paper ? '.' : '?';
  }
  return s;
}

inline std::string Column(const Bitmap& bmp, int x, Color ink, Color paper) {
  std::string s;
  for (int y = 0; y < bmp.height; ++y) {
    const Color c = bmp.At(x, y);
    s += c == ink ? '#' : c == paper ? '.' : '?';
  }
  return s;
}

}  // namespace gm::platform::testing
