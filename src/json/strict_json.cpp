/*
 * Parses JSON text through nlohmann's SAX interface, driven by a counting iterator so that each
 * value built can be tied to the byte count where it ended. It then serves objects of the result
 * as records whose typed lookups produce positioned messages. parse records where each line
 * starts, refuses a leading byte-order mark, and runs Builder. Builder fills Document::value and,
 * for each object's storage, records the end of each member's value, the closing brace and the
 * first repeated key. Record then looks members up and turns those counts into " at line L column
 * C" through Document::position_of; a Record keeps pointers into its Document and the json it was
 * opened on.
 */
#include "json/strict_json.hpp"

#include <algorithm>
#include <iterator>
#include <limits>

#include "json/read.hpp"

namespace corvane_desktop::strict_json {
namespace {

using nlohmann::json;

// How far the parser has read: the count of bytes it has been handed, and whether it has
// asked for one past the last.
struct Reading {
  // The count through the last byte dereferenced, so it names that byte 1-based: reading the third
  // byte gives 3.
  std::size_t consumed = 0;
  // Set once the parser compares its position with the end and finds them equal; it never goes
  // back to false.
  bool at_end = false;
};

// Walks the text for the parser and notes how far it has read, so that the parser's events
// know where they stand.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* begin, const char* at, Reading* reading)
      : begin_(begin), at_(at), reading_(reading) {}

  // Each dereference sets the count to this byte's offset plus one; both iterators share one
  // Reading, which Builder reads during its events.
  reference operator*() const {
    reading_->consumed = static_cast<std::size_t>(at_ - begin_) + 1;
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
  // Comparing with the end iterator is how the parser learns the text is over, so a true result
  // doubles as the signal for at_end.
  bool operator==(const CountingIterator& other) const {
    const bool same = at_ == other.at_;
    if (same) reading_->at_end = true;
    return same;
  }

 private:
  const char* begin_;
  const char* at_;
  Reading* reading_;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// JSON-quotes the text with no indentation and no ASCII escaping; bytes that are not UTF-8 are
// replaced instead of making dump throw.
std::string quoted(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// The text with bytes that are not UTF-8 replaced by U+FFFD: the parser quotes the bytes it
// last read.
std::string valid_utf8(const std::string& text) {
  const std::string dumped = quoted(text);
  // Parsing back with no callback and exceptions off yields a discarded value on failure, so
  // get_ptr gives null and the text is returned as it came.
  const json reparsed = json::parse(dumped, nullptr, false);
  const auto* valid = reparsed.get_ptr<const std::string*>();
  return valid != nullptr ? *valid : text;
}

// The parser's own description without its "parse error at ...: ": the document places it.
std::string syntax_description(const json::exception& error) {
  const std::string text = json_read::error_text(error);
  // Everything up to and including the first ": " is dropped, and without one the whole text is
  // kept; the rest goes through valid_utf8 because it may quote raw input bytes.
  const std::size_t colon = text.find(": ");
  return valid_utf8(colon == std::string::npos ? text : text.substr(colon + 2));
}

// Builds the value and notes where each object's members end; repeated keys are noted for
// their object, not refused here.
class Builder {
 public:
  Builder(const Reading& reading, Document& document) : reading_(reading), document_(document) {}

  // Null, booleans and strings end on the last byte read, so the current count is their end;
  // numbers need number_end.
  bool null() { return scalar(json(nullptr), reading_.consumed); }
  bool boolean(bool value) { return scalar(json(value), reading_.consumed); }
  bool number_integer(json::number_integer_t value) { return scalar(json(value), number_end()); }
  bool number_unsigned(json::number_unsigned_t value) { return scalar(json(value), number_end()); }
  bool number_float(json::number_float_t value, const json::string_t&) {
    return scalar(json(value), number_end());
  }
  bool string(json::string_t& value) { return scalar(json(std::move(value)), reading_.consumed); }
  bool binary(json::binary_t&) { return false; }  // not produced by JSON text

  bool start_object(std::size_t) {
    json* object = place(json::object());
    // Fresh: a value replaced by a repeated key may have left its object's places at this
    // address.
    auto [entry, inserted] =
        document_.objects.insert_or_assign(object->get_ptr<json::object_t*>(), ObjectPlaces{});
    // The Open entry points into the map's element, which stays at its address when the
    // unordered_map rehashes.
    open_.push_back({object, &entry->second, nullptr, {}});
    return true;
  }
  bool start_array(std::size_t) {
    open_.push_back({place(json::array()), nullptr, nullptr, {}});
    return true;
  }
  bool key(json::string_t& name) {
    Open& object = open_.back();
    if (!object.places->value_ends.try_emplace(name, 0).second && !object.places->duplicate) {
      object.places->duplicate =
          "duplicate field `" + name + "`" + document_.position_of(reading_.consumed);
    }
    // operator[] returns the existing slot for a repeated key, so the later value replaces the
    // earlier one, and finished overwrites its entry in value_ends.
    object.slot = &(*object.container->get_ptr<json::object_t*>())[name];
    object.key = std::move(name);
    return true;
  }
  bool end_object() {
    // Set before close pops this entry; the count here runs through the closing brace.
    open_.back().places->end = reading_.consumed;
    return close();
  }
  bool end_array() { return close(); }

  bool parse_error(std::size_t byte, const std::string&, const nlohmann::detail::exception& error) {
    // byte is the parser's own count and is placed directly; returning false makes sax_parse stop
    // and return false.
    error_ = syntax_description(error) + document_.position_of(byte);
    return false;
  }

  const std::optional<std::string>& error() const { return error_; }
  // The top-level value has been read whole.
  bool complete() const { return complete_; }

 private:
  // One per container still open, innermost last. slot and key mean something only for objects,
  // and only once a key event has come.
  struct Open {
    json* container;
    ObjectPlaces* places;  // objects only
    json* slot;            // where the object's current member goes
    std::string key;
  };

  // A number ends one byte before where the parser stands, unless the text ended with it.
  std::size_t number_end() const {
    // The parser reads one byte past a number to see that it ended. In "[12]" the integer event
    // comes with 4 bytes read (the ']'), so the number ends at 3. For the text "12" the parser
    // reaches the end instead, at_end is set, and the count 2 stands.
    return reading_.at_end ? reading_.consumed : reading_.consumed - 1;
  }

  // Puts a new value at the top level when nothing is open, appends it to an open array, or stores
  // it in the slot the last key chose. It returns the value's address so a container can be pushed
  // as open.
  json* place(json value) {
    if (open_.empty()) {
      document_.value = std::move(value);
      return &document_.value;
    }
    Open& parent = open_.back();
    if (parent.places == nullptr) {
      // Growing the array may move its earlier elements, but no Open refers to them by then;
      // objects are tracked by their object_t storage, which a move of the json keeps.
      auto* array = parent.container->get_ptr<json::array_t*>();
      array->push_back(std::move(value));
      return &array->back();
    }
    *parent.slot = std::move(value);
    return parent.slot;
  }

  // Records where a completed value ends. At the top level it marks the parse complete; inside an
  // object it sets the current key's end; array elements get no position.
  void finished(std::size_t end) {
    if (open_.empty()) {
      complete_ = true;
      document_.value_end = end;
    } else if (Open& parent = open_.back(); parent.places != nullptr) {
      parent.places->value_ends[parent.key] = end;
    }
  }

  bool scalar(json value, std::size_t end) {
    place(std::move(value));
    finished(end);
    return true;
  }

  bool close() {
    // Popped first, so the closed container's end is recorded in its parent's entry and not in its
    // own.
    open_.pop_back();
    finished(reading_.consumed);
    return true;
  }

  const Reading& reading_;
  Document& document_;
  std::vector<Open> open_;
  std::optional<std::string> error_;
  bool complete_ = false;
};

// How a value that is not of the expected type is named in messages.
std::string unexpected(const json& value) {
  // Names the value as it appears in messages, e.g. "floating point `3.5`" or "string \"x\"". A
  // discarded value falls out of the switch to "unit value".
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
      return "string " + quoted(*value.get_ptr<const std::string*>());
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

std::string invalid_type(const json& value, std::string_view expected) {
  // E.g. "invalid type: null, expected a string".
  return "invalid type: " + unexpected(value) + ", expected " + std::string(expected);
}

}  // namespace

std::string position_text(std::size_t line, std::size_t column) {
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::string end_position(const Document& document) {
  return position_text(document.end_line, document.end_column);
}

// Column 0: just after a line break.
Document::Place Document::place_of(std::size_t consumed) const {
  const std::size_t read = std::min(consumed, text_size);
  const auto after = std::upper_bound(line_starts.begin(), line_starts.end(), read);
  const std::size_t line = static_cast<std::size_t>(after - line_starts.begin());
  return {line, consumed - line_starts[line - 1]};
}

std::string Document::position_of(std::size_t consumed) const {
  const Place place = place_of(consumed);
  return position_text(place.line, place.column);
}

Result<Document> parse(std::string_view text) {
  Document document;
  document.text_size = text.size();
  // The first line always starts at 0, which place_of needs to keep line at least 1.
  document.line_starts.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') document.line_starts.push_back(i + 1);
  }

  // The parser would skip a byte-order mark; a record must not begin with one.
  if (text.starts_with("\xEF\xBB\xBF")) {
    // Count 1 places the message at the mark's first byte.
    return Error{"byte-order mark before the value" + document.position_of(1)};
  }

  Reading reading;
  Builder builder(reading, document);
  const CountingIterator first(text.data(), text.data(), &reading);
  const CountingIterator last(text.data(), text.data() + text.size(), &reading);
  bool parsed = false;
  try {
    // strict requires the input to end after the value, and comments are refused. Parse errors
    // normally reach Builder::parse_error; an exception that escapes anyway is reported without a
    // position.
    parsed = json::sax_parse(first, last, &builder, json::input_format_t::json, /*strict=*/true,
                             /*ignore_comments=*/false);
  } catch (const json::exception& error) {
    return Error{syntax_description(error)};
  }

  // The parser takes a NUL byte for the end of the text; only white space may follow.
  std::size_t after = document.value_end;
  while (after < text.size() && is_space(text[after])) ++after;
  if (builder.complete() && after < text.size()) {
    return Error{"trailing characters" + document.position_of(after + 1)};
  }
  // Without a message from parse_error, a failed parse is still reported, with a fixed text.
  if (!parsed) return Error{builder.error().value_or("unreadable JSON")};

  // Computed once, so later messages about the record as a whole need no search.
  const Document::Place end = document.place_of(document.value_end);
  document.end_line = end.line;
  document.end_column = end.column;
  return document;
}

Result<Record> Record::open(const Document* document, const json& value) {
  if (!value.is_object()) return Error{invalid_type(value, "an object")};
  const ObjectPlaces* places = nullptr;
  if (document != nullptr) {
    // An object not built by this document's parse, or a bare value, has no places, so its
    // messages carry no position.
    const auto found = document->objects.find(value.get_ptr<const json::object_t*>());
    if (found != document->objects.end()) places = &found->second;
  }
  // Only this object's own repeats fail here; a nested object is checked when it is opened as a
  // record, so repeats under keys never read are never reported.
  if (places != nullptr && places->duplicate) return Error{*places->duplicate};
  return Record(document, &value, places);
}

Result<Record> Record::top(const Document& document) {
  auto record = open(&document, document.value);
  // A top value that is not an object has no places of its own, so the document's end position is
  // appended to its message.
  if (!record && !document.value.is_object()) {
    return Error{record.error() + end_position(document)};
  }
  return record;
}

Result<Record> Record::of(const json& value) { return open(nullptr, value); }

const json* Record::member(std::string_view key) const {
  const auto* object = object_->get_ptr<const json::object_t*>();
  const auto found = object->find(key);
  return found == object->end() ? nullptr : &found->second;
}

// A missing field is placed at the record's closing brace.
Error Record::missing(std::string_view key) const {
  std::string message = "missing field `" + std::string(key) + "`";
  // Without places (a bare value) the message has no position.
  if (places_ != nullptr) message += document_->position_of(places_->end);
  return Error{std::move(message)};
}

// A message about a member's value, placed at the value's last byte.
Error Record::placed(std::string_view key, std::string message) const {
  if (places_ != nullptr) {
    // value_ends uses std::less<>, so the string_view key is looked up without building a string;
    // a key without an entry leaves the message unplaced.
    const auto found = places_->value_ends.find(key);
    if (found != places_->value_ends.end()) message += document_->position_of(found->second);
  }
  return Error{std::move(message)};
}

Error Record::wrong_type(std::string_view key, const json& value, std::string_view expected) const {
  return placed(key, invalid_type(value, expected));
}

Result<std::string> Record::required_string(std::string_view key) const {
  const json* value = member(key);
  if (value == nullptr) return missing(key);
  const auto* text = value->get_ptr<const std::string*>();
  if (text == nullptr) return wrong_type(key, *value, "a string");
  return *text;
}

Result<std::optional<std::string>> Record::nullable_string(std::string_view key) const {
  const json* value = member(key);
  // Present values of any type other than string are refused with a positioned message.
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  const auto* text = value->get_ptr<const std::string*>();
  if (text == nullptr) return wrong_type(key, *value, "a string");
  return std::optional<std::string>(*text);
}

Result<std::string> Record::string_or(std::string_view key, std::string_view when_absent) const {
  // A present null is handed on to required_string and refused there as the wrong type.
  if (member(key) == nullptr) return std::string(when_absent);
  return required_string(key);
}

Result<std::int64_t> Record::required_int64(std::string_view key) const {
  const json* value = member(key);
  if (value == nullptr) return missing(key);
  // The parser gives non-negative integers as unsigned, so they need a range check:
  // 9223372036854775807 passes and 9223372036854775808 is refused. Negative integers arrive as
  // number_integer and always fit, while a float such as 2.0 reaches wrong_type.
  if (const auto* number = value->get_ptr<const json::number_unsigned_t*>()) {
    if (*number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return placed(key, "invalid value: integer `" + std::to_string(*number) + "`, expected i64");
    }
    return static_cast<std::int64_t>(*number);
  }
  if (const auto* number = value->get_ptr<const json::number_integer_t*>()) return *number;
  return wrong_type(key, *value, "i64");
}

Result<bool> Record::required_bool(std::string_view key) const {
  const json* value = member(key);
  if (value == nullptr) return missing(key);
  const auto* flag = value->get_ptr<const bool*>();
  if (flag == nullptr) return wrong_type(key, *value, "a boolean");
  return *flag;
}

Result<bool> Record::bool_or(std::string_view key, bool when_absent) const {
  // As in string_or, a present null goes on to required_bool and is refused.
  if (member(key) == nullptr) return when_absent;
  return required_bool(key);
}

Result<std::optional<Record>> Record::nullable_record(std::string_view key) const {
  const json* value = member(key);
  if (value == nullptr || value->is_null()) return std::optional<Record>();
  auto record = required_record(key);
  // The error is rewrapped because Result<Record> and Result<std::optional<Record>> are different
  // types.
  if (!record) return Error{record.error()};
  return std::optional<Record>(*record);
}

Result<Record> Record::required_record(std::string_view key) const {
  const json* value = member(key);
  if (value == nullptr) return missing(key);
  if (!value->is_object()) return wrong_type(key, *value, "an object");
  // open looks the nested object up in the same document, so it gets positions and is refused if
  // it holds a repeated key.
  return open(document_, *value);
}

}  // namespace corvane_desktop::strict_json
