#pragma once
// The fields that a generation request and a saved configuration share, read from a JSON
// body and checked, and their wire form. A field sent as null counts as not sent.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "common/expected.hpp"
#include "population/population_generator.hpp"
#include "routes/routes.hpp"

namespace corvane_standins::bridge {

struct GenerationChoices {
  std::size_t count = 0;
  PopulationFormat format = PopulationFormat::Sql;
  std::optional<std::uint64_t> seed;
  std::string geographic_focus;   // "" when not sent
  std::string edge_case_profile;  // "" when not sent
};

// count (required), format (required), seed, geographicFocus, edgeCaseProfile; the first
// field that is wrong gives the VALIDATION_ERROR answer.
Expected<GenerationChoices, Reply> read_generation_choices(const nlohmann::json& body);

// The text at `key`: nullopt when absent or null, the VALIDATION_ERROR answer when it is not
// a string.
Expected<std::optional<std::string>, Reply> optional_text(const nlohmann::json& body,
                                                          const char* key);

// Appends count, format and the optional fields that were given, in that order.
void add_choices_json(nlohmann::ordered_json& out, const GenerationChoices& choices);

// "format must be one of \"sql\", \"csv\", \"hl7\", \"fhir\"".
std::string format_choice_message();

// A name of 1 to `limit` characters after trimming white space, without control characters;
// nullopt otherwise.
std::optional<std::string> trimmed_name(std::string_view text, std::size_t limit);

// Letters, digits and "-", 1 to 64 of them: the form of every identifier the stand-in makes.
bool is_identifier(std::string_view text);

}  // namespace corvane_standins::bridge
