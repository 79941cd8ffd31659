// The memory the row store is carved from: chunks of a few fixed sizes,
// kept in a process-wide pool when a list gives them back, so the next list
// (or the refill after CLEAR) finds its pages in place instead of having
// each one faulted in and zeroed again.
//
// A list that is being filled takes chunk after chunk; a helper thread then
// faults in the next few ahead of it, so the filling thread rarely waits
// for the system to hand out fresh pages.
#pragma once
#include <cstddef>

namespace gm::model {

// A chunk of `bytes` whose pages are in (from the pool when it holds one of
// that size); nullptr when no memory is left. `ahead`: the caller is
// filling a list, so the helper is asked to have the next few ready; a small
// list, which takes only its first chunks, leaves it idle and so holds no
// more memory than it fills.
void* NewChunk(std::size_t bytes, bool ahead = true);
// Lists ask for chunks ahead once they have taken this many of one size.
inline constexpr std::size_t kChunksBeforeAhead = 2;
// Gives a chunk from NewChunk back: kept in the pool when it has room,
// otherwise returned to the system.
void DropChunk(void* chunk, std::size_t bytes);

// What the pool holds now, in bytes, and the most it holds (for tests and
// the benchmarks).
std::size_t PooledBytes();
std::size_t PoolLimit();
// Returns once the helper thread has brought every size it was asked for
// up to its lead (at once where there is no helper), so that a test can
// tell the chunks it gave back from the ones the helper adds.
void WaitForChunkHelper();

}  // namespace gm::model
