#pragma once
// JSON request bodies of the population endpoints.
#include <httplib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "common/expected.hpp"
#include "routes/routes.hpp"

namespace corvane_standins::bridge {

// 400 with code "VALIDATION_ERROR".
Reply validation_error(std::string_view message);

// The body as a JSON object, or the VALIDATION_ERROR answer. A body of only white space counts
// as {} when `empty_is_object`.
Expected<nlohmann::json, Reply> object_body(const httplib::Request& request,
                                            bool empty_is_object = false);

// A whole number from `low` to `high` (2.0 counts as whole; negative numbers, texts and other
// kinds do not), else nullopt.
std::optional<std::uint64_t> whole_number(const nlohmann::json& value, std::uint64_t low,
                                          std::uint64_t high);

}  // namespace corvane_standins::bridge
