#pragma once
// Reading JSON of unknown origin without ever building a value nested deeper than a bound:
// copying, comparing, writing and destroying a value recurse, so nothing deeper is held.
#include <nlohmann/json.hpp>

namespace corvane_desktop {

// A parser callback for `J::parse` that discards every container opening deeper than
// `deepest` (the outermost value is at depth 0) as it starts, and sets `too_deep`.
template <class J>
auto depth_bound(int deepest, bool& too_deep) {
  return [deepest, &too_deep](int depth, typename J::parse_event_t event, J&) {
    const bool opens =
        event == J::parse_event_t::object_start || event == J::parse_event_t::array_start;
    if (!opens || depth <= deepest) return true;
    too_deep = true;
    return false;
  };
}

}  // namespace corvane_desktop
