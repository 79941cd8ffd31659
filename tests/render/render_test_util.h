// A control on a fixed-metrics surface for the repaint's tests: text height
// 13, rows 19 pixels high, every character a 6 x 10 block on a 7-pixel
// advance, one pixel below the line's top. Colours are the creation values.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/recording_host.h"
#include "text/text_engine.h"

namespace gm::test {

inline constexpr platform::Color kBack = 0x000000, kInk = 0xFFFFFF, kBorder = 0xAAAAAA, kHeaderBack = 0x777777,
                                 kSelection = 0x808080, kTrack = 0x444444;

class RepaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::FixedMetrics();
    platform::SetFixedMetrics(true);
    c = Control::Create(host);
  }
  void TearDown() override {
    c.reset();
    platform::SetFixedMetrics(previous_);
  }

  // Columns of the given widths (header texts "H0", "H1", ...), then a repaint at w x h.
  void Columns(const std::vector<std::int32_t>& widths, std::int32_t w, std::int32_t h) {
    c->Model().ColumnCount(static_cast<std::int32_t>(widths.size()));
    for (std::size_t k = 0; k < widths.size(); ++k) {
      const auto i = static_cast<std::int32_t>(k);
      std::u16string name = u"H";
      name.push_back(static_cast<char16_t>(u'0' + k));
      c->Model().SetColumnheaderValue(i, name);
      c->Model().SetColumnheaderWidth(i, widths[k]);
    }
    c->SetExtent(w, h);
  }
  void Rows(int n, const std::u16string& prefix = u"r") {
    for (int i = 0; i < n; ++i) {
      std::u16string first = prefix;
      first.push_back(static_cast<char16_t>(u'a' + i % 26));
      StringArray cols{first, u"x", u"y", u"z"};
      c->Model().InsertItem(cols);
    }
  }
  platform::Color Pixel(int x, int y) const { return c->PicMain.Pixels().At(x, y); }

  RecordingHost host;
  std::shared_ptr<Control> c;

 private:
  bool previous_ = false;
};

}  // namespace gm::test
