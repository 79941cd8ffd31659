// Work split among a few threads of the background queue, all done before
// the call returns: the long searches and sorts of the model, the
// case-folding table. The host's thread always takes part, so the work gets
// done where no thread can be had.
#pragma once
#include <algorithm>
#include <cstddef>

#include "platform/background.h"

namespace gm::platform {

inline constexpr std::size_t kMaxParts = 8;

// Runs f(0) .. f(parts - 1), parts at most kMaxParts, and returns when all
// are done: part 0 on this thread, the others on threads of the background
// queue, or here too where a thread cannot be had.
template <class F>
void RunParts(std::size_t parts, F&& f) {
  BackgroundJob jobs[kMaxParts];
  for (std::size_t p = 1; p < parts; ++p) jobs[p] = StartInBackground([&f, p] { f(p); });
  f(0);
  for (std::size_t p = 1; p < parts; ++p) {
    if (jobs[p].Started()) {
      jobs[p].Wait();
    } else {
      f(p);  // no thread: here
    }
  }
}

// How many parts pay at most: the CPUs this process may run on, 1 to
// kMaxParts. Asked each time, as the process's CPUs may change.
inline std::size_t Workers() { return std::clamp<std::size_t>(UsableCpus(), 1, kMaxParts); }

}  // namespace gm::platform
