#include "model/chunk_pool.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(p, n) ((void)(p), (void)(n))
#define ASAN_UNPOISON_MEMORY_REGION(p, n) ((void)(p), (void)(n))
#endif

namespace gm::model {
namespace {

constexpr std::size_t kPage = 4096;
// Fresh chunks are carved one after another out of regions this big, so
// that the filling takes no address space from the system chunk by chunk:
// every mmap or brk waits for the system's address-space lock, which the
// helper holds while it faults chunks in, so the list's thread would wait
// for the helper. A region costs address space until it is carved; only
// carved chunks are ever touched.
constexpr std::size_t kRegionBytes = std::size_t(64) << 20;

std::size_t PageRound(std::size_t bytes) { return (bytes + kPage - 1) & ~(kPage - 1); }

// Where fresh chunks are carved from. Under its own lock: the helper thread
// and a list may both want one.
struct Regions {
  std::mutex mu;
  char* next = nullptr;
  char* end = nullptr;

  void* Carve(std::size_t bytes) {
    if (bytes > kRegionBytes / 8) return nullptr;  // never for the row store's sizes
    std::lock_guard<std::mutex> lock(mu);
    if (static_cast<std::size_t>(end - next) < bytes) {
      // The old region's tail (less than one chunk) stays unused and untouched.
      void* m = mmap(nullptr, kRegionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (m == MAP_FAILED) return nullptr;
      next = static_cast<char*>(m);
      end = next + kRegionBytes;
    }
    void* p = next;
    next += bytes;
    return p;
  }
};

Regions& TheRegions() {
  static Regions* regions = new Regions;  // never destroyed, as the pool
  return *regions;
}

// A fresh chunk about to be filled from its start, its pages faulted in by
// touching each: a fault locks only its own mapping, where one populating
// call for the chunk would hold the address-space lock throughout and make
// every brk or mmap of the list's thread wait. Page-rounded and given back
// with munmap, whether carved or mapped on its own.
void* FreshChunk(std::size_t bytes) {
  bytes = PageRound(bytes);
  void* p = TheRegions().Carve(bytes);
  if (!p) {
    p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
  }
  for (std::size_t at = 0; at < bytes; at += kPage) static_cast<volatile char*>(p)[at] = 0;
  return p;
}

void FreeChunk(void* p, std::size_t bytes) { munmap(p, PageRound(bytes)); }

// The pool is process-wide, as lists may live on different threads; one lock
// per chunk costs nothing next to filling it. It is bounded by a quarter of
// the physical memory, so that a list of several GiB refilled after CLEAR
// finds all its chunks again, while a host that once held a huge list does
// not keep more than that.
//
// While a list takes chunks of one size, the helper thread keeps kLead of
// them ready (faulted in), so that the fault work runs beside the filling.
// When the filling stops, at most kLead chunks per size stay ahead (a few
// MiB of resident memory beyond the list).
class ChunkPool {
 public:
  static ChunkPool& Get() {
    // Never destroyed: lists with static storage may give their chunks back
    // after any destructor here would have run, and the helper thread waits
    // on its members until the process ends.
    static ChunkPool* pool = new ChunkPool;
    return *pool;
  }

  void* Take(std::size_t bytes, bool ahead) {
    void* p = nullptr;
    {
      std::lock_guard<std::mutex> lock(mu_);
      Size* s = Find(bytes);
      if (!s) return nullptr;
      if (!s->free.empty()) {
        p = s->free.back();
        s->free.pop_back();
        held_ -= bytes;
      }
      if (ahead && s->free.size() < kLead && held_ + bytes <= limit_ && !s->wanted) {
        s->wanted = true;
        Wake();
      }
    }
    if (p) ASAN_UNPOISON_MEMORY_REGION(p, bytes);
    return p;
  }

  // False when the chunk is not kept: the caller frees it.
  bool Put(void* p, std::size_t bytes) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      Size* s = Find(bytes);
      // The lists hold their full capacity from the start, so this never allocates.
      if (!s || held_ + bytes > limit_ || s->free.size() == s->free.capacity()) return false;
      s->free.push_back(p);
      held_ += bytes;
    }
    // A stale reference into a list already freed still faults under the sanitizer.
    ASAN_POISON_MEMORY_REGION(p, bytes);
    return true;
  }

  std::size_t Held() {
    std::lock_guard<std::mutex> lock(mu_);
    return held_;
  }
  std::size_t Limit() const { return limit_; }

  void WaitIdle() {
    std::unique_lock<std::mutex> lock(mu_);
    idle_.wait(lock, [&] {
      return !running_ || std::none_of(std::begin(sizes_), std::end(sizes_), [](const Size& s) { return s.wanted; });
    });
  }

 private:
  static constexpr std::size_t kSizes = 4;  // the row store uses two
  static constexpr std::size_t kLead = 4;

  struct Size {
    std::size_t bytes = 0;  // 0: unused
    std::vector<void*> free;
    bool wanted = false;  // the helper is asked to bring it up to kLead
  };

  ChunkPool() {
    std::size_t limit = std::size_t(1) << 30;
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) limit = std::size_t(pages) * std::size_t(page) / 4;
    limit_ = limit;
    // A child process has no helper and must not find the lock held by it.
    TheRegions();  // made before the handlers can run
    pthread_atfork(
        [] {
          Get().mu_.lock();
          TheRegions().mu.lock();
        },
        [] {
          TheRegions().mu.unlock();
          Get().mu_.unlock();
        },
        [] {
          TheRegions().mu.unlock();
          ChunkPool& p = Get();
          p.started_ = p.running_ = false;
          for (Size& s : p.sizes_) s.wanted = false;
          p.mu_.unlock();
        });
  }

  // The entry of a chunk size, made on first use; nullptr when the size is
  // not pooled (no entry left, or no memory for its list). Under mu_.
  Size* Find(std::size_t bytes) {
    for (Size& s : sizes_) {
      if (s.bytes == bytes) return &s;
    }
    for (Size& s : sizes_) {
      if (s.bytes != 0) continue;
      try {
        s.free.reserve(limit_ / bytes + 1);
      } catch (const std::bad_alloc&) {
        return nullptr;
      } catch (const std::length_error&) {
        return nullptr;
      }
      s.bytes = bytes;
      return &s;
    }
    return nullptr;
  }

  // Under mu_: starts the helper on first use, then tells it there is work.
  void Wake() {
    if (!started_) {
      started_ = true;
      try {
        std::thread([this] { Run(); }).detach();
        running_ = true;
      } catch (const std::system_error&) {
        running_ = false;  // no helper: every chunk is faulted in by the thread that takes it
      }
    }
    if (running_) cv_.notify_one();
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      cv_.wait(lock, [&] { return std::any_of(std::begin(sizes_), std::end(sizes_), [](const Size& s) { return s.wanted; }); });
      for (Size& s : sizes_) {
        while (s.wanted && s.free.size() < kLead && held_ + s.bytes <= limit_ && s.free.size() < s.free.capacity()) {
          const std::size_t bytes = s.bytes;
          held_ += bytes;  // counted before it exists, so the limit holds meanwhile
          lock.unlock();
          void* p = FreshChunk(bytes);
          if (p) ASAN_POISON_MEMORY_REGION(p, bytes);
          lock.lock();
          if (!p) {
            held_ -= bytes;
            break;
          }
          s.free.push_back(p);
        }
        s.wanted = false;
      }
      idle_.notify_all();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::condition_variable idle_;  // the helper has done what it was asked
  Size sizes_[kSizes];
  std::size_t held_ = 0, limit_ = 0;
  bool started_ = false, running_ = false;
};

}  // namespace

void* NewChunk(std::size_t bytes, bool ahead) {
  if (void* pooled = ChunkPool::Get().Take(bytes, ahead)) return pooled;
  return FreshChunk(bytes);
}

void DropChunk(void* chunk, std::size_t bytes) {
  if (chunk && !ChunkPool::Get().Put(chunk, bytes)) FreeChunk(chunk, bytes);
}

std::size_t PooledBytes() { return ChunkPool::Get().Held(); }
std::size_t PoolLimit() { return ChunkPool::Get().Limit(); }
void WaitForChunkHelper() { ChunkPool::Get().WaitIdle(); }

}  // namespace gm::model
