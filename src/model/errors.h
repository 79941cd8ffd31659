// Run-time errors of the public members, carried by one exception type. A
// member stops where the error is raised; what it changed before stays.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace gm {

enum ErrorNumber : std::int32_t {
  kErrOverflow = 6,
  kErrOutOfMemory = 7,
  kErrSubscript = 9,
  kErrArrayFixed = 10,
  kErrTypeMismatch = 13,
  kErrObjectNotSet = 91,
  kErrNotSupported = 445,
  kErrNoSuchMember = 438,
  kErrWrongArgCount = 450,
};

class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(std::int32_t number) : std::runtime_error("run-time error " + std::to_string(number)), number_(number) {}
  std::int32_t number() const { return number_; }

 private:
  std::int32_t number_;
};

}  // namespace gm
