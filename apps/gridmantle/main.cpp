// gridmantle: one program, several jobs.
//   script [--fixed-metrics] [FILE]   the automation host
//   bench SCENARIO --file FILE [--repeat K]
#include <cstdio>
#include <cstring>

#include "apps/gridmantle/commands.h"

namespace {
void Usage() {
  std::fprintf(stderr,
               "usage: gridmantle script [--fixed-metrics] [FILE]\n"
               "       gridmantle bench SCENARIO --file FILE [--repeat K]\n");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage();
    return 2;
  }
  const char* cmd = argv[1];
  if (std::strcmp(cmd, "script") == 0) return gm::app::RunScript(argc - 2, argv + 2);
  if (std::strcmp(cmd, "bench") == 0) return gm::app::RunBench(argc - 2, argv + 2);
  Usage();
  return 2;
}
