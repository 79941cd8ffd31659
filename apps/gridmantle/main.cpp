// gridmantle: one program, several jobs.
//   script [--fixed-metrics] [FILE]   the automation host
//   bench SCENARIO --file FILE [--repeat K] [--fixed-metrics] [--load-threads N]
//   render FILE.csv -o OUT.png        a picture of the control showing a file
//   view FILE.csv                     the control on a file in a window
// As command-line tools do: --help goes to standard output with status 0, a
// word the program does not know is one line on standard error with status 2.
#include <cstdio>
#include <cstring>

#include "apps/gridmantle/commands.h"
#include "gridmantle/version.h"
#include "platform/simd.h"

namespace {
void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: gridmantle script [--fixed-metrics] [FILE]\n"
               "       gridmantle bench SCENARIO --file FILE [--repeat K] [--fixed-metrics] [--load-threads N]\n"
               "       gridmantle render FILE.csv -o OUT.png [options]   (render --help)\n"
               "       gridmantle view FILE.csv [options]                (view --help)\n"
               "       gridmantle --help | --version\n");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  const char* cmd = argv[1];
  if (std::strcmp(cmd, "script") == 0) return gm::app::RunScript(argc - 2, argv + 2);
  if (std::strcmp(cmd, "bench") == 0) return gm::app::RunBench(argc - 2, argv + 2);
  if (std::strcmp(cmd, "render") == 0) return gm::app::RunRender(argc - 2, argv + 2);
  if (std::strcmp(cmd, "view") == 0) return gm::app::RunView(argc - 2, argv + 2);
  if (std::strcmp(cmd, "-h") == 0 || std::strcmp(cmd, "--help") == 0) {
    Usage(stdout);
    return 0;
  }
  if (std::strcmp(cmd, "--version") == 0) {
    // The vector level the fast paths run at (GRIDMANTLE_CPU lowers it).
    std::printf("gridmantle %s\ncpu: %s\n", gm::kVersionString, gm::platform::CpuLevelName(gm::platform::Cpu()).data());
    return 0;
  }
  if (cmd[0] == '-') std::fprintf(stderr, "gridmantle: unknown option %s (see gridmantle --help)\n", cmd);
  else std::fprintf(stderr, "gridmantle: unknown command '%s' (see gridmantle --help)\n", cmd);
  return 2;
}
