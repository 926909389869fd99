// Vistrel - picture viewer and organiser.
#pragma once

#include <stdexcept>
#include <string>

namespace vistrel {

// What went wrong, for callers that branch on the kind of failure.
enum class ErrorCode {
  InvalidArgument,   // a caller passed something unusable
  TooLarge,          // dimensions or sizes beyond the library's limits
  Truncated,         // the data ends before the structure it announces
  Corrupt,           // the data contradicts its own format
  Unsupported,       // a valid variant that this codec does not handle
  UnknownFormat,     // nothing is registered for the extension
  Io,                // the operating system refused a file operation
  Codec,             // a third-party codec reported an error
};

// The exception every core routine throws. `what()` is the text shown to the user.
class Error : public std::runtime_error {
 public:
  Error(ErrorCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ErrorCode code() const noexcept { return code_; }

 private:
  ErrorCode code_;
};

}  // namespace vistrel
