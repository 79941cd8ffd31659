/*
 * Keeps drawn lines in two open-addressed tables, a newer and an older generation, and hashes the
 * texts and keys that find them. Find probes the newer table, then the older, and passes a hit in
 * the older to Place, which also takes Add's fresh blocks. Place charges the line and, when that
 * would pass the budget, frees the older generation and starts an empty newer one. The tables own
 * the blocks.
 */
#include "text/text_engine_ft_kept.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace gm::platform::ft {

namespace {

constexpr std::size_t kAlign = 32;         // of a block, and of its pixels within it
constexpr std::size_t kFirstSlots = 64;    // of a table's first allocation
constexpr std::size_t kLineCharge = 16;    // charged for a line besides its pixels

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h = (h ^ v) * 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 29);
}

}  // namespace

std::uint64_t TextHash(std::u16string_view text) {
  const char16_t* p = text.data();
  const std::size_t n = text.size();
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint64_t q;
    std::memcpy(&q, p + i, sizeof q);
    h = Mix(h, q);
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 0xC4CEB9FE1A85EC53ull;
  // A multiply carries bits only upward, so the high half is folded into the low bits, which pick
  // the slot.
  h ^= h >> 32;
  return h;
}

std::uint64_t KeptLines::Hash(const Key& k) {
  std::uint64_t h = Mix(TextHash(k.text), (std::uint64_t{k.color} << 32) | k.back);
  for (const std::int64_t v : {k.cl, k.ct, k.cr, k.cb}) h = Mix(h, static_cast<std::uint64_t>(v));
  h ^= h >> 32;
  // 0 marks an empty slot, so a key that hashes to 0 gets 1 instead.
  return h != 0 ? h : 1;
}

KeptLines::~KeptLines() {
  Free(newer_);
  Free(older_);
}

void KeptLines::Free(Table& t) {
  for (Slot& s : t.slots) {
    if (s.line != nullptr) ::operator delete(s.line, std::align_val_t{kAlign});
  }
  t = Table{};
}

bool KeptLines::Same(const Line& l, const Key& k, std::uint64_t hash) {
  return l.hash == hash && l.color == k.color && l.back == k.back && l.cl == k.cl && l.ct == k.ct &&
         l.cr == k.cr && l.cb == k.cb && l.text_size == k.text.size() &&
         std::memcmp(l.Text(), k.text.data(), k.text.size() * sizeof(char16_t)) == 0;
}

KeptLines::Slot* KeptLines::Probe(Table& t, const Key& k, std::uint64_t hash) {
  // Also covers a table with no slots yet, where the mask would wrap round and the index run out
  // of bounds.
  if (t.count == 0) return nullptr;
  const std::size_t mask = t.slots.size() - 1;
  // Ends without a bound because at least half the slots stay empty.
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& s = t.slots[i];
    if (s.hash == 0) return nullptr;
    if (s.hash == hash && s.line != nullptr && Same(*s.line, k, hash)) return &s;
  }
}

const KeptLines::Line* KeptLines::Find(const Key& k, std::uint64_t hash) {
  if (const Slot* s = Probe(newer_, k, hash)) return s->line;
  Slot* s = Probe(older_, k, hash);
  if (s == nullptr) return nullptr;
  Line* line = s->line;
  s->line = nullptr;  // its hash stays: later probes go past it
  --older_.count;
  // Place may free the whole older generation; the line survives because its slot was nulled
  // first.
  Place(line);
  return line;
}

KeptLines::Line* KeptLines::Add(const Key& k, std::uint64_t hash, std::int64_t il, std::int64_t it, std::int64_t ir,
                                std::int64_t ib) {
  const std::size_t pixels = il < ir ? static_cast<std::size_t>(ir - il) * static_cast<std::size_t>(ib - it) : 0;
  const std::size_t text_bytes = k.text.size() * sizeof(char16_t);
  // Rounds up to a multiple of 32: 130 bytes give 161 / 32 = 5, so 160.
  const std::size_t offset = (sizeof(Line) + text_bytes + kAlign - 1) / kAlign * kAlign;
  void* block = ::operator new(offset + pixels * sizeof(Color), std::align_val_t{kAlign});
  Line* line = new (block) Line{hash, k.color, k.back, k.cl, k.ct, k.cr, k.cb, il, it, ir, ib, k.text.size(), pixels, offset};
  if (text_bytes > 0) std::memcpy(line + 1, k.text.data(), text_bytes);
  Place(line);
  return line;
}

void KeptLines::Place(Line* line) {
  const std::size_t cost = line->pixel_count + kLineCharge;
  // A line dearer than the whole budget is still kept, alone in a fresh generation until the next
  // one is placed.
  if (charged_ + cost > budget_) {
    Free(older_);
    older_ = std::move(newer_);
    // Moving the table empties its vector but only copies the two counters, so they are reset
    // here.
    newer_ = Table{};
    charged_ = 0;
  }
  charged_ += cost;
  // With 64 slots the 32nd line still fits (64 > 64 is false); the 33rd gives 66 and doubles the
  // table to 128.
  if ((newer_.used + 1) * 2 > newer_.slots.size()) {
    std::vector<Slot> old = std::move(newer_.slots);
    newer_.slots.assign(std::max(kFirstSlots, old.size() * 2), Slot{});
    newer_.used = 0;
    const std::size_t mask = newer_.slots.size() - 1;
    for (const Slot& o : old) {
      if (o.line == nullptr) continue;
      std::size_t i = o.hash & mask;
      while (newer_.slots[i].hash != 0) i = (i + 1) & mask;
      newer_.slots[i] = o;
      ++newer_.used;
    }
  }
  const std::size_t mask = newer_.slots.size() - 1;
  std::size_t i = line->hash & mask;
  while (newer_.slots[i].hash != 0) i = (i + 1) & mask;
  newer_.slots[i] = Slot{line->hash, line};
  ++newer_.used;
  ++newer_.count;
}

}  // namespace gm::platform::ft
