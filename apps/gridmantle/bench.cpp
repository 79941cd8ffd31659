// Placeholder until the benchmark scenarios land.
#include <cstdio>
#include "apps/gridmantle/commands.h"
namespace gm::app {
int RunBench(int, char**) { std::fprintf(stderr, "bench: not built yet\n"); return 2; }
}  // namespace gm::app
