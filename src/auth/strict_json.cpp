/*
 * Parses JSON with nlohmann's callback parser while counting the bytes read, so errors can carry a
 * line and column. CountingIterator writes into a shared counter how many bytes the parser has
 * dereferenced. The parser callback keeps one key set per open object to catch the first
 * duplicate, and notes where the top-level value ended. When the parse throws, these notes choose
 * the message: a duplicate comes first, then trailing characters after a complete value, and
 * otherwise the parser's own description. The field readers each check one member and report
 * missing fields and wrong types in a fixed wording.
 */
#include "auth/strict_json.hpp"

#include <iterator>
#include <limits>
#include <set>
#include <vector>

namespace corvane_desktop::strict_json {
namespace {

using nlohmann::json;

// Walks the text for the parser and notes how many bytes it has handed out, so that the parser
// callbacks know where the parser stands.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* begin, const char* at, std::size_t* consumed)
      : begin_(begin), at_(at), consumed_(consumed) {}

  // The count is set when a byte is read, not when the iterator advances. It is the 1-based index
  // of that byte, so reading the third byte sets 3.
  reference operator*() const {
    *consumed_ = static_cast<std::size_t>(at_ - begin_) + 1;
    return *at_;
  }
  CountingIterator& operator++() {
    ++at_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++at_;
    return before;
  }
  // Only the position is compared. Both ends share the start and the counter.
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

 private:
  const char* begin_;
  const char* at_;
  std::size_t* consumed_;
};

struct Position {
  std::size_t line = 1;
  std::size_t column = 0;
};

// Line and column of the last of the first `consumed` bytes (column 0: just after a line break).
Position position_after(std::string_view text, std::size_t consumed) {
  Position position;
  std::size_t line_start = 0;
  const std::size_t end = std::min(consumed, text.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++position.line;
      line_start = i + 1;
    }
  }
  position.column = consumed - line_start;
  return position;
}

std::string with_position(std::string message, Position position) {
  return message + position_text(position.line, position.column);
}

// The four white-space bytes JSON allows between tokens.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes that are not UTF-8 replaced by U+FFFD: the parser quotes the bytes it last read.
std::string valid_utf8(const std::string& text) {
  try {
    // A round trip: dumping with replace turns each invalid byte into U+FFFD, and parsing back
    // yields the repaired string. If that throws, the text is kept as it was.
    return json::parse(json(text).dump(-1, ' ', false, json::error_handler_t::replace))
        .get<std::string>();
  } catch (const json::exception&) {
    return text;
  }
}

// The parser's own description without its "[json.exception...] parse error at ...: " prefix.
std::string syntax_description(const std::string& what) {
  // Everything after the first ": " is kept. Without one, the whole text is kept.
  const std::size_t colon = what.find(": ");
  return valid_utf8(colon == std::string::npos ? what : what.substr(colon + 2));
}

std::string quoted(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// How a value that is not of the expected type is named in messages.
std::string unexpected(const json& value) {
  // Integers of either sign are both named "integer", and anything not listed here falls through
  // to "unit value".
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case json::value_t::string:
      return "string " + quoted(value.get_ref<const std::string&>());
    case json::value_t::object:
      return "map";
    case json::value_t::array:
      return "sequence";
    case json::value_t::binary:
      return "byte array";
    case json::value_t::discarded:
      break;
  }
  return "unit value";
}

Error invalid_type(const json& value, std::string_view expected) {
  return Error{"invalid type: " + unexpected(value) + ", expected " + std::string(expected)};
}

Error missing_field(std::string_view key) {
  return Error{"missing field `" + std::string(key) + "`"};
}

// The member, or null when the key is absent.
const json* member(const json& object, std::string_view key) {
  // A non-object gives nullptr, so the readers report a missing field instead of throwing.
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

std::string position_text(std::size_t line, std::size_t column) {
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::string end_position(const Document& document) {
  return position_text(document.end_line, document.end_column);
}

Result<Document> parse(std::string_view text) {
  std::size_t consumed = 0;
  // One key set per open object, popped at its end, so the same key in sibling or nested objects
  // is not a duplicate.
  std::vector<std::set<std::string>> open_objects;
  std::optional<std::string> duplicate;  // the first one, with its position
  bool complete = false;                 // the top-level value has been read whole
  std::size_t value_end = 0;

  const json::parser_callback_t note = [&](int depth, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case json::parse_event_t::key:
        // Only the first duplicate is kept, with the position the parser has reached. Parsing
        // still continues, and the error is returned after the parse ends or fails.
        if (!open_objects.back().insert(parsed.get<std::string>()).second && !duplicate) {
          duplicate = with_position("duplicate field `" + parsed.get<std::string>() + "`",
                                    position_after(text, consumed));
        }
        break;
      case json::parse_event_t::object_end:
        open_objects.pop_back();
        [[fallthrough]];
      case json::parse_event_t::array_end:
      case json::parse_event_t::value:
        // Depth 0 events close the top-level value, whether it is an object, an array or a scalar.
        if (depth == 0) {
          complete = true;
          // Only used when more follows: then the parser has read one byte past a number.
          value_end = parsed.is_number() && consumed > 0 ? consumed - 1 : consumed;
        }
        break;
      case json::parse_event_t::array_start:
        break;
    }
    return true;
  };

  // Both ends point at the same counter, so the callback always sees the bytes read so far.
  const CountingIterator first(text.data(), text.data(), &consumed);
  const CountingIterator last(text.data(), text.data() + text.size(), &consumed);
  Document document;
  try {
    // Exceptions are on and comments are rejected as syntax errors.
    document.value = json::parse(first, last, note, /*allow_exceptions=*/true,
                                 /*ignore_comments=*/false);
  } catch (const json::parse_error& error) {
    // A duplicate outranks any later syntax error.
    if (duplicate) return Error{*duplicate};
    // A failure after a complete value means extra text. For "{} x", value_end is 2, the space is
    // skipped to 3, and position_after(4) gives column 4, which is the 'x'.
    if (complete) {
      std::size_t start = value_end;
      while (start < text.size() && is_space(text[start])) ++start;
      return Error{with_position("trailing characters", position_after(text, start + 1))};
    }
    return Error{with_position(syntax_description(error.what()), position_after(text, error.byte))};
  } catch (const json::exception& error) {
    return Error{error.what()};
  }
  // Even a successful parse fails when a key was repeated.
  if (duplicate) return Error{*duplicate};

  std::size_t end = text.size();
  while (end > 0 && is_space(text[end - 1])) --end;
  const Position position = position_after(text, end);
  document.end_line = position.line;
  document.end_column = position.column;
  return document;
}

Status expect_object(const json& value) {
  if (!value.is_object()) return invalid_type(value, "an object");
  return {};
}

Result<std::string> required_string(const json& object, std::string_view key) {
  const json* value = member(object, key);
  if (value == nullptr) return missing_field(key);
  if (!value->is_string()) return invalid_type(*value, "a string");
  return value->get<std::string>();
}

Result<std::optional<std::string>> optional_string(const json& object, std::string_view key) {
  const json* value = member(object, key);
  // Null counts as absent here and in optional_object, but optional_bool reports null as "invalid
  // type: null, expected a boolean".
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return invalid_type(*value, "a string");
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::int64_t> required_int64(const json& object, std::string_view key) {
  const json* value = member(object, key);
  if (value == nullptr) return missing_field(key);
  // Non-negative integers arrive as unsigned, so the range is checked here. For example,
  // 9223372036854775808 gives "invalid value: integer `9223372036854775808`, expected i64".
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return Error{"invalid value: integer `" + std::to_string(number) + "`, expected i64"};
    }
    return static_cast<std::int64_t>(number);
  }
  // A float such as 1.5 is rejected as "invalid type: floating point `1.5`, expected i64".
  if (!value->is_number_integer()) return invalid_type(*value, "i64");
  return value->get<std::int64_t>();
}

Result<bool> required_bool(const json& object, std::string_view key) {
  const json* value = member(object, key);
  if (value == nullptr) return missing_field(key);
  if (!value->is_boolean()) return invalid_type(*value, "a boolean");
  return value->get<bool>();
}

Result<bool> optional_bool(const json& object, std::string_view key, bool when_absent) {
  const json* value = member(object, key);
  if (value == nullptr) return when_absent;
  if (!value->is_boolean()) return invalid_type(*value, "a boolean");
  return value->get<bool>();
}

Result<const json*> optional_object(const json& object, std::string_view key) {
  const json* value = member(object, key);
  if (value == nullptr || value->is_null()) return static_cast<const json*>(nullptr);
  if (!value->is_object()) return invalid_type(*value, "an object");
  return value;
}

Result<const json*> required_object(const json& object, std::string_view key) {
  const json* value = member(object, key);
  if (value == nullptr) return missing_field(key);
  if (!value->is_object()) return invalid_type(*value, "an object");
  return value;
}

}  // namespace corvane_desktop::strict_json
