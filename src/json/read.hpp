#pragma once
// Reading one JSON value of outside origin as the library reads it (a repeated key keeps its
// last value), its messages free of the library's "[json.exception...] " prefix. Records that
// must be read strictly go through strict_json.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "errors/result.hpp"

namespace corvane_desktop::json_read {

// The library's message without its "[json.exception.<kind>.<id>] " prefix.
std::string error_text(const nlohmann::json::exception& error);

// One value and nothing after it but white space, or the library's message.
template <class J = nlohmann::json>
Result<J> parse(std::string_view text) {
  try {
    return J::parse(text);
  } catch (const typename J::exception& error) {
    return Error{error_text(error)};
  }
}

template <class J>
struct Bounded {
  Result<J> value;
  bool too_deep = false;  // a container deeper than the bound was met (and left out)
};

// As `parse`, without ever building a container deeper than `deepest` (the outermost value is
// at depth 0): copying, comparing, writing and destroying a value recurse, so nothing deeper
// is held. Deeper containers are discarded as they start, and noted.
template <class J = nlohmann::json>
Bounded<J> parse_bounded(std::string_view text, int deepest) {
  bool too_deep = false;
  auto bound = [deepest, &too_deep](int depth, typename J::parse_event_t event, J&) {
    const bool opens =
        event == J::parse_event_t::object_start || event == J::parse_event_t::array_start;
    if (!opens || depth <= deepest) return true;
    too_deep = true;
    return false;
  };
  try {
    J value = J::parse(text, bound);
    return {std::move(value), too_deep};
  } catch (const typename J::exception& error) {
    return {Error{error_text(error)}, too_deep};
  }
}

}  // namespace corvane_desktop::json_read
