// What the script fuzz targets share: the output they keep, and the checks
// every run's output must pass (exit status 0 or 2, all of it UTF-8, and
// standard error empty or exactly one "error: line N: ..." line).
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "apps/gridmantle/json.h"
#include "apps/gridmantle/script.h"

namespace gm::fuzz {

class Capture : public app::ScriptOutput {
 public:
  std::string out, err;
  void Out(std::string_view text) override { out += text; }
  void Err(std::string_view text) override { err += text; }
};

// A finding: abort, so libFuzzer keeps the input.
inline void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
  }
}

inline void CheckRun(int status, const Capture& cap) {
  Require(status == 0 || status == 2, "exit status is 0 or 2");
  Require(app::IsUtf8(cap.out), "standard output is UTF-8");
  Require(app::IsUtf8(cap.err), "standard error is UTF-8");
  if (status == 0) {
    Require(cap.err.empty(), "a run that succeeds prints no error");
  } else {
    Require(cap.err.rfind("error: line ", 0) == 0, "an error line starts with \"error: line \"");
    Require(cap.err.find('\n') == cap.err.size() - 1, "the error is one line");
  }
}

}  // namespace gm::fuzz
