// Short names like a list's second column: column 1 of the generated
// /tmp/gmdata/rows-1000000.u16.csv when it is there, else a synthetic mix of
// the same kinds (mostly Latin, some Cyrillic, Greek, Arabic, CJK and
// accented Latin). Stored one after the other, as a row store holds them.
#pragma once
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace gm_bench {

struct Names {
  std::u16string pool;
  std::vector<std::u16string_view> views;
};

inline void SyntheticNames(Names& out, std::size_t count) {
  std::mt19937 rng(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<std::size_t> ends;
  for (std::size_t k = 0; k < count; ++k) {
    const int kind = pick(0, 999), len = pick(3, 15);
    for (int i = 0; i < len; ++i) {
      char16_t c;
      if (kind < 30) c = static_cast<char16_t>(0x0430 + pick(0, 31) - (i == 0 ? 32 : 0));
      else if (kind < 50) c = static_cast<char16_t>(0x03B1 + pick(0, 23) - (i == 0 ? 32 : 0));
      else if (kind < 70) c = static_cast<char16_t>(0x0628 + pick(0, 18));
      else if (kind < 95) c = static_cast<char16_t>(0x4E00 + pick(0, 5000));
      else if (kind < 130 && i == len / 2) c = u"\u00e9\u00e8\u00f1\u00fc\u0144\u0148\u00df"[pick(0, 6)];
      else c = static_cast<char16_t>((i == 0 ? u'A' : u'a') + pick(0, 25));
      out.pool.push_back(c);
    }
    ends.push_back(out.pool.size());
  }
  std::size_t b = 0;
  for (std::size_t e : ends) {
    out.views.emplace_back(out.pool.data() + b, e - b);
    b = e;
  }
}

// Column `col` (0-based) of a UTF-16LE file with ';' between fields.
inline bool LoadColumn(Names& out, const char* file, int col, std::size_t max) {
  std::FILE* f = std::fopen(file, "rb");
  if (!f) return false;
  std::vector<std::uint8_t> raw;
  std::uint8_t buf[1 << 16];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) raw.insert(raw.end(), buf, buf + n);
  std::fclose(f);
  std::vector<std::size_t> ends;
  std::size_t i = 2;  // byte order mark
  bool header = true;
  int field = 0;
  while (i + 1 < raw.size() && ends.size() < max) {
    const char16_t c = static_cast<char16_t>(raw[i] | (raw[i + 1] << 8));
    i += 2;
    if (c == u'\n') {
      header = false;
      field = 0;
      continue;
    }
    if (c == u';') {
      if (!header && field == col) ends.push_back(out.pool.size());
      ++field;
      continue;
    }
    if (!header && field == col && c != u'\r') out.pool.push_back(c);
  }
  std::size_t b = 0;
  for (std::size_t e : ends) {
    out.views.emplace_back(out.pool.data() + b, e - b);
    b = e;
  }
  return !out.views.empty();
}

inline const Names& BenchNames() {
  static const Names* names = [] {
    auto* n = new Names;
    if (!LoadColumn(*n, "/tmp/gmdata/rows-1000000.u16.csv", 1, 1000000)) SyntheticNames(*n, 1000000);
    return n;
  }();
  return *names;
}

}  // namespace gm_bench
