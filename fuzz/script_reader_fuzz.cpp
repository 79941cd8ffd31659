// The script reader: line splitting, the JSON value reader, `on` nesting and
// each verb's argument checks, on arbitrary bytes, nothing run. Also the
// property-bag reader (the same JSON reader on a whole file), whose bags
// must print as UTF-8 and read back to the same bag.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "apps/gridmantle/json.h"
#include "apps/gridmantle/script.h"
#include "apps/gridmantle/script_host.h"
#include "fuzz/fuzz_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  gm::fuzz::Capture cap;
  gm::app::ScriptOptions options;
  options.output = &cap;
  std::istringstream in(text);
  const int status = gm::app::CheckScriptStream(in, options);
  gm::fuzz::CheckRun(status, cap);
  gm::fuzz::Require(cap.out.empty(), "reading alone prints nothing");

  gm::app::JsonPropertyBag bag;
  std::string why;
  if (bag.Load(text, &why)) {
    const std::string saved = bag.Serialise();
    gm::fuzz::Require(gm::app::IsUtf8(saved), "a saved bag is UTF-8");
    gm::app::JsonPropertyBag again;
    gm::fuzz::Require(again.Load(saved, &why), "a saved bag reads back");
    gm::fuzz::Require(again.Serialise() == saved, "a saved bag reads back the same");
  } else {
    gm::fuzz::Require(gm::app::IsUtf8(why), "a bag's error is UTF-8");
  }
  return 0;
}
