// Placeholder until the FreeType engine lands: the fixed-metrics engine stands in.
#include "platform/text_engine.h"
namespace gm::platform {
std::unique_ptr<TextEngine> MakeFreeTypeEngine() { return MakeFixedMetricsEngine(); }
}  // namespace gm::platform
