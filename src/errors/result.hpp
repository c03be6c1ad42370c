#pragma once
// Errors as values: a result carries either a value or an error.
#include <string>

#include "base/expected.hpp"

namespace corvane_desktop {

using corvane_base::Expected;

struct Error {
  std::string message;
};

// A value or an error text.
template <class T>
class [[nodiscard]] Result : public Expected<T, Error> {
 public:
  using Expected<T, Error>::Expected;
  const std::string& error() const { return Expected<T, Error>::error().message; }
};

using Status = Result<void>;

}  // namespace corvane_desktop
