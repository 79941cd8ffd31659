// A small reader of its own: the benchmark must not time (or depend on) the
// control's CSV reader. The splitting rules are the same as the peer's, so
// both sides insert the same texts.
#include "apps/gridmantle/bench_data.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace gm::app {

// Each pass of the loop yields one field, with i at its start, so an empty line yields none, and
// a;;b yields an empty one in the middle. A separator at the very end opens no further field: a;
// gives just a.
void SplitCsvLine(std::u16string_view s, std::vector<std::u16string>& f) {
  f.clear();
  const std::size_t n = s.size();
  std::size_t i = 0;
  auto skip_spaces = [&] {
    while (i < n && s[i] == u' ') ++i;
  };
  while (i < n) {
    if (s[i] != u'"') {
      std::size_t j = i;
      while (j < n && s[j] != u';') ++j;
      f.emplace_back(s.substr(i, j - i));
      if (j < n) {
        i = j + 1;
        skip_spaces();
      } else {
        i = n;
      }
      continue;
    }
    std::size_t d = i + 1;
    while (d < n && s[d] != u'"') ++d;
    if (d >= n) {  // no closing quote: the rest, opening quote included
      f.emplace_back(s.substr(i));
      i = n;
      continue;
    }
    bool pairs = false;
    std::size_t e;  // the last character of the quoted span
    // Looks for the closing quote. A quote directly followed by another is an inner one, and the
    // search goes on behind the pair: in "a""b";c d moves from 2 to 5, where ; follows, so e is 5.
    for (;;) {
      if (d + 1 < n && s[d + 1] == u'"') {
        pairs = true;
        std::size_t k = d + 2;
        while (k < n && s[k] != u'"') ++k;
        if (k >= n) {
          e = n - 1;
          break;
        }
        d = k;
      } else {
        e = d;
        break;
      }
    }
    std::size_t a = i + 1, b = e + 1;
    if (b > a && s[e] == u'"') --b;
    std::u16string t(s.substr(a, b - a));
    if (pairs) {
      std::u16string u;
      u.reserve(t.size());
      for (std::size_t k = 0; k < t.size(); ++k) {
        u.push_back(t[k]);
        if (t[k] == u'"' && k + 1 < t.size() && t[k + 1] == u'"') ++k;
      }
      t = std::move(u);
    }
    f.push_back(std::move(t));
    i = e + 1;
    // Text between the closing quote and the next separator is dropped: "a"x;b gives a and b.
    std::size_t j = i;
    while (j < n && s[j] != u';') ++j;
    if (j < n) {
      i = j + 1;
      skip_spaces();
    }
  }
}

std::int32_t ParseFlags(std::u16string_view t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == u' ') ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) neg = t[i++] == u'-';
  std::int64_t v = 0;
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
    v = v * 10 + (t[i] - u'0');
    // Clamping at each digit keeps v * 10 within 64 bits however many digits follow; the lowest
    // result is thus -2147483647.
    if (v > 0x7fffffff) v = 0x7fffffff;
    ++i;
  }
  return static_cast<std::int32_t>(neg ? -v : v);
}

bool ReadBenchFile(const std::string& path, BenchData* out, std::string* why) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *why = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::u16string text;
  {
    std::vector<unsigned char> bytes;
    unsigned char buf[1 << 16];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + got);
    std::fclose(f);
    std::size_t p = 0;
    bool big_endian = false;
    // Without a byte-order mark the bytes are read as little-endian from the first one. The
    // halving below drops an odd last byte.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) p = 2;
    else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) p = 2, big_endian = true;
    text.resize((bytes.size() - p) / 2);
    for (std::size_t k = 0; k < text.size(); ++k, p += 2)
      text[k] = big_endian ? static_cast<char16_t>(bytes[p] << 8 | bytes[p + 1])
                           : static_cast<char16_t>(bytes[p] | bytes[p + 1] << 8);
  }
  std::vector<std::u16string> fields;
  bool have_header = false;
  std::size_t start = 0;
  auto handle = [&](std::size_t from, std::size_t to) {
    if (to == from) return;
    SplitCsvLine(std::u16string_view(text).substr(from, to - from), fields);
    if (fields.empty()) return;
    if (!have_header) {
      out->header = fields;
      have_header = true;
      return;
    }
    const std::size_t nc = out->header.size();
    BenchRow row;
    row.cells.Items.reserve(nc);
    // The size is counted before the move, which leaves the source text unspecified. A short line
    // gives a row with fewer cells than the header; a field at index nc holds the flags.
    for (std::size_t c = 0; c < nc && c < fields.size(); ++c) {
      out->text_units += fields[c].size();
      row.cells.Items.push_back(std::move(fields[c]));
    }
    row.flags = fields.size() > nc ? ParseFlags(fields[nc]) : 0;
    out->rows.push_back(std::move(row));
  };
  // Only CR LF ends a line, even between quotes. Comparing k + 1 avoids size() - 1, which would
  // wrap round for an empty text.
  for (std::size_t k = 0; k + 1 < text.size(); ++k) {
    if (text[k] == u'\r' && text[k + 1] == u'\n') {
      handle(start, k);
      start = k + 2;
      ++k;
    }
  }
  // The last line may lack its CR LF. If it has one, start equals the size and handle ignores the
  // empty span.
  handle(start, text.size());
  if (!have_header) {
    *why = path + ": no header line";
    return false;
  }
  return true;
}

}  // namespace gm::app
