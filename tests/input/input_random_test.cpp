// Random sequences of input on a whole control (presses on rows, boxes,
// header and bars, double clicks, held buttons with ticks, keys, the wheel,
// resizes, list changes) under hosts whose ItemClick, ItemCheck and
// ColumnClick handlers remove rows, clear the list, insert, sort or refill
// it. After every piece of input it checks what a host relies on:
//   - ItemClick and ItemCheck name a row that exists when they are raised;
//   - a press toggles the check mark of one row at most, the pressed one,
//     and ItemCheck names that row where it is now, with its new state, or
//     is not raised once a handler removed it;
//   - a page key never moves a value in range away from its side;
//   - after a repaint that lays the list out, the scroll values lie within
//     their limits and the thumb lies between the arrow buttons.
// Rows carry unique names in column 0, so a row is followed by its name.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/recording_host.h"
#include "text/text_engine.h"
#include "render/geometry.h"

namespace gm {
namespace {

using Names = std::map<std::u16string, bool>;  // row name -> checked

class RandomInput {
 public:
  explicit RandomInput(unsigned seed) : rng_(seed) {
    c_ = Control::Create(host_);
    host_.on_event = [this](EventId id) { OnEvent(id); };
  }
  ~RandomInput() { host_.on_event = nullptr; }

  void Run(int steps) {
    Configure();
    for (int k = 0; k < steps && !::testing::Test::HasFailure(); ++k) {
      step_ = k;
      Step();
    }
  }

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Pick(0, 99) < percent; }
  model::Bool16 Flag() { return Chance(50) ? model::kTrue : model::kFalse; }

  std::u16string NewName() {
    std::u16string s = u"r";
    for (const char ch : std::to_string(next_name_++)) s.push_back(static_cast<char16_t>(ch));
    return s;
  }
  void Insert(std::int32_t at, model::Bool16 refresh) {
    model::StringArray cols{NewName(), u"x", u"y"};
    c_->Model().InsertItem(cols, at, refresh, Chance(20) ? 2 : 0);
  }
  std::u16string NameAt(std::int32_t i) {
    std::u16string s;
    c_->Model().GetItemCol(i, 0, s);
    return s;
  }
  Names Snapshot() {
    Names n;
    for (std::int32_t i = 0; i < c_->Model().ItemCount(); ++i)
      n[NameAt(i)] = c_->Model().GetItemCheckbox(i) == model::kTrue;
    return n;
  }
  // The rows of `before` still present whose check mark changed since.
  std::vector<std::u16string> Toggled(const Names& before) {
    std::vector<std::u16string> out;
    for (const auto& [name, checked] : Snapshot()) {
      auto it = before.find(name);
      if (it != before.end() && it->second != checked) out.push_back(name);
    }
    return out;
  }
  std::int32_t SurfaceWidth() const { return static_cast<std::int32_t>(c_->PicMain.ScaleWidth()); }
  std::int32_t SurfaceHeight() const { return static_cast<std::int32_t>(c_->PicMain.ScaleHeight()); }
  bool Present(const std::u16string& name) { return Snapshot().count(name) != 0; }

  void Configure() {
    c_->Model().ColumnCount(Pick(1, 3));
    for (std::int32_t col = 0; col < c_->Model().ColumnCount(); ++col) {
      static const std::int32_t widths[] = {0, 5, 30, 100, 250};
      c_->Model().SetColumnheaderWidth(col, widths[Pick(0, 4)]);
    }
    c_->Model().mHasCheckBox = Chance(80) ? model::kTrue : model::kFalse;
    c_->Model().mMultiselect = Chance(30) ? model::kTrue : model::kFalse;
    c_->Model().mHasColumnheader = Chance(85) ? model::kTrue : model::kFalse;
    const int rows = Pick(0, 30);
    for (int i = 0; i < rows; ++i) Insert(-1, model::kFalse);
    Resize();
  }
  void Resize() {
    static const std::int32_t ws[] = {0, 10, 17, 40, 150, 300};
    static const std::int32_t hs[] = {0, 10, 19, 30, 60, 200};
    c_->SetExtent(ws[Pick(0, 5)], hs[Pick(0, 5)]);
  }

  // A point of interest: a row's check box, a row, the header, a bar, anywhere.
  void Point(float& x, float& y) {
    const std::int32_t w = SurfaceWidth(), h = SurfaceHeight();
    const std::int32_t rh = c_->Model().mRowHeight;
    const std::int32_t top = c_->Model().mHasColumnheader == model::kTrue ? rh : 0;
    switch (Pick(0, 4)) {
      case 0: x = static_cast<float>(Pick(2, 14)); y = static_cast<float>(top + Pick(0, 8) * rh + Pick(2, 14)); break;
      case 1: x = static_cast<float>(Pick(0, w)); y = static_cast<float>(top + Pick(0, 8) * rh + Pick(0, rh - 1)); break;
      case 2: x = static_cast<float>(Pick(0, w)); y = static_cast<float>(Pick(0, rh)); break;
      case 3: x = static_cast<float>(w - Pick(1, 17)); y = static_cast<float>(Pick(0, h)); break;
      default: x = static_cast<float>(Pick(-5, w + 5)); y = static_cast<float>(Pick(-5, h + 5)); break;
    }
  }

  // Runs one piece of input and checks what its row events promised.
  template <class F>
  void Fire(F&& input) {
    before_ = Snapshot();
    expected_check_.clear();
    check_seen_.clear();
    input();
    if (!expected_check_.empty()) {
      // ItemClick saw a toggled row: ItemCheck names it unless ItemClick's handler removed it.
      EXPECT_EQ(check_seen_ == expected_check_, check_due_) << Where() << " row " << Narrow(expected_check_);
    }
    const std::vector<std::u16string> toggled = Toggled(before_);
    EXPECT_LE(toggled.size(), 1u) << Where();
    for (const std::u16string& name : toggled) {
      EXPECT_TRUE(name == expected_check_ || name == check_seen_) << Where() << " toggled " << Narrow(name);
    }
  }

  void Step() {
    float x = 0, y = 0;
    switch (Pick(0, 11)) {
      case 0: case 1: case 2:
        Point(x, y);
        Fire([&] { c_->PicMain.FireMouseDown(1, 0, x, y); });
        Fire([&] { c_->PicMain.FireMouseUp(1, 0, x, y); });
        break;
      case 3:
        Point(x, y);
        Fire([&] { c_->PicMain.FireMouseDown(1, 0, x, y); });
        Fire([&] { c_->PicMain.FireMouseUp(1, 0, x, y); });
        Fire([&] { c_->PicMain.FireDblClick(); });
        Fire([&] { c_->PicMain.FireMouseUp(1, 0, x, y); });
        break;
      case 4: {
        // A held button: ticks, a move, then the release.
        Point(x, y);
        Fire([&] { c_->PicMain.FireMouseDown(1, 0, x, y); });
        const float x2 = x + static_cast<float>(Pick(-60, 60)), y2 = y + static_cast<float>(Pick(-60, 60));
        Fire([&] {
          host_.clock.Advance(static_cast<std::uint32_t>(Pick(0, 700)));
          c_->PicMain.FireMouseMove(1, 0, x2, y2);
          host_.clock.Advance(static_cast<std::uint32_t>(Pick(0, 120)));
        });
        Fire([&] { c_->PicMain.FireMouseUp(1, 0, x2, y2); });
        break;
      }
      case 5: case 6: {
        const auto key = static_cast<std::int16_t>(Pick(33, 40));
        const std::int32_t v = c_->VSCROLL_VALUE();
        const bool in_range = v >= c_->Model().mVScrollMin && v <= c_->Model().mVScrollMax;
        key_seen_ = -1;
        Fire([&] { c_->PicMain.FireKeyDown(key, 0); });
        if (in_range && key == 33) {
          EXPECT_LE(key_seen_, v) << Where();
        }
        if (in_range && key == 34) {
          EXPECT_GE(key_seen_, v) << Where();
        }
        break;
      }
      case 7: {
        const bool large = Chance(50);
        const std::int32_t towards_user = static_cast<std::int32_t>(0xFF880000u);
        Fire([&] { c_->WheelWindowProc(c_->Hwnd(), 522, Chance(50) ? towards_user : 120 << 16, 0,
                                       large ? model::kTrue : model::kFalse, model::kTrue); });
        break;
      }
      case 8: Resize(); break;
      case 9: ChangeList(-1); break;
      default: break;  // only the repaint below
    }
    before_ = Snapshot();
    c_->Model().Refresh();
    CheckScroll();
  }

  // The host's own changes of the list, in a handler or outside.
  void ChangeList(std::int32_t pressed) {
    const std::int32_t n = c_->Model().ItemCount();
    switch (Pick(0, 6)) {
      case 0: if (pressed >= 0) c_->Model().RemoveItem(pressed, Flag()); break;
      case 1: c_->Model().RemoveItem(Pick(-1, n), Flag()); break;
      case 2: c_->Model().CLEAR(Flag()); break;
      case 3: Insert(Pick(-1, n), Flag()); break;
      case 4: c_->Model().SortByCol(0, Flag(), Flag()); break;
      case 5:
        c_->Model().CLEAR(model::kFalse);
        for (int i = Pick(0, 6); i > 0; --i) Insert(-1, model::kFalse);
        break;
      default: break;
    }
  }

  void OnEvent(EventId id) {
    const std::vector<Variant>& args = host_.events.back().args;
    if (id == EventId::kKeyDown) key_seen_ = c_->VSCROLL_VALUE();
    if (id != EventId::kItemClick && id != EventId::kItemCheck && id != EventId::kColumnClick) return;
    const auto index = static_cast<std::int32_t>(args.empty() ? -1 : args[0].i);
    if (id == EventId::kItemClick || id == EventId::kItemCheck) {
      EXPECT_GE(index, 0) << Where();
      EXPECT_LT(index, c_->Model().ItemCount()) << Where();
      if (index < 0 || index >= c_->Model().ItemCount()) return;
      const std::u16string name = NameAt(index);
      const std::vector<std::u16string> toggled = Toggled(before_);
      if (id == EventId::kItemClick) {
        if (c_->Model().mMultiselect != model::kTrue) {
          EXPECT_EQ(c_->Model().mSelectedIndex, index) << Where();
        }
        // The box's toggle is already stored; ItemCheck follows.
        EXPECT_LE(toggled.size(), 1u) << Where();
        if (toggled.size() == 1) {
          EXPECT_EQ(toggled[0], name) << Where();
          expected_check_ = toggled[0];
        }
      } else {
        check_seen_ = name;
        if (!expected_check_.empty()) {
          EXPECT_EQ(name, expected_check_) << Where();
        } else {
          EXPECT_EQ(toggled, std::vector<std::u16string>{name}) << Where();
        }
        EXPECT_EQ(args[1].i != 0, c_->Model().GetItemCheckbox(index) == model::kTrue) << Where();
      }
    }
    if (Chance(60)) ChangeList(id == EventId::kColumnClick ? -1 : index);
    if (id == EventId::kItemClick && !expected_check_.empty()) check_due_ = Present(expected_check_);
  }

  void CheckScroll() {
    model::ControlState copy = c_->Model();
    const render::PassGeometry g =
        render::LayOutPass(copy, SurfaceWidth(), SurfaceHeight());
    if (c_->Model().mColumnCount <= 0 || g.AvailableWidth <= 0 || g.ListHeight <= 0) return;  // "Size too small"
    // A hidden bar's value is its minimum (its maximum may stay provisional).
    EXPECT_GE(c_->Model().mVScrollValue, c_->Model().mVScrollMin) << Where();
    EXPECT_LE(c_->Model().mVScrollValue, g.VScrollVisible ? c_->Model().mVScrollMax : c_->Model().mVScrollMin) << Where();
    EXPECT_GE(c_->Model().mHScrollValue, c_->Model().mHScrollMin) << Where();
    EXPECT_LE(c_->Model().mHScrollValue, g.HScrollVisible ? c_->Model().mHScrollMax : c_->Model().mHScrollMin) << Where();
    const model::ScrollBarLayout& v = c_->Model().mVScrollLayout;
    if (c_->Model().mVScrollVisible == model::kTrue && v.ThumbSize > 0) {
      EXPECT_GT(v.ThumbTop, v.Button1Bottom) << Where();
      EXPECT_LT(v.ThumbBottom, v.Button2Top) << Where();
    }
  }

  static std::string Narrow(const std::u16string& s) {
    std::string out;
    for (const char16_t ch : s) out.push_back(static_cast<char>(ch));
    return out;
  }
  std::string Where() const { return "step " + std::to_string(step_); }

  std::mt19937 rng_;
  test::RecordingHost host_;
  std::shared_ptr<Control> c_;
  int next_name_ = 0, step_ = 0;
  std::int32_t key_seen_ = -1;
  Names before_;
  std::u16string expected_check_, check_seen_;
  bool check_due_ = false;  // the toggled row outlived ItemClick's handler
};

TEST(RandomInput, HandlersThatChangeTheListKeepEventsAndScrollingTrue) {
  platform::SetFixedMetrics(true);
  for (unsigned seed = 1; seed <= 60 && !::testing::Test::HasFailure(); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomInput run(seed);
    run.Run(250);
  }
}

}  // namespace
}  // namespace gm
