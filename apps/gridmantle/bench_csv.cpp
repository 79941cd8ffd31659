// Scenarios "load" and "save" of gridmantle bench: LoadCSV of the data file
// (UTF-16, default chunk) followed by Refresh, and SaveCSV of the loaded
// list in UTF-16 with a byte-order mark into a file in /tmp. The load also
// reports resident memory: before, after, and the peak during the first
// load, so the peak's excess over the list can be read off. Scenario
// "open-sort": SortByCol(1, ascending) of the file after OpenCSV (the count
// done first, not timed) and after LoadCSV, in turn, with the ratio and
// whether both gave the same rows in the same order.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "apps/gridmantle/bench_util.h"
#include "control/internal.h"
#include "platform/file.h"

namespace gm::app {

namespace {

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Why LoadCSV of the file failed, as far as the system says: it cannot be
// opened (strerror), is a folder or empty, or was not read to its end.
std::string LoadFailure(const std::string& file, std::int32_t rows) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  struct stat st;
  const int error = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  ::close(fd);
  if (error != 0) return std::strerror(error);
  if (S_ISREG(st.st_mode) && st.st_size == 0) return "the file is empty";
  return "it was not read to its end (" + std::to_string(rows) + " rows read)";
}

// Why the last SaveCSV failed: the file layer's last error, in the system's words.
std::string SaveFailure() {
  switch (platform::GetLastError()) {
    case platform::ERROR_FILE_NOT_FOUND: return std::strerror(ENOENT);
    case platform::ERROR_ACCESS_DENIED: return std::strerror(EACCES);
    case platform::ERROR_HANDLE_DISK_FULL: return std::strerror(ENOSPC);
    case platform::ERROR_INVALID_NAME: return std::strerror(ENAMETOOLONG);
    case platform::ERROR_SHARING_VIOLATION: return "another save of it is under way";
    default: return std::strerror(EIO);
  }
}

int Load(const std::string& file, int repeat) {
  QuietHost host;
  std::vector<double> t, cpu;
  std::size_t rows = 0;
  long before = 0, after = 0, peak = 0;
  for (int k = 0; k < repeat; ++k) {
    std::shared_ptr<Gridmantle> c = Gridmantle::Create(host);
    c->SetExtent(1280, 800);
    malloc_trim(0);
    if (k == 0) before = StatusKb("VmRSS");
    const double c0 = ThreadCpuSeconds();
    const auto t0 = Clock::now();
    const Bool16 ok = c->LoadCSV(Wide(file), 32768, model::kTrue);
    c->Refresh();
    t.push_back(Seconds(t0, Clock::now()));
    cpu.push_back(ThreadCpuSeconds() - c0);
    if (ok != model::kTrue) {
      std::fprintf(stderr, "gridmantle bench load: cannot load %s: %s\n", file.c_str(),
                   LoadFailure(file, c->ItemCount()).c_str());
      return 2;
    }
    rows = static_cast<std::size_t>(c->ItemCount());
    if (k == 0) {
      after = StatusKb("VmRSS");
      peak = StatusKb("VmHWM");
    }
  }
  // Four significant figures are plenty for these.
  constexpr const char* k4 = "%.4g";
  Report("load", rows, t, "s",
         Field("rss_before_mb", Mb(before), k4) + Field("rss_after_mb", Mb(after), k4) +
             Field("peak_during_first_mb", Mb(peak), k4) + Field("list_mb", Mb(after - before), k4) +
             Field("peak_over_list_mb", Mb(peak - after), k4) + ",\"chunk_bytes\":32768" +
             Field("caller_cpu_median_s", Summarise(cpu).median) + Field("caller_cpu_cold_s", cpu.empty() ? 0.0 : cpu.front()));
  return 0;
}

int Save(const std::string& file, int repeat) {
  QuietHost host;
  std::shared_ptr<Gridmantle> c = Gridmantle::Create(host);
  if (c->LoadCSV(Wide(file), 32768, model::kTrue) != model::kTrue) {
    std::fprintf(stderr, "gridmantle bench save: cannot load %s: %s\n", file.c_str(),
                 LoadFailure(file, c->ItemCount()).c_str());
    return 2;
  }
  const std::string out = "/tmp/gridmantle-bench-save-" + std::to_string(::getpid()) + ".csv";
  std::vector<double> t, cpu;
  long bytes = 0;
  for (int k = 0; k < repeat; ++k) {
    const double c0 = ThreadCpuSeconds();
    const auto t0 = Clock::now();
    const Bool16 ok = c->SaveCSV(Wide(out), model::kTrue, model::kTrue);
    t.push_back(Seconds(t0, Clock::now()));
    cpu.push_back(ThreadCpuSeconds() - c0);
    if (ok != model::kTrue) {
      std::fprintf(stderr, "gridmantle bench save: cannot save %s: %s\n", out.c_str(), SaveFailure().c_str());
      ::unlink(out.c_str());
      return 2;
    }
    if (std::FILE* f = std::fopen(out.c_str(), "rb")) {
      std::fseek(f, 0, SEEK_END);
      bytes = std::ftell(f);
      std::fclose(f);
    }
  }
  ::unlink(out.c_str());
  Report("save", static_cast<std::size_t>(c->ItemCount()), t, "s",
         Field("bytes", static_cast<double>(bytes), "%.4g") +
             Field("mb_per_s", bytes / 1048576.0 / Summarise(t).median, "%.4g") +
             Field("caller_cpu_median_s", Summarise(cpu).median) + Field("caller_cpu_cold_s", cpu.empty() ? 0.0 : cpu.front()));
  return 0;
}

bool IsUnicodeFile(const std::string& file) {
  unsigned char head[2] = {0, 0};
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  const bool unicode = std::fread(head, 1, 2, f) == 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF));
  std::fclose(f);
  return unicode;
}

int OpenSort(const std::string& file, int repeat) {
  QuietHost host;
  const Bool16 unicode = IsUnicodeFile(file) ? model::kTrue : model::kFalse;
  std::vector<double> opened, loaded;
  std::size_t rows = 0;
  bool same = true;
  long anon_opened = 0;
  for (int k = 0; k < repeat; ++k) {
    std::vector<std::u16string> sample;  // rows spread over the sorted list, after OpenCSV
    for (int side = 0; side < 2; ++side) {
      std::shared_ptr<Gridmantle> c = Gridmantle::Create(host);
      c->SetExtent(1280, 800);
      const Bool16 ok = side == 0 ? c->OpenCSV(Wide(file), unicode) : c->LoadCSV(Wide(file), 32768, unicode);
      while (c->Counting()) host.clock.Advance(15);
      if (ok != model::kTrue || c->ItemCount() == 0) {
        std::fprintf(stderr, "gridmantle bench open-sort: cannot %s %s\n", side == 0 ? "open" : "load", file.c_str());
        return 2;
      }
      rows = static_cast<std::size_t>(c->ItemCount());
      malloc_trim(0);
      const auto t0 = Clock::now();
      c->SortByCol(1, model::kTrue, model::kFalse);
      (side == 0 ? opened : loaded).push_back(Seconds(t0, Clock::now()));
      if (side == 0 && k == 0) anon_opened = StatusKb("RssAnon");
      const auto n = static_cast<std::int32_t>(rows);
      std::u16string text;
      for (std::int32_t i = 0, r = 0; i < 1000; ++i, r = static_cast<std::int32_t>((std::int64_t(n) * i) / 1000)) {
        std::u16string line;
        for (std::int32_t col = 0; col < 3; ++col) {
          c->GetItemCol(r, col, text);
          line.append(text).push_back(u';');
        }
        if (side == 0) sample.push_back(line);
        else same = same && sample[static_cast<std::size_t>(i)] == line;
      }
    }
  }
  const double a = Summarise(opened).median, b = Summarise(loaded).median;
  Report("open-sort", rows, opened, "s",
         Field("load_sort_median_s", b) + Field("ratio", b > 0 ? a / b : 0.0, "%.3g") +
             Field("anon_mb_after_open_sort", Mb(anon_opened), "%.4g") + ",\"same_order\":" + (same ? "true" : "false"));
  return 0;
}

}  // namespace

int BenchCsv(const std::string& scenario, const std::string& file, int repeat) {
  const int status = scenario == "load" ? Load(file, repeat) : scenario == "save" ? Save(file, repeat) : OpenSort(file, repeat);
  std::fflush(stdout);
  std::_Exit(status);  // the list is left to the system
}

}  // namespace gm::app
