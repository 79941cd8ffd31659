// The vector level: what the processor has, lowered by GRIDMANTLE_CPU.
#include "platform/simd.h"

#include <cstdio>
#include <cstdlib>

namespace gm::platform {

namespace {
// Settles the process's vector level during static initialisation: the detected level, lowered if
// GRIDMANTLE_CPU names a smaller one. An unknown word only prints a warning, and SetCpuLevel can
// later replace the result under the same ceiling.
CpuLevel Chosen() {
  CpuLevel level = DetectedCpuLevel();
  if (const char* want = std::getenv("GRIDMANTLE_CPU"); want != nullptr && want[0] != '\0') {
    if (const std::optional<CpuLevel> asked = ParseCpuLevel(want)) {
      if (*asked < level) level = *asked;
    } else {
      std::fprintf(stderr, "gridmantle: GRIDMANTLE_CPU=%s is not scalar, sse2 or avx2; using %s\n", want,
                   CpuLevelName(level).data());
    }
  }
  return level;
}
}  // namespace

namespace detail {
// Zero-initialised to kScalar (0) before Chosen() runs, so earlier readers get a valid level.
CpuLevel g_cpu_level = Chosen();
}

CpuLevel DetectedCpuLevel() {
#if defined(__x86_64__) && defined(__GNUC__)
  // A function-local static, so it is ready even when Chosen() calls during static initialisation.
  static const CpuLevel detected = __builtin_cpu_supports("avx2") ? CpuLevel::kAvx2 : CpuLevel::kSse2;
  return detected;  // SSE2 is part of x86-64
#else
  return CpuLevel::kScalar;
#endif
}

// Returns literals only: Chosen() passes data() to %s, which needs the terminating null.
std::string_view CpuLevelName(CpuLevel level) {
  switch (level) {
    case CpuLevel::kAvx2: return "avx2";
    case CpuLevel::kSse2: return "sse2";
    case CpuLevel::kScalar: break;
  }
  return "scalar";
}

std::optional<CpuLevel> ParseCpuLevel(std::string_view name) {
  for (CpuLevel l : {CpuLevel::kScalar, CpuLevel::kSse2, CpuLevel::kAvx2}) {
    // Exact match, so "AVX2" gives nullopt.
    if (name == CpuLevelName(l)) return l;
  }
  return std::nullopt;
}

CpuLevel SetCpuLevel(CpuLevel level) {
  const CpuLevel most = DetectedCpuLevel();
  // On an SSE2-only processor, asking for kAvx2 stores and returns kSse2.
  detail::g_cpu_level = level < most ? level : most;
  return detail::g_cpu_level;
}

}  // namespace gm::platform
