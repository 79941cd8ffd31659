// The automation host as a library: the `script` subcommand, and the entry
// points the fuzz targets use (a script read from memory, its output kept,
// its files kept inside a sandbox).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>

namespace gm::app {

// The reader's limits; each ends the run with `error: line N: WHY`.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;  // one line, without its line end
constexpr int kMaxOnNesting = 64;                              // `on E1 on E2 ... COMMAND`
constexpr int kMaxHandlerDepth = 64;                           // handlers raising events that run handlers ...

// Where a run's output goes; by default standard output and standard error.
class ScriptOutput {
 public:
  virtual ~ScriptOutput() = default;
  virtual void Out(std::string_view text) = 0;
  virtual void Err(std::string_view text) = 0;
};

struct ScriptOptions {
  ScriptOutput* output = nullptr;  // nullptr: stdout and stderr
  // When set, every file the run touches (snapshot, writeprops, readprops,
  // the file-name argument of a member) is this function's answer for the
  // name the script gives: a sandbox for the fuzz target.
  std::function<std::string(const std::string&)> map_path;
  std::int64_t max_extent = 8192;      // new, resize: pixels per side
  std::int64_t max_tick = INT32_MAX;   // tick: milliseconds per line
};

// Runs a script; returns the exit status (0, or 2 after the error line).
int RunScriptStream(std::istream& in, const ScriptOptions& options);

// Reads a script as `RunScriptStream` does (lines, arguments, `on` nesting,
// each verb's argument checks) without running anything. Same statuses.
int CheckScriptStream(std::istream& in, const ScriptOptions& options);

}  // namespace gm::app
