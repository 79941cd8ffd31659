// gridmantle bench SCENARIO --file FILE [--repeat K] [--fixed-metrics]
//
// Each scenario reads the data file into memory first, then repeats the
// timed work K times in this process (a fresh control each time where the
// work changes the list) and prints one JSON line per measured figure, in
// the shape ../shared/bench/compare reads: impl, scenario, rows, median,
// min, max, unit, peak_rss_mb.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "apps/gridmantle/bench_data.h"
#include "apps/gridmantle/bench_paint.h"
#include "apps/gridmantle/bench_util.h"
#include "apps/gridmantle/commands.h"
#include "control/internal.h"
#include "csv/csv.h"
#include "text/text_engine.h"

namespace gm::app {

int BenchDrag(const std::string& file, int repeat, bool fixed);  // bench_drag.cpp
int BenchCsv(const std::string& scenario, const std::string& file, int repeat);  // bench_csv.cpp
int BenchOpen(const std::string& file, int repeat);  // bench_open.cpp

namespace {

// A control with the data's columns and header, nothing else.
std::shared_ptr<Gridmantle> NewList(QuietHost& host, const BenchData& d) {
  std::shared_ptr<Gridmantle> c = Gridmantle::Create(host);
  c->ColumnCount(static_cast<std::int32_t>(d.header.size()));
  for (std::size_t k = 0; k < d.header.size(); ++k)
    c->SetColumnheaderValue(static_cast<std::int32_t>(k), d.header[k], model::kFalse);
  return c;
}

// InsertItem of every row through the C++ API, AutoRefresh False. Returns the rows refused.
std::size_t Fill(Gridmantle& c, BenchData& d) {
  std::size_t refused = 0;
  for (BenchRow& r : d.rows)
    if (c.InsertItem(r.cells, -1, model::kFalse, r.flags) != model::kTrue) ++refused;
  return refused;
}

void Insert(QuietHost& host, BenchData& d, int k_runs) {
  std::vector<double> t, td, cpu;
  std::size_t refused = 0;
  for (int k = 0; k < k_runs; ++k) {
    std::shared_ptr<Gridmantle> c = NewList(host, d);
    const double c0 = ThreadCpuSeconds();
    const auto t0 = Clock::now();
    refused = Fill(*c, d);
    t.push_back(Seconds(t0, Clock::now()));
    cpu.push_back(ThreadCpuSeconds() - c0);
    const auto t1 = Clock::now();
    c.reset();
    td.push_back(Seconds(t1, Clock::now()));
  }
  Report("insert", d.rows.size(), t, "s",
         Field("teardown_median_s", Summarise(td).median) + Field("refused", static_cast<double>(refused), "%.0f") +
             Field("caller_cpu_median_s", Summarise(cpu).median) + Field("caller_cpu_cold_s", cpu.empty() ? 0.0 : cpu.front()));
}

void Sort(QuietHost& host, BenchData& d, int k_runs) {
  std::vector<double> t;
  bool ordered = true;
  for (int k = 0; k < k_runs; ++k) {
    std::shared_ptr<Gridmantle> c = NewList(host, d);
    Fill(*c, d);
    const auto t0 = Clock::now();
    c->SortByCol(1, model::kTrue, model::kFalse);
    t.push_back(Seconds(t0, Clock::now()));
    // A light check that something sorted: the low byte of the first unit never falls.
    std::u16string prev, cur;
    const std::int32_t n = std::min<std::int32_t>(c->ItemCount(), 2000);
    for (std::int32_t r = 0; r < n; ++r) {
      c->GetItemCol(r, 1, cur);
      const int a = prev.empty() ? -1 : (prev[0] & 0xFF), b = cur.empty() ? -1 : (cur[0] & 0xFF);
      if (r > 0 && b < a) ordered = false;
      prev = cur;
    }
  }
  Report("sort", d.rows.size(), t, "s", std::string(",\"sorted_ok\":") + (ordered ? "true" : "false"));
}

void Find(QuietHost& host, BenchData& d, int k_runs) {
  std::shared_ptr<Gridmantle> c = NewList(host, d);
  Fill(*c, d);
  const std::u16string probe = u"Zyqx";  // in no row's column 1 (make-data.py)
  std::vector<double> te, tc;
  std::int32_t hit_exact = -1, hit_contains = -1;
  for (int k = 0; k < k_runs; ++k) {
    const auto t0 = Clock::now();
    hit_exact = c->FindString(0, 1, probe, model::kTrue, 0);
    te.push_back(Seconds(t0, Clock::now()));
  }
  Report("find-exact", d.rows.size(), te, "s", Field("result", hit_exact, "%.0f") + ",\"how\":\"binary, whole text\"");
  for (int k = 0; k < k_runs; ++k) {
    const auto t0 = Clock::now();
    hit_contains = c->FindString(0, 1, probe, model::kFalse, 1);
    tc.push_back(Seconds(t0, Clock::now()));
  }
  Report("find-contains", d.rows.size(), tc, "s",
         Field("result", hit_contains, "%.0f") + ",\"how\":\"text comparison, substring\"");
}

// Resident memory of the filled list alone: measured from before the parse
// to after the parsed input is freed, so only the list's nodes and texts
// remain (the control itself is made before the first reading).
int Memory(QuietHost& host, const std::string& file) {
  std::shared_ptr<Gridmantle> c = Gridmantle::Create(host);
  malloc_trim(0);
  const long rss0 = StatusKb("VmRSS");
  std::size_t rows = 0, units = 0, cols = 0;
  double insert_s = 0;
  {
    BenchData d;
    std::string why;
    if (!ReadBenchFile(file, &d, &why)) {
      std::fprintf(stderr, "bench: %s\n", why.c_str());
      return 2;
    }
    rows = d.rows.size();
    units = d.text_units;
    cols = d.header.size();
    c->ColumnCount(static_cast<std::int32_t>(cols));
    for (std::size_t k = 0; k < cols; ++k) c->SetColumnheaderValue(static_cast<std::int32_t>(k), d.header[k]);
    const auto t0 = Clock::now();
    Fill(*c, d);
    insert_s = Seconds(t0, Clock::now());
  }
  malloc_trim(0);
  const long rss1 = StatusKb("VmRSS");
  const double bytes = (rss1 - rss0) * 1024.0;
  const double cells = static_cast<double>(rows * cols);
  std::string extra;
  extra += Field("rss_before_parse_mb", Mb(rss0), "%.1f");
  extra += Field("rss_after_mb", Mb(rss1), "%.1f");
  extra += Field("bytes_per_cell", cells ? bytes / cells : 0, "%.1f");
  extra += Field("bytes_per_cell_beyond_text", cells ? (bytes - 2.0 * static_cast<double>(units)) / cells : 0, "%.1f");
  extra += Field("insert_s", insert_s, "%.4f");
  // The row store's own chunks, for comparison: the difference is the text
  // engine's caches filled while the texts were measured, and the heap's slack.
  extra += Field("store_reserved_mb",
                 static_cast<double>(StateView(*c).Model().Store().ReservedBytes()) / (1024.0 * 1024.0), "%.1f");
  Report("memory", rows, {Mb(rss1 - rss0)}, "MB", extra);
  return 0;
}

void Walk(QuietHost& host, BenchData& d, int k_runs) {
  std::shared_ptr<Gridmantle> c = NewList(host, d);
  Fill(*c, d);
  const std::int32_t n = c->ItemCount();
  std::u16string out;
  std::size_t sink = 0;
  std::vector<double> seq, rnd;
  constexpr std::int32_t kRandom = 100000;
  std::mt19937 gen(20240611);
  std::vector<std::int32_t> picks(kRandom);
  for (std::int32_t& p : picks) p = n > 0 ? static_cast<std::int32_t>(gen() % static_cast<std::uint32_t>(n)) : 0;
  for (int k = 0; k < k_runs && n > 0; ++k) {
    const auto t0 = Clock::now();
    for (std::int32_t r = 0; r < n; ++r) {
      c->GetItemCol(r, 1, out);
      sink += out.size();
    }
    seq.push_back(Seconds(t0, Clock::now()) / n);
  }
  for (int k = 0; k < k_runs && n > 0; ++k) {
    const auto t0 = Clock::now();
    for (std::int32_t r : picks) {
      c->GetItemCol(r, 1, out);
      sink += out.size();
    }
    rnd.push_back(Seconds(t0, Clock::now()) / kRandom);
    // A random lookup walks from the nearest known node, so one pass of a
    // million-row list takes about a minute: one sample says enough.
    break;
  }
  // Seconds per call, like every other time; the nanoseconds are there for reading.
  const std::string units = Field("units_read", static_cast<double>(sink), "%.0f");
  Report("walk-sequential", d.rows.size(), seq, "s",
         units + Field("ns_per_call", seq.empty() ? 0.0 : Summarise(seq).median * 1e9, "%.1f"));
  Report("walk-random", d.rows.size(), rnd, "s",
         units + Field("ns_per_call", rnd.empty() ? 0.0 : Summarise(rnd).median * 1e9, "%.1f"));
}

void Usage(std::FILE* to = stderr) {
  std::fprintf(to,
               "usage: gridmantle bench insert|sort|find|memory|walk|paint|drag|load|save|open|open-sort --file FILE [--repeat K] [--fixed-metrics]\n"
               "       [--load-threads N]\n");
}

}  // namespace

int RunBench(int argc, char** argv) {
  if (argc < 1) {
    Usage();
    return 2;
  }
  const std::string scenario = argv[0];
  if (scenario == "--help" || scenario == "-h") {
    Usage(stdout);
    return 0;
  }
  static constexpr std::string_view kScenarios[] = {"insert", "sort", "find", "memory", "walk",
                                                    "paint", "drag", "load", "save", "open", "open-sort"};
  if (std::find(std::begin(kScenarios), std::end(kScenarios), scenario) == std::end(kScenarios)) {
    std::fprintf(stderr, "gridmantle bench: unknown scenario '%s' (see gridmantle bench --help)\n", scenario.c_str());
    return 2;
  }
  std::string file;
  int repeat = scenario == "open" ? 1 : 3;  // open: one huge file, as the peer's case
  bool fixed = false;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--file" && k + 1 < argc) {
      file = argv[++k];
    } else if (a == "--repeat" && k + 1 < argc) {
      repeat = std::atoi(argv[++k]);
      if (repeat < 1) {
        std::fprintf(stderr, "bench: --repeat must be at least 1\n");
        return 2;
      }
    } else if (a == "--fixed-metrics") {
      fixed = true;
    } else if (a == "--load-threads" && k + 1 < argc) {
      csv::SetLoadThreads(std::atoi(argv[++k]));  // the workers of a large load (0: none)
    } else if (a.size() > 1 && a[0] == '-' && a != "--file" && a != "--repeat" && a != "--load-threads") {
      std::fprintf(stderr, "gridmantle bench: unknown option %s (see gridmantle bench --help)\n", a.c_str());
      return 2;
    } else {
      Usage();
      return 2;
    }
  }
  if (scenario == "drag" && !file.empty()) return BenchDrag(file, repeat, fixed);
  if (scenario == "open" && !file.empty()) {
    if (fixed) platform::SetFixedMetrics(true);
    const int status = BenchOpen(file, repeat);
    std::fflush(stdout);
    std::_Exit(status);
  }
  if ((scenario == "load" || scenario == "save" || scenario == "open-sort") && !file.empty()) return BenchCsv(scenario, file, repeat);
  if (file.empty() ||
      (scenario != "insert" && scenario != "sort" && scenario != "find" && scenario != "memory" && scenario != "walk" && scenario != "paint")) {
    Usage();
    return 2;
  }
  if (fixed) platform::SetFixedMetrics(true);
  QuietHost host;
  if (scenario == "memory") {
    const int status = Memory(host, file);
    std::fflush(stdout);
    std::_Exit(status);
  }

  BenchData d;
  std::string why;
  if (!ReadBenchFile(file, &d, &why)) {
    std::fprintf(stderr, "bench: %s\n", why.c_str());
    return 2;
  }
  if (scenario == "insert") Insert(host, d, repeat);
  else if (scenario == "sort") Sort(host, d, repeat);
  else if (scenario == "find") Find(host, d, repeat);
  else if (scenario == "paint") BenchPaint(d, repeat);
  else Walk(host, d, repeat);
  std::fflush(stdout);
  // The lists are gone already; the parsed input is left to the system.
  std::_Exit(0);
}

}  // namespace gm::app
