#pragma once
// Enumerations spelled as text: one table of {value, name} pairs serves both directions.
#include <cstddef>
#include <optional>
#include <string_view>

namespace corvane_standins::bridge {

template <class T>
struct Named {
  T value;
  std::string_view name;
};

template <class T, std::size_t N>
std::optional<T> value_named(const Named<T> (&table)[N], std::string_view name) {
  for (const auto& entry : table) {
    if (entry.name == name) return entry.value;
  }
  return std::nullopt;
}

// "" for a value the table does not hold.
template <class T, std::size_t N>
std::string_view name_of(const Named<T> (&table)[N], T value) {
  for (const auto& entry : table) {
    if (entry.value == value) return entry.name;
  }
  return {};
}

}  // namespace corvane_standins::bridge
