// The memory one row store is carved from: chunks of a few fixed sizes.
// Each store has a pool of its own, so no list ever holds memory another
// list gave back, and a list's memory goes back to the system with it.
//
// The chunks a store gives back (CLEAR) stay in its pool, so the refill
// finds its pages in place instead of having each one faulted in and zeroed
// again. While the store is being filled, a job on the background queue
// faults in the next few chunks ahead of it, so the filling thread rarely
// waits for the system to hand out fresh pages.
#pragma once
#include <atomic>
#include <cstddef>
#include <vector>

#include "platform/background.h"

namespace gm::model {

class ChunkPool {
 public:
  ChunkPool();
  // Waits for the helper's job (never in a child made by fork, which has no
  // such job) and gives every chunk back to the system.
  ~ChunkPool();
  ChunkPool(const ChunkPool&) = delete;
  ChunkPool& operator=(const ChunkPool&) = delete;

  // A chunk of `bytes` whose pages are in (one given back, one the helper
  // made ready, or a fresh one); nullptr when no memory is left. Called by
  // one thread at a time, as the store is.
  void* Take(std::size_t bytes);
  // Gives a chunk from Take back: kept for the next Take of its size while
  // the pool holds less than Limit(), otherwise returned to the system.
  void Give(void* chunk, std::size_t bytes);
  // Returns every chunk kept to the system (the store's own are its own).
  void Release();

  // What the pool keeps of chunks given back, in bytes, and the most it keeps.
  std::size_t KeptBytes() const { return kept_bytes_; }
  static std::size_t Limit();
  // What the helper has made ready and not yet handed out, in bytes.
  std::size_t ReadyBytes() const;
  // Returns once the helper has brought every size it was asked for up to
  // its lead, so a test can tell what it made ready from what was given back.
  void WaitForHelper();

  // Chunks the helper keeps ready ahead of the filling, per size.
  static constexpr std::size_t kLead = 4;
  // The helper starts once a store has taken this many fresh chunks of one
  // size: a small list takes no more memory than it fills.
  static constexpr std::size_t kHelpFrom = 2;

 private:
  static constexpr std::size_t kSizes = 4;  // the row store uses two
  struct Size {
    std::atomic<std::size_t> bytes{0};  // 0: unused; set by the owner before it asks for help
    std::vector<void*> kept;            // given back; the owner's alone
    std::atomic<void*> ready[kLead] = {};  // the helper fills empty ones, the owner empties them
    std::atomic<bool> wanted{false};    // the helper is asked to fill this size's empty ones
    std::size_t fresh = 0;              // fresh chunks taken (the owner's)
  };

  Size* Find(std::size_t bytes);
  void AskForHelp(Size& s);
  void Help();
  void* Carve(std::size_t bytes);

  Size sizes_[kSizes];
  std::size_t kept_bytes_ = 0;
  // True from the start of the helper's job to its last touch of the pool.
  std::atomic<bool> helping_{false};
  std::atomic<bool> closing_{false};
  bool no_helper_ = false;  // once no job could be started, none is asked for again
  int helper_pid_ = 0;      // the process that started the job: a forked child has none
  platform::BackgroundJob job_;
  // The helper's alone: where it carves fresh chunks from (see Carve).
  char* region_next_ = nullptr;
  char* region_end_ = nullptr;
};

}  // namespace gm::model
