/*
 * Reads the fields that a generation request and a saved configuration share from a parsed JSON
 * body, one field at a time, and stops at the first wrong one with a VALIDATION_ERROR reply.
 * add_choices_json writes the fields back in a fixed order. trimmed_name checks user-given names,
 * and is_identifier checks ids, including when job files are read back.
 */
#include "jobs/request_fields.hpp"

#include <algorithm>
#include <array>

#include "population/population_values.hpp"
#include "routes/request_body.hpp"

namespace corvane_standins::bridge {
namespace {

// The accepted edgeCaseProfile values, matched exactly, case included.
constexpr std::array<std::string_view, 4> kEdgeCaseProfiles{"pediatric", "geriatric", "oncology",
                                                            "maternal"};

// A key sent as null is treated as if it were missing.
bool present(const nlohmann::json& body, const char* key) {
  const auto value = body.find(key);
  return value != body.end() && !value->is_null();
}

// One of the fifty states by its full name.
bool is_state_name(std::string_view text) {
  // A linear search of us_states by exact name, case included.
  const auto states = us_states();
  return std::any_of(states.begin(), states.end(),
                     [text](const UsState& state) { return state.name == text; });
}

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& names, std::string_view text) {
  return std::find(names.begin(), names.end(), text) != names.end();
}

}  // namespace

Expected<std::optional<std::string>, Reply> optional_text(const nlohmann::json& body,
                                                          const char* key) {
  // Absent or null is success with an empty optional, not an error.
  if (!present(body, key)) return std::optional<std::string>();
  const nlohmann::json& value = body.at(key);
  if (!value.is_string()) return validation_error(std::string(key) + " must be a string");
  return std::optional<std::string>(value.get<std::string>());
}

Expected<GenerationChoices, Reply> read_generation_choices(const nlohmann::json& body) {
  GenerationChoices choices;
  // A missing, null, non-whole or out-of-range count all give the same answer.
  const auto count = present(body, "count") ? whole_number(body.at("count"), 1, kMaxPopulationCount)
                                            : std::nullopt;
  if (!count) return validation_error("count must be a whole number from 1 to 100000");
  choices.count = static_cast<std::size_t>(*count);

  const auto format_value = body.find("format");
  // A format that is missing, null or not a string gives the same answer as an unknown name.
  const auto format = format_value != body.end() && format_value->is_string()
                          ? population_format_named(format_value->get_ref<const std::string&>())
                          : std::nullopt;
  if (!format) return validation_error(format_choice_message());
  choices.format = *format;

  if (present(body, "seed")) {
    // Any unsigned 64-bit value is accepted, 0 included.
    choices.seed = whole_number(body.at("seed"), 0, UINT64_MAX);
    if (!choices.seed) return validation_error("seed must be a whole number of 0 or more");
  }

  const auto focus = optional_text(body, "geographicFocus");
  // The outer test catches a non-string value and the inner one a name that is not a state; both
  // give the same message.
  if (!focus || (focus.value() && !is_state_name(*focus.value()))) {
    return validation_error(
        "geographicFocus must be the full name of one of the fifty states of the United "
        "States, such as \"New York\"");
  }
  // Absent becomes "", which add_choices_json then leaves out.
  choices.geographic_focus = focus.value().value_or("");

  const auto edge = optional_text(body, "edgeCaseProfile");
  if (!edge || (edge.value() && !one_of(kEdgeCaseProfiles, *edge.value()))) {
    return validation_error(
        "edgeCaseProfile must be one of \"pediatric\", \"geriatric\", \"oncology\", "
        "\"maternal\"");
  }
  choices.edge_case_profile = edge.value().value_or("");
  return choices;
}

void add_choices_json(nlohmann::ordered_json& out, const GenerationChoices& choices) {
  out["count"] = choices.count;
  out["format"] = population_format_name(choices.format);
  // Optional fields are written only when given, so an echo of the choices matches what the
  // request carried.
  if (choices.seed) out["seed"] = *choices.seed;
  if (!choices.geographic_focus.empty()) out["geographicFocus"] = choices.geographic_focus;
  if (!choices.edge_case_profile.empty()) out["edgeCaseProfile"] = choices.edge_case_profile;
}

std::string format_choice_message() {
  return "format must be one of \"sql\", \"csv\", \"hl7\", \"fhir\"";
}

std::optional<std::string> trimmed_name(std::string_view text, std::size_t limit) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kSpace);
  // Empty or all-white-space text gives nullopt.
  if (first == std::string_view::npos) return std::nullopt;
  // The length runs to the last non-space character, so white space is trimmed from both ends.
  text = text.substr(first, text.find_last_not_of(kSpace) - first + 1);
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // C0 controls and DEL are refused anywhere in the trimmed text, including tabs and newlines
    // inside the name.
    if (c < 0x20 || c == 0x7f) return std::nullopt;
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
    if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      return std::nullopt;
    }
    // Counts code points rather than bytes: "é" (C3 A9) counts as one character toward `limit`.
    if ((c & 0xc0) != 0x80) ++characters;  // not a continuation byte
  }
  if (characters > limit) return std::nullopt;
  return std::string(text);
}

bool is_identifier(std::string_view text) {
  // The length is counted in bytes, and only ASCII letters, digits and "-" are accepted.
  if (text.empty() || text.size() > 64) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

}  // namespace corvane_standins::bridge
