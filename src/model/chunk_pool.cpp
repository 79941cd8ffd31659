#include "model/chunk_pool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(p, n) ((void)(p), (void)(n))
#define ASAN_UNPOISON_MEMORY_REGION(p, n) ((void)(p), (void)(n))
#endif

namespace gm::model {
namespace {

constexpr std::size_t kPage = 4096;
// The helper carves fresh chunks one after another out of regions this
// big, so that it takes no address space from the system chunk by chunk:
// every mmap waits for the system's address-space lock, which the page
// faults of the helper hold meanwhile, so the filling thread's own mmaps
// would wait for the helper. A region costs address space only; a region
// left behind gives its uncarved tail back at once.
constexpr std::size_t kRegionBytes = std::size_t(64) << 20;

std::size_t PageRound(std::size_t bytes) { return (bytes + kPage - 1) & ~(kPage - 1); }

// Faults in each page by touching it: a fault locks only its own mapping,
// where one populating call for the chunk would hold the address-space
// lock throughout.
void* Touched(void* p, std::size_t bytes) {
  for (std::size_t at = 0; at < bytes; at += kPage) static_cast<volatile char*>(p)[at] = 0;
  return p;
}

// A fresh chunk mapped on its own, its pages in.
void* Mapped(std::size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : Touched(p, bytes);
}

// Every chunk, carved or mapped on its own, goes back with munmap.
void Unmap(void* p, std::size_t bytes) {
  ASAN_UNPOISON_MEMORY_REGION(p, bytes);
  munmap(p, PageRound(bytes));
}

}  // namespace

ChunkPool::ChunkPool() = default;

ChunkPool::~ChunkPool() {
  closing_.store(true, std::memory_order_release);
  if (helper_pid_ != 0 && helper_pid_ == getpid()) {
    job_.Wait();
    // The job's last touch of the pool is clearing helping_, just before it ends.
    while (helping_.load(std::memory_order_acquire)) std::this_thread::yield();
  }
  Release();
  for (Size& s : sizes_) {
    const std::size_t bytes = s.bytes.load(std::memory_order_relaxed);
    for (std::atomic<void*>& slot : s.ready) {
      if (void* p = slot.exchange(nullptr, std::memory_order_acquire)) Unmap(p, bytes);
    }
  }
  if (region_next_ != region_end_) munmap(region_next_, static_cast<std::size_t>(region_end_ - region_next_));
}

std::size_t ChunkPool::Limit() {
  // A quarter of the physical memory: a list of several GiB refilled after
  // CLEAR finds all its chunks again, while one that once held a huge list
  // keeps no more than that.
  static const std::size_t limit = [] {
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) return std::size_t(pages) * std::size_t(page) / 4;
    return std::size_t(1) << 30;
  }();
  return limit;
}

ChunkPool::Size* ChunkPool::Find(std::size_t bytes) {
  for (Size& s : sizes_) {
    if (s.bytes.load(std::memory_order_relaxed) == bytes) return &s;
  }
  for (Size& s : sizes_) {
    if (s.bytes.load(std::memory_order_relaxed) != 0) continue;
    s.bytes.store(bytes, std::memory_order_release);
    return &s;
  }
  return nullptr;  // more sizes than the store uses: never pooled
}

void* ChunkPool::Take(std::size_t bytes) {
  bytes = PageRound(bytes);
  Size* s = Find(bytes);
  if (!s) return Mapped(bytes);
  if (!s->kept.empty()) {
    void* p = s->kept.back();
    s->kept.pop_back();
    kept_bytes_ -= bytes;
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
    return p;
  }
  void* p = nullptr;
  for (std::atomic<void*>& slot : s->ready) {
    if (slot.load(std::memory_order_relaxed) != nullptr && (p = slot.exchange(nullptr, std::memory_order_acquire))) break;
  }
  if (++s->fresh >= kHelpFrom) AskForHelp(*s);
  if (p) {
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
    return p;
  }
  return Mapped(bytes);
}

void ChunkPool::Give(void* chunk, std::size_t bytes) {
  if (!chunk) return;
  bytes = PageRound(bytes);
  Size* s = Find(bytes);
  if (s && kept_bytes_ + bytes <= Limit()) {
    try {
      s->kept.push_back(chunk);
      kept_bytes_ += bytes;
      // A stale reference into a list already freed still faults under the sanitizer.
      ASAN_POISON_MEMORY_REGION(chunk, bytes);
      return;
    } catch (const std::bad_alloc&) {
      // not kept: given back below
    }
  }
  Unmap(chunk, bytes);
}

void ChunkPool::Release() {
  for (Size& s : sizes_) {
    const std::size_t bytes = s.bytes.load(std::memory_order_relaxed);
    for (void* p : s.kept) Unmap(p, bytes);
    s.kept.clear();
    s.kept.shrink_to_fit();
  }
  kept_bytes_ = 0;
}

std::size_t ChunkPool::ReadyBytes() const {
  std::size_t n = 0;
  for (const Size& s : sizes_) {
    for (const std::atomic<void*>& slot : s.ready) {
      if (slot.load(std::memory_order_acquire) != nullptr) n += s.bytes.load(std::memory_order_relaxed);
    }
  }
  return n;
}

void ChunkPool::WaitForHelper() {
  while (!no_helper_ && helper_pid_ == getpid()) {
    job_.Wait();
    while (helping_.load(std::memory_order_acquire)) std::this_thread::yield();
    // A mark that came as the helper ended is asked for again.
    Size* missed = nullptr;
    for (Size& s : sizes_) {
      if (s.wanted.load(std::memory_order_acquire)) missed = &s;
    }
    if (!missed) return;
    AskForHelp(*missed);
  }
}

// The owner's side: the size is marked wanted before the helper is looked
// for, and the helper looks at the marks once more before it ends, so a
// mark is missed only when it comes as the helper ends; the next Take then
// asks again.
void ChunkPool::AskForHelp(Size& s) {
  if (no_helper_) return;
  s.wanted.store(true, std::memory_order_release);
  if (helping_.exchange(true, std::memory_order_acq_rel)) return;  // its job is running
  if (platform::UsableCpus() < 2) {
    // On one CPU the helper's faults would only take turns with the filling.
    helping_.store(false, std::memory_order_release);
    return;
  }
  helper_pid_ = getpid();
  job_ = platform::StartInBackground([this] { Help(); });
  if (!job_.Started()) {
    // No thread to be had: every chunk is faulted in by the thread that takes it.
    no_helper_ = true;
    helping_.store(false, std::memory_order_release);
  }
}

void ChunkPool::Help() {
  for (bool again = true; again && !closing_.load(std::memory_order_acquire);) {
    again = false;
    for (Size& s : sizes_) {
      if (!s.wanted.exchange(false, std::memory_order_acq_rel)) continue;
      again = true;
      const std::size_t bytes = s.bytes.load(std::memory_order_acquire);
      for (std::atomic<void*>& slot : s.ready) {
        if (closing_.load(std::memory_order_acquire)) break;
        if (slot.load(std::memory_order_acquire) != nullptr) continue;
        void* p = Carve(bytes);
        if (!p) break;
        ASAN_POISON_MEMORY_REGION(p, bytes);
        slot.store(p, std::memory_order_release);
      }
    }
  }
  helping_.store(false, std::memory_order_release);  // the last touch of the pool
}

// The helper's alone, so no lock: a fresh chunk carved from the region, its pages in.
void* ChunkPool::Carve(std::size_t bytes) {
  if (bytes > kRegionBytes / 8) return Mapped(bytes);
  if (static_cast<std::size_t>(region_end_ - region_next_) < bytes) {
    // The old region's tail (less than one chunk, never touched) goes back now.
    if (region_next_ != region_end_) munmap(region_next_, static_cast<std::size_t>(region_end_ - region_next_));
    region_next_ = region_end_ = nullptr;
    void* m = mmap(nullptr, kRegionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    region_next_ = static_cast<char*>(m);
    region_end_ = region_next_ + kRegionBytes;
  }
  void* p = region_next_;
  region_next_ += bytes;
  return Touched(p, bytes);
}

}  // namespace gm::model
