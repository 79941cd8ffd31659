// Case-insensitive matching over a million short names, as the find command
// runs it: one matcher, every name of the column. Time per name.
#include <benchmark/benchmark.h>

#include "bench_corpus.h"
#include "platform/textcompare.h"

namespace {

using gm::platform::NoCaseMatcher;

void Contains(benchmark::State& state, const char16_t* needle) {
  // The first call loads or generates the names, so it stays outside the timed loop; later
  // benchmarks reuse the same static corpus.
  const auto& names = gm_bench::BenchNames().views;
  const NoCaseMatcher m(needle);
  for (auto _ : state) {
    std::size_t hits = 0;
    for (const auto& n : names) hits += m.Contains(n);
    // Consumes the sum, so the compiler cannot drop the scan as dead code.
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}

void Equal(benchmark::State& state, const char16_t* needle) {
  const auto& names = gm_bench::BenchNames().views;
  // Built before the loop, so constructing the matcher is not timed.
  const NoCaseMatcher m(needle);
  for (auto _ : state) {
    std::size_t hits = 0;
    for (const auto& n : names) hits += m.Equal(n);
    benchmark::DoNotOptimize(hits);
  }
  // Counts names, not passes: 10 iterations over 1,000,000 names give 10,000,000 items.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}

BENCHMARK_CAPTURE(Contains, Absent, u"Zyqx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Contains, Common, u"an")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Equal, Absent, u"Zyqx")->Unit(benchmark::kMillisecond);
// Four characters like the needle above, so the two Equal runs differ in letters, not needle
// length.
BENCHMARK_CAPTURE(Equal, Name, u"brur")->Unit(benchmark::kMillisecond);

}  // namespace
