/// @file
/// The one exception type of the control's members.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace gm {

/// Run-time error numbers that members raise.
enum ErrorNumber : std::int32_t {
  kErrOverflow = 6,         ///< a value outside the range of its type
  kErrOutOfMemory = 7,      ///< memory or a count beyond what the control can hold
  kErrSubscript = 9,        ///< an index outside an array
  kErrArrayFixed = 10,      ///< a fixed-size array that would have to be re-created
  kErrTypeMismatch = 13,    ///< an argument of the wrong type
  kErrObjectNotSet = 91,    ///< an object reference that is not set
  kErrInvalidValue = 380,   ///< a property value outside what the property takes
  kErrNoSuchMember = 438,   ///< the interface has no member of that name
  kErrNotSupported = 445,   ///< the member does not support that kind of call
  kErrWrongArgCount = 450,  ///< the wrong number of arguments
};

/// What a member throws when it stops with a run-time error. Changes the
/// member made before the error stay.
class Error : public std::runtime_error {
 public:
  /// An error with its number; what() says "run-time error N".
  /// @param number the run-time error number
  explicit Error(std::int32_t number) : std::runtime_error("run-time error " + std::to_string(number)), number_(number) {}
  /// @return the run-time error number (6, 7, 9, 10, 13, 91, ...)
  std::int32_t number() const { return number_; }

 private:
  std::int32_t number_;
};

}  // namespace gm
