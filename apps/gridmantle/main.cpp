// gridmantle: one program, several jobs.
//   script [--fixed-metrics] [FILE]   the automation host
//   bench SCENARIO --file FILE [--repeat K]
//   render FILE.csv -o OUT.png        a picture of the control showing a file
//   view FILE.csv                     the control on a file in a window
#include <cstdio>
#include <cstring>

#include "apps/gridmantle/commands.h"

namespace {
void Usage() {
  std::fprintf(stderr,
               "usage: gridmantle script [--fixed-metrics] [FILE]\n"
               "       gridmantle bench SCENARIO --file FILE [--repeat K]\n"
               "       gridmantle render FILE.csv -o OUT.png [options]   (render --help)\n"
               "       gridmantle view FILE.csv [options]                (view --help)\n");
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
  if (std::strcmp(cmd, "render") == 0) return gm::app::RunRender(argc - 2, argv + 2);
  if (std::strcmp(cmd, "view") == 0) return gm::app::RunView(argc - 2, argv + 2);
  Usage();
  return 2;
}
