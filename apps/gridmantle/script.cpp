// Placeholder until the automation host lands.
#include <cstdio>
#include "apps/gridmantle/commands.h"
namespace gm::app {
int RunScript(int, char**) { std::fprintf(stderr, "script: not built yet\n"); return 2; }
}  // namespace gm::app
