// Text measurement with the real engine: TextWidthU on a surface's device
// context, and the realised font's Advance on its own, for 10-character
// texts in four scripts. The Arabic cases go through HarfBuzz; "Uncached"
// cycles through more distinct texts than the shaped-width cache holds.
// Draw blends one line into a bitmap.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_corpus.h"
#include "platform/measure.h"
#include "platform/surface.h"
#include "text/text_engine.h"

namespace {

using gm::platform::CurrentTextEngine;
using gm::platform::RealFont;
using gm::platform::Surface;

const std::u16string kLatin = u"Gridmantle";
const std::u16string kCyrillic = u"Приветмира";
const std::u16string kCjk = u"你好世界列表控件多栏";
const std::u16string kArabic = u"مرحبابالعا";

Surface& BenchSurface() {
  gm::platform::SetFixedMetrics(false);
  static Surface* s = new Surface(64, 64);
  return *s;
}

void TextWidth(benchmark::State& state, const std::u16string& text) {
  Surface& s = BenchSurface();
  const auto hdc = s.hDC();
  benchmark::DoNotOptimize(gm::platform::TextWidthU(hdc, text));  // warm the caches
  for (auto _ : state) benchmark::DoNotOptimize(gm::platform::TextWidthU(hdc, text));
}

void Advance(benchmark::State& state, const std::u16string& text) {
  RealFont* f = CurrentTextEngine().Realize(BenchSurface().FontAttributes());
  benchmark::DoNotOptimize(f->Advance(text));
  for (auto _ : state) benchmark::DoNotOptimize(f->Advance(text));
}

void AdvanceArabicUncached(benchmark::State& state) {
  RealFont* f = CurrentTextEngine().Realize(BenchSurface().FontAttributes());
  std::vector<std::u16string> texts;
  for (std::uint32_t i = 0; i < 65536; ++i) {
    std::u16string t = kArabic;
    for (int d = 0; d < 4; ++d) t[d] = static_cast<char16_t>(0x0628 + (i >> (4 * d)) % 16);
    t[9] = static_cast<char16_t>(0x0641 + i % 10);
    texts.push_back(t);
  }
  std::size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f->Advance(texts[k++ & 65535]));
}

// Every name of a million-row column once, as storing the cells measures
// them. Time per name.
void AdvanceNames(benchmark::State& state) {
  RealFont* f = CurrentTextEngine().Realize(BenchSurface().FontAttributes());
  const auto& names = gm_bench::BenchNames().views;
  for (const auto& n : names) benchmark::DoNotOptimize(f->Advance(n));
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (const auto& n : names) sum += f->Advance(n);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}

// Every name once with a font fresh from a new engine, as storing a column
// measures it: each distinct Arabic name is shaped about once.
void AdvanceNamesOnce(benchmark::State& state) {
  const auto attrs = BenchSurface().FontAttributes();
  const auto& names = gm_bench::BenchNames().views;
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = gm::platform::MakeFreeTypeEngine();
    RealFont* f = engine->Realize(attrs);
    benchmark::DoNotOptimize(f->Advance(u"warm"));
    state.ResumeTiming();
    std::int64_t sum = 0;
    for (const auto& n : names) sum += f->Advance(n);
    benchmark::DoNotOptimize(sum);
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}

// The same without the names that need shaping (Arabic): the plain path
// alone, over lengths that vary from name to name.
void AdvancePlainNames(benchmark::State& state) {
  RealFont* f = CurrentTextEngine().Realize(BenchSurface().FontAttributes());
  std::vector<std::u16string_view> names;
  for (const auto& n : gm_bench::BenchNames().views) {
    bool plain = true;
    for (char16_t c : n) plain = plain && (c < 0x0590 || c >= 0x2E80);
    if (plain) names.push_back(n);
  }
  for (const auto& n : names) benchmark::DoNotOptimize(f->Advance(n));
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (const auto& n : names) sum += f->Advance(n);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}

// Drawing one line into a bitmap from the glyph cache.
void Draw(benchmark::State& state, const std::u16string& text) {
  RealFont* f = CurrentTextEngine().Realize(BenchSurface().FontAttributes());
  gm::platform::Bitmap b;
  b.Resize(200, 20, 0xFFFFFF);
  const gm::platform::Rect clip{0, 0, 200, 20};
  f->Draw(b, clip, 2, 2, text, 0);
  for (auto _ : state) {
    f->Draw(b, clip, 2, 2, text, 0);
    benchmark::DoNotOptimize(b.pixels.data());
  }
}

BENCHMARK_CAPTURE(TextWidth, Latin, kLatin);
BENCHMARK_CAPTURE(TextWidth, Cyrillic, kCyrillic);
BENCHMARK_CAPTURE(TextWidth, Cjk, kCjk);
BENCHMARK_CAPTURE(TextWidth, Arabic, kArabic);
BENCHMARK_CAPTURE(Advance, Latin, kLatin);
BENCHMARK_CAPTURE(Advance, Cyrillic, kCyrillic);
BENCHMARK_CAPTURE(Advance, Cjk, kCjk);
BENCHMARK_CAPTURE(Advance, Arabic, kArabic);
BENCHMARK(AdvanceArabicUncached);
BENCHMARK(AdvanceNames)->Unit(benchmark::kMillisecond);
BENCHMARK(AdvancePlainNames)->Unit(benchmark::kMillisecond);
BENCHMARK(AdvanceNamesOnce)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Draw, Latin, kLatin);
BENCHMARK_CAPTURE(Draw, Cjk, kCjk);
BENCHMARK_CAPTURE(Draw, Arabic, kArabic);

}  // namespace
