#pragma once
// Strict reading of JSON records: one value and nothing after it but JSON white space (a NUL
// byte or a byte-order mark included), every record free of repeated keys, required fields
// present, every field of its type. Unknown keys are skipped whatever their value, repeated
// keys inside it included. Messages name the problem ("missing field `x`", "duplicate field
// `x`", "invalid type: ...") followed by " at line L column C" when a position is known.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "errors/result.hpp"

namespace corvane_desktop::strict_json {

// Where an object's parts end in the text, as counts of bytes read (1-based offsets).
struct ObjectPlaces {
  std::map<std::string, std::size_t, std::less<>> value_ends;  // the last byte of each value
  std::size_t end = 0;                                         // the closing brace
  std::optional<std::string> duplicate;                        // the first repeated key, placed
};

// The parsed value and where its objects stand in the text. Move-only: the places are keyed by
// the objects' storage, which a move keeps and a copy does not.
struct Document {
  nlohmann::json value;
  // Position of the last byte of the top-level value (1-based), used by messages about a
  // record as a whole such as a missing field.
  std::size_t end_line = 1;
  std::size_t end_column = 1;
  std::size_t value_end = 0;  // as a count of bytes

  std::unordered_map<const nlohmann::json::object_t*, ObjectPlaces> objects;
  std::vector<std::size_t> line_starts;  // offsets at which each line begins
  std::size_t text_size = 0;

  Document() = default;
  Document(Document&&) = default;
  Document& operator=(Document&&) = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  struct Place {
    std::size_t line = 1;
    std::size_t column = 0;
  };
  // Where the byte that ends the first `consumed` bytes stands, and as " at line L column C".
  Place place_of(std::size_t consumed) const;
  std::string position_of(std::size_t consumed) const;
};

Result<Document> parse(std::string_view text);

// " at line L column C". Columns count bytes; a position names the last byte read.
std::string position_text(std::size_t line, std::size_t column);
// The position of the document's end, for messages about a record as a whole.
std::string end_position(const Document& document);

// One JSON object read as a record. Made from a document, its messages carry positions; made
// from a bare value, none.
class Record {
 public:
  // The document's top-level value; a repeated key of it fails here.
  static Result<Record> top(const Document& document);
  // A bare object, or "invalid type: ..., expected an object".
  static Result<Record> of(const nlohmann::json& value);

  const nlohmann::json& value() const { return *object_; }
  // The member, or null when the key is absent. Never throws.
  const nlohmann::json* member(std::string_view key) const;

  Result<std::string> required_string(std::string_view key) const;
  // Absent or null: nullopt.
  Result<std::optional<std::string>> nullable_string(std::string_view key) const;
  // Absent: `when_absent`; null is of the wrong type.
  Result<std::string> string_or(std::string_view key, std::string_view when_absent) const;
  // A JSON integer that fits a signed 64-bit value.
  Result<std::int64_t> required_int64(std::string_view key) const;
  Result<bool> required_bool(std::string_view key) const;
  // Absent: `when_absent`; null is of the wrong type.
  Result<bool> bool_or(std::string_view key, bool when_absent) const;
  // Absent or null: nullopt; otherwise an object, free of repeated keys.
  Result<std::optional<Record>> nullable_record(std::string_view key) const;
  Result<Record> required_record(std::string_view key) const;

 private:
  Record(const Document* document, const nlohmann::json* object, const ObjectPlaces* places)
      : document_(document), object_(object), places_(places) {}
  static Result<Record> open(const Document* document, const nlohmann::json& value);
  Error missing(std::string_view key) const;
  Error placed(std::string_view key, std::string message) const;
  Error wrong_type(std::string_view key, const nlohmann::json& value,
                   std::string_view expected) const;

  const Document* document_;
  const nlohmann::json* object_;
  const ObjectPlaces* places_;  // null for a bare value
};

}  // namespace corvane_desktop::strict_json
