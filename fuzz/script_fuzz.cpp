// Whole short scripts run against a control under the fixed-metrics engine.
// Every file a script names (snapshot, writeprops, readprops, the file of
// SaveCSV / LoadCSV) is one of a few files in a private temporary folder,
// which is also the working folder, so nothing is written anywhere else.
// Surfaces are kept to 256 pixels a side and ticks to a second per line, so
// one input stays well inside the one-second limit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "apps/gridmantle/script.h"
#include "fuzz/fuzz_output.h"
#include "text/text_engine.h"

namespace {

std::string g_sandbox;

void RemoveSandbox() {
  std::error_code ec;
  if (!g_sandbox.empty()) std::filesystem::remove_all(g_sandbox, ec);
}

std::string InSandbox(const std::string& name) {
  // A handful of files, so that what one line writes another may read.
  return g_sandbox + "/f" + std::to_string(std::hash<std::string>{}(name) % 4);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gm::platform::SetFixedMetrics(true);
  // On a memory file system where there is one: every save syncs its file
  // and folder, which on a disk would make each run as slow as the disk.
  std::error_code ec;
  const std::string folder =
      std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
          ? std::string("/dev/shm")
          : std::filesystem::temp_directory_path().string();
  std::string base = folder + "/gm-script-fuzz-XXXXXX";
  if (!mkdtemp(base.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  g_sandbox = base;
  if (chdir(g_sandbox.c_str()) != 0) {
    std::perror("chdir");
    std::abort();
  }
  std::atexit(RemoveSandbox);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gm::fuzz::Capture cap;
  gm::app::ScriptOptions options;
  options.output = &cap;
  options.map_path = InSandbox;
  options.max_extent = 256;
  options.max_tick = 1000;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const int status = gm::app::RunScriptStream(in, options);
  gm::fuzz::CheckRun(status, cap);
  return 0;
}
