// A property bag for the control's tests: holds values by key, records every
// WriteProperty call (key, value, default) and every key read, and can fail
// at one key as a host's bag might.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "control/host.h"
#include "model/errors.h"

namespace gm::test {

class MemoryBag : public PropertyBag {
 public:
  struct Write {
    std::u16string key;
    Variant value, def;
  };

  Variant ReadProperty(std::u16string_view key, const Variant& def) override {
    reads.emplace_back(key);
    if (fail_at && *fail_at == key) throw RuntimeError(fail_with);
    for (const auto& [k, v] : values)
      if (k == key) return v;
    return def;
  }
  void WriteProperty(std::u16string_view key, const Variant& value, const Variant& def) override {
    if (fail_at && *fail_at == key) throw RuntimeError(fail_with);
    writes.push_back({std::u16string(key), value, def});
    Set(key, value);
  }

  void Set(std::u16string_view key, Variant v) {
    for (auto& [k, old] : values) {
      if (k == key) {
        old = std::move(v);
        return;
      }
    }
    values.emplace_back(key, std::move(v));
  }

  std::vector<std::pair<std::u16string, Variant>> values;
  std::vector<Write> writes;
  std::vector<std::u16string> reads;
  std::optional<std::u16string> fail_at;
  std::int32_t fail_with = 0;
};

}  // namespace gm::test
