#pragma once
// Errors as values in the stand-ins: `Error` (a text) unless the caller needs more.
#include <string>

#include "base/expected.hpp"

namespace corvane_standins {

struct Error {
  std::string message;
};

template <class T, class E = Error>
using Expected = corvane_base::Expected<T, E>;

}  // namespace corvane_standins
