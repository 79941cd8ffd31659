// Engine selection and the fixed-metrics engine.
//
// The fixed-metrics engine exists so that layout and pixel tests can state
// exact numbers: with h = round-half-even(points * 4 / 3) every UTF-16 code
// unit advances round-half-even(h * 7 / 12) pixels (+1 when bold), a glyph is
// a solid block one pixel narrower than its advance and h - 2 high starting
// one pixel below the line's top, and underline / strikethrough are one-pixel
// lines at h - 1 and h / 2.
#include "text/text_engine.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

namespace gm::platform {
namespace {

// Rounds num / den (den > 0) to the nearest integer, halves to even.
std::int64_t DivRoundHalfEven(std::int64_t num, std::int64_t den) {
  std::int64_t q = num / den, r = num % den;
  if (r < 0) { r += den; --q; }  // floor division
  const std::int64_t twice = 2 * r;
  if (twice > den || (twice == den && (q & 1) != 0)) ++q;
  return q;
}

// Heights beyond this gain nothing on a pixel surface and would overflow
// the pixel arithmetic of long lines.
constexpr std::int32_t kMaxFixedHeight = 4096;

class FixedFont final : public RealFont {
 public:
  FixedFont(std::int32_t height, bool bold, bool underline, bool strike)
      : underline_(underline), strike_(strike) {
    metrics_.height = height;
    metrics_.ascent = height - 1 - height / 6;  // not used for layout; keeps the baseline inside the line
    metrics_.underline_y = height - 1;
    metrics_.underline_thickness = 1;
    metrics_.strike_y = height / 2;
    metrics_.strike_thickness = 1;
    advance_ = static_cast<std::int32_t>(DivRoundHalfEven(std::int64_t{height} * 7, 12)) + (bold ? 1 : 0);
  }

  const LineMetrics& Metrics() const override { return metrics_; }

  std::int32_t Advance(std::u16string_view line) override { return Width(line, advance_); }
  static std::int32_t Width(std::u16string_view line, std::int32_t advance) {
    return static_cast<std::int32_t>(std::min<std::size_t>(line.size(), 0x7FFFFFFF / 8192)) * advance;
  }

  // Every unit advances the same.
  UnitBound WidestUnit() override { return {0x20, 0xFFFF, advance_}; }

  // Every line's width is known from its length: a snapshot tells them all.
  std::shared_ptr<const LineSnapshot> Snapshot() override {
    struct Fixed final : LineSnapshot {
      explicit Fixed(std::int32_t a) : advance(a) {}
      std::int32_t Advance(std::u16string_view line) const override { return Width(line, advance); }
      std::int32_t advance;
    };
    return std::make_shared<Fixed>(advance_);
  }

  using RealFont::Draw;
  void Draw(Bitmap& target, const Rect& clip, std::int32_t x, std::int32_t top, std::u16string_view line,
            Color color, std::span<const std::size_t> underlined) override {
    const Rect c = target.Clip(clip);
    if (c.left >= c.right || c.top >= c.bottom || line.empty()) return;
    const std::int32_t h = metrics_.height;
    // Glyph blocks: each code unit, including lone surrogates (drawn as the
    // replacement character, which is a block like any other).
    const std::int32_t y0 = std::max(top + 1, c.top), y1 = std::min(top + h - 1, c.bottom);
    const std::int64_t n = static_cast<std::int64_t>(line.size());
    if (y0 < y1) {
      // Only the code units whose blocks can meet the clip.
      std::int64_t first = std::max<std::int64_t>(0, (std::int64_t{c.left} - x) / advance_ - 1);
      for (std::int64_t i = first; i < n; ++i) {
        const std::int64_t bx = x + i * advance_;
        if (bx >= c.right) break;
        const std::int32_t gx0 = static_cast<std::int32_t>(std::max<std::int64_t>(bx, c.left));
        const std::int32_t gx1 = static_cast<std::int32_t>(std::min<std::int64_t>(bx + advance_ - 1, c.right));
        for (std::int32_t y = y0; y < y1; ++y) {
          Color* row = &target.At(0, y);
          for (std::int32_t px = gx0; px < gx1; ++px) row[px] = color;
        }
      }
    }
    const std::int64_t width = n * advance_;
    auto hline = [&](std::int32_t y) {
      if (y < c.top || y >= c.bottom) return;
      const std::int32_t lx0 = static_cast<std::int32_t>(std::max<std::int64_t>(x, c.left));
      const std::int32_t lx1 = static_cast<std::int32_t>(std::min<std::int64_t>(x + width, c.right));
      for (std::int32_t px = lx0; px < lx1; ++px) target.At(px, y) = color;
    };
    if (underline_) hline(top + metrics_.underline_y);
    if (strike_) hline(top + metrics_.strike_y);
    // Prefix underlines: code units are drawn in logical order, so a
    // character's place is its offset times the advance.
    const std::int32_t uy = top + metrics_.underline_y;
    if (uy < c.top || uy >= c.bottom) return;
    for (std::size_t k : underlined) {
      if (k >= line.size()) continue;
      std::size_t units = 1;
      if (line[k] >= 0xD800 && line[k] < 0xDC00 && k + 1 < line.size() && line[k + 1] >= 0xDC00 &&
          line[k + 1] < 0xE000)
        units = 2;
      const std::int64_t ux = std::int64_t{x} + Advance(line.substr(0, k));
      const std::int64_t ux1 = ux + Advance(line.substr(k, units));
      const std::int32_t lx0 = static_cast<std::int32_t>(std::clamp<std::int64_t>(ux, c.left, c.right));
      const std::int32_t lx1 = static_cast<std::int32_t>(std::clamp<std::int64_t>(ux1, c.left, c.right));
      for (std::int32_t px = lx0; px < lx1; ++px) target.At(px, uy) = color;
    }
  }

 private:
  LineMetrics metrics_;
  std::int32_t advance_ = 0;
  bool underline_, strike_;
};

class FixedMetricsEngine final : public TextEngine {
 public:
  RealFont* Realize(const FontAttrs& a) override {
    std::int64_t h = DivRoundHalfEven(a.Size * 4, 3 * kSizeScale);
    h = std::clamp<std::int64_t>(h, 1, kMaxFixedHeight);
    const bool bold = a.Bold || a.Weight >= 550;
    const Key key{static_cast<std::int32_t>(h), bold, a.Underline, a.Strikethrough};
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
      it = fonts_.emplace(key, std::make_unique<FixedFont>(key.h, bold, a.Underline, a.Strikethrough)).first;
    }
    return it->second.get();
  }

 private:
  struct Key {
    std::int32_t h;
    bool bold, underline, strike;
    bool operator<(const Key& o) const {
      return std::tie(h, bold, underline, strike) < std::tie(o.h, o.bold, o.underline, o.strike);
    }
  };
  std::map<Key, std::unique_ptr<FixedFont>> fonts_;
};

// Both engines live for the whole process: realised fonts handed out by them
// must stay valid, and surfaces may outlive any static destructor order.
bool g_fixed = false;

}  // namespace

std::uint64_t detail::g_text_engine_epoch = 1;

std::unique_ptr<TextEngine> MakeFixedMetricsEngine() { return std::make_unique<FixedMetricsEngine>(); }

TextEngine& CurrentTextEngine() {
  if (g_fixed) {
    static TextEngine* fixed = MakeFixedMetricsEngine().release();
    return *fixed;
  }
  static TextEngine* real = MakeFreeTypeEngine().release();
  return *real;
}

void SetFixedMetrics(bool on) {
  if (on == g_fixed) return;
  g_fixed = on;
  ++detail::g_text_engine_epoch;  // device contexts drop their cached fonts
}

bool FixedMetrics() { return g_fixed; }

}  // namespace gm::platform
