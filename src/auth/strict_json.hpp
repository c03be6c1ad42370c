#pragma once
// Strict reading of JSON records: one value and nothing after it but white space, no key twice
// in any object, required fields present, every field of its type. Unknown keys are skipped.
// Messages name the problem ("missing field `x`", "duplicate field `x`", "invalid type: ...")
// followed by " at line L column C" when a position is known.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/result.hpp"

namespace corvane_desktop::strict_json {

struct Document {
  nlohmann::json value;
  // Position of the last byte of the top-level value (1-based), used by messages about a
  // record as a whole such as a missing field.
  std::size_t end_line = 1;
  std::size_t end_column = 1;
};

Result<Document> parse(std::string_view text);

// " at line L column C". Columns count bytes; a position names the last byte read.
std::string position_text(std::size_t line, std::size_t column);
// The position of the document's end, for messages about a record as a whole.
std::string end_position(const Document& document);

// Field readers; `object` must be a JSON object (check with `expect_object`).
Status expect_object(const nlohmann::json& value);
Result<std::string> required_string(const nlohmann::json& object, std::string_view key);
// Absent or null: nullopt.
Result<std::optional<std::string>> optional_string(const nlohmann::json& object,
                                                   std::string_view key);
// A JSON integer that fits a signed 64-bit value.
Result<std::int64_t> required_int64(const nlohmann::json& object, std::string_view key);
Result<bool> required_bool(const nlohmann::json& object, std::string_view key);
// Absent: `when_absent`.
Result<bool> optional_bool(const nlohmann::json& object, std::string_view key, bool when_absent);
// Absent or null: nullptr; otherwise the member, which must be an object.
Result<const nlohmann::json*> optional_object(const nlohmann::json& object, std::string_view key);
Result<const nlohmann::json*> required_object(const nlohmann::json& object, std::string_view key);

}  // namespace corvane_desktop::strict_json
