/*
 * Reads JSON request bodies and checks numeric fields. object_body turns a blank body into {} only
 * when allowed, and answers a parse failure or a non-object with a 400. whole_number takes either
 * an unsigned integer or a float with no fractional part.
 */
#include "routes/request_body.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace corvane_standins::bridge {

Reply validation_error(std::string_view message) {
  return error_reply(400, "VALIDATION_ERROR", message);
}

Expected<nlohmann::json, Reply> object_body(const httplib::Request& request, bool empty_is_object) {
  const std::string& body = request.body;
  const bool blank = std::all_of(body.begin(), body.end(), [](char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
  });
  if (blank && empty_is_object) return nlohmann::json::object();
  try {
    nlohmann::json value = nlohmann::json::parse(body);
    if (value.is_object()) return value;
  } catch (const nlohmann::json::exception&) {
  }
  return validation_error("Request body must be a JSON object");
}

// Negative integers are stored as signed by nlohmann::json, so they reach the last branch and are
// rejected, as are strings and other types. So 3 and 3.0 pass, while 3.5 and "3" do not.
std::optional<std::uint64_t> whole_number(const nlohmann::json& value, std::uint64_t low,
                                          std::uint64_t high) {
  // 2^64 as a double: the first whole number an unsigned 64-bit value cannot hold.
  constexpr double kTwoTo64 = 18446744073709551616.0;
  std::uint64_t number = 0;
  if (value.is_number_unsigned()) {
    number = value.get<std::uint64_t>();
  } else if (value.is_number_float()) {
    const double real = value.get<double>();
    // Rejecting values at or above 2^64 keeps the cast below within the range of uint64_t.
    if (!std::isfinite(real) || std::floor(real) != real || real < 0 || real >= kTwoTo64) {
      return std::nullopt;
    }
    number = static_cast<std::uint64_t>(real);
  } else {
    return std::nullopt;
  }
  // Both bounds are inclusive, so with low 1 and high 100, the value 100 passes and 0 fails.
  if (number < low || number > high) return std::nullopt;
  return number;
}

}  // namespace corvane_standins::bridge
