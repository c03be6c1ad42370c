/*
 * A push parser over arbitrary slices of envelope text. All parsing state lives in members, so a
 * token, an escape or a UTF-8 sequence may be split across pieces, and finish checks that exactly
 * one value ended. Containers are built into root_ through a stack of frames that point into it;
 * each frame carries a role so that strings directly under data.files are recognised and streamed,
 * decoded, to the sink in batches. Everything else is charged against the kept-bytes limit and
 * stored. The first fault sticks, and every later call returns false.
 */
#include "json/envelope_stream.hpp"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

namespace corvane_desktop::json_read {
namespace {

using nlohmann::ordered_json;

// File bytes gathered before they go to the sink.
constexpr std::size_t kWriteSize = 1024 * 1024;
// Matched one byte at a time in read, since a piece may end inside the mark.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr unsigned kReplacement = 0xFFFD;
// What a kept value and a kept key take besides their text.
constexpr std::size_t kValueCost = sizeof(ordered_json);
constexpr std::size_t kKeyCost = sizeof(std::string);
// "false".
constexpr std::size_t kLongestLiteral = 5;

// JSON white space only; form feed, vertical tab and other control bytes are not spaces here.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool valid_number(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i > from;
  };
  if (i < text.size() && text[i] == '-') ++i;
  // A leading zero stands alone: "01" stops after the 0 and fails the final end check, while
  // "-0.5" passes.
  if (i < text.size() && text[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  // Anything left over, such as a second '.' or a stray '+', rejects the text, since number_char
  // let those bytes in.
  return i == text.size();
}

// Only gathers the bytes that may belong to a number; valid_number then checks their order, so
// "1-2" is gathered whole and rejected.
bool number_char(char c) {
  return is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The bytes `text` takes when written out again as JSON: a control character as \u00XX at most,
// a quote or a backslash escaped.
std::size_t written_size(std::string_view text) {
  // Starts from the raw length and adds the escape overhead: a control byte grows from 1 to 6
  // bytes, and a quote or backslash from 1 to 2. So `a"b` gives 3 + 1 = 4.
  std::size_t size = text.size();
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) {
      size += 5;
    } else if (c == '"' || c == '\\') {
      size += 1;
    }
  }
  return size;
}

// The nearest double, ±Infinity past the range, whatever the program's locale.
double nearest_double(const std::string& text) {
  // Made once and reused: with the C locale, strtod_l always reads '.' as the decimal point,
  // whatever LC_NUMERIC the program set.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return strtod_l(text.c_str(), nullptr, c_locale);
}

// A valid JSON number as JSON.parse reads it; an integer that fits 64 bits stays exact, as the
// JSON library keeps it.
ordered_json number_value(const std::string& text) {
  // Only text without a fraction or exponent tries the exact integer paths, so "1e2" becomes the
  // double 100.
  if (text.find_first_of(".eE") == std::string::npos) {
    const char* first = text.data();
    const char* last = first + text.size();
    // A negative integer goes to int64 and a non-negative one to uint64. So 18446744073709551615
    // stays exact, while 18446744073709551616 makes from_chars report out of range and falls
    // through to a double.
    if (text.front() == '-') {
      std::int64_t value = 0;
      const auto [end, error] = std::from_chars(first, last, value);
      if (error == std::errc() && end == last) return value;
    } else {
      std::uint64_t value = 0;
      const auto [end, error] = std::from_chars(first, last, value);
      if (error == std::errc() && end == last) return value;
    }
  }
  return nearest_double(text);
}

struct Utf8Lead {
  int continuation_bytes = 0;  // 0: not a lead byte
  unsigned char lower = 0x80;  // the second byte's range, narrowed where the lead would allow
  unsigned char upper = 0xBF;  // an overlong form, a surrogate or more than U+10FFFF
};

Utf8Lead utf8_lead(unsigned char byte) {
  // C0, C1, the continuation bytes 80-BF and F5-FF all get the zero default, so none of them
  // starts a sequence.
  if (byte >= 0xC2 && byte <= 0xDF) return {1};
  if (byte >= 0xE0 && byte <= 0xEF) {
    // After E0 the next byte must be A0-BF (lower would be overlong); after ED it must be 80-9F
    // (higher would encode a surrogate).
    return {2, static_cast<unsigned char>(byte == 0xE0 ? 0xA0 : 0x80),
            static_cast<unsigned char>(byte == 0xED ? 0x9F : 0xBF)};
  }
  if (byte >= 0xF0 && byte <= 0xF4) {
    // After F0 the next byte must be 90-BF (lower would be overlong); after F4 it must be 80-8F
    // (higher would pass U+10FFFF).
    return {3, static_cast<unsigned char>(byte == 0xF0 ? 0x90 : 0x80),
            static_cast<unsigned char>(byte == 0xF4 ? 0x8F : 0xBF)};
  }
  return {};
}

}  // namespace

EnvelopeStream::EnvelopeStream(FileTextSink& sink, EnvelopeLimits limits)
    : sink_(sink), limits_(limits) {}

bool EnvelopeStream::fail(EnvelopeFault fault) {
  // Only the first fault is recorded. Returning false lets callers write `return fail(...)`.
  if (fault_ == EnvelopeFault::None) fault_ = fault;
  return false;
}

bool EnvelopeStream::keep(std::size_t cost) {
  // kept_ only grows: replacing an earlier data, files or repeated key gives nothing back, so the
  // limit bounds everything charged over the whole text.
  kept_ += cost;
  if (kept_ > limits_.kept_bytes) return fail(EnvelopeFault::TooLarge);
  return fault_ == EnvelopeFault::None;
}

bool EnvelopeStream::other_file_values() const {
  // file_names_ holds the files keys whose last value was a string, so a size difference means
  // some key holds another kind of value.
  const auto data = root_.is_object() ? root_.find("data") : root_.end();
  if (data == root_.end() || !data->is_object()) return false;
  const auto files = data->find("files");
  return files != data->end() && files->is_object() && files->size() != file_names_.size();
}

EnvelopeStream::Role EnvelopeStream::child_role() const {
  // The role a value started now would take: "data" directly in the root is Data, and "files"
  // directly in Data is Files. Every other position, including array elements, is Other.
  if (stack_.empty()) return Role::Root;
  const Frame& top = stack_.back();
  if (top.role == Role::Root && top.key == "data") return Role::Data;
  if (top.role == Role::Data && top.key == "files") return Role::Files;
  return Role::Other;
}

bool EnvelopeStream::put(ordered_json value, bool is_file) {
  if (!keep(kValueCost)) return false;
  if (stack_.empty()) {
    root_ = std::move(value);
    return true;
  }
  Frame& top = stack_.back();
  // Objects assign by key, so a repeated key overwrites its value in place, keeping the position
  // of the first; arrays append.
  if (top.value->is_object()) {
    if (top.role == Role::Files) {
      if (is_file) {
        file_names_.insert(top.key);
      } else {
        file_names_.erase(top.key);
      }
    }
    (*top.value)[top.key] = std::move(value);
  } else {
    top.value->push_back(std::move(value));
  }
  return true;
}

bool EnvelopeStream::after_value() {
  expect_ = stack_.empty() ? Expect::Done : Expect::CommaOrEnd;
  return true;
}

bool EnvelopeStream::start_value(char c) {
  const Role role = child_role();
  // A later "data" or "files" replaces the earlier one, files and all.
  if (role == Role::Data || role == Role::Files) {
    // Runs for the first data or files too, when the sink has nothing yet to drop.
    sink_.drop_all();
    file_names_.clear();
  }
  // Read before any frame is pushed: for a string directly in files, the top frame is the files
  // object and its key is the file's name.
  const bool in_files = !stack_.empty() && stack_.back().role == Role::Files;
  if (c == '{' || c == '[') {
    if (stack_.size() >= limits_.deepest) return fail(EnvelopeFault::TooDeep);
    if (!put(c == '{' ? ordered_json::object() : ordered_json::array())) return false;
    // put stored the container by value, so the frame's pointer is looked up again in the parent.
    // It stays valid because only the top frame's value is changed while this child is open.
    ordered_json* added = &root_;
    if (!stack_.empty()) {
      ordered_json& parent = *stack_.back().value;
      added = parent.is_object() ? &parent[stack_.back().key] : &parent.back();
    }
    // Arrays always get Other, so an array under "files" holds ordinary values, not files.
    stack_.push_back(Frame{added, c == '{' ? role : Role::Other, {}});
    expect_ = c == '{' ? Expect::KeyOrEnd : Expect::ValueOrEnd;
    return true;
  }
  text_.clear();
  if (c == '"') {
    token_ = Token::String;
    string_is_key_ = false;
    string_is_file_ = in_files;
    // The sink is opened before the first byte; the string's bytes then flow through emit into
    // out_ instead of text_.
    if (in_files) sink_.begin(stack_.back().key);
    return true;
  }
  if (c == '-' || is_digit(c)) {
    token_ = Token::Number;
  } else if (c == 't' || c == 'f' || c == 'n') {
    token_ = Token::Literal;
  } else {
    return false;
  }
  text_.push_back(c);
  // The first byte of a number or literal is charged here; read charges each later one.
  return keep(1);
}

bool EnvelopeStream::close(char c) {
  // A ']' against an object or a '}' against an array fails as NotJson.
  const bool object = stack_.back().value->is_object();
  if ((c == '}') != object) return false;
  stack_.pop_back();
  return after_value();
}

void EnvelopeStream::emit(std::string_view bytes) {
  if (!string_is_file_) {
    // Ordinary strings are charged at their re-escaped JSON size, so the limit also bounds writing
    // the envelope out. Once keep fails, the bytes are dropped and fault_ stops the read.
    if (keep(written_size(bytes))) text_.append(bytes);
    return;
  }
  out_.append(bytes);
  // File text is batched to at least 1 MiB before each sink write; end_string sends the remainder.
  if (out_.size() >= kWriteSize) {
    sink_.write(out_);
    out_.clear();
  }
}

void EnvelopeStream::emit_code_point(unsigned code) {
  char bytes[4];
  std::size_t size = 0;
  // For example, U+00E9 gives 0xC0 | (0xE9 >> 6) = C3 and 0x80 | (0xE9 & 0x3F) = A9.
  if (code < 0x80) {
    bytes[size++] = static_cast<char>(code);
  } else if (code < 0x800) {
    bytes[size++] = static_cast<char>(0xC0 | (code >> 6));
    bytes[size++] = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    bytes[size++] = static_cast<char>(0xE0 | (code >> 12));
    bytes[size++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes[size++] = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    bytes[size++] = static_cast<char>(0xF0 | (code >> 18));
    bytes[size++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    bytes[size++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes[size++] = static_cast<char>(0x80 | (code & 0x3F));
  }
  emit(std::string_view(bytes, size));
}

// A lone surrogate becomes U+FFFD, as it does when the page's text is encoded as UTF-8.
void EnvelopeStream::flush_surrogate() {
  if (high_surrogate_ == 0) return;
  high_surrogate_ = 0;
  emit_code_point(kReplacement);
}

void EnvelopeStream::unicode_escape(unsigned code) {
  // A low surrogate completing a pending high one joins it: D83D then DE00 gives 0x10000 + (0x3D
  // << 10) + 0x200 = 0x1F600.
  if (high_surrogate_ != 0 && code >= 0xDC00 && code <= 0xDFFF) {
    const unsigned high = high_surrogate_;
    high_surrogate_ = 0;
    emit_code_point(0x10000 + ((high - 0xD800) << 10) + (code - 0xDC00));
    return;
  }
  // Any other code first settles a pending high surrogate as U+FFFD. A new high surrogate then
  // waits for its partner, and a lone low one becomes U+FFFD at once.
  flush_surrogate();
  if (code >= 0xD800 && code <= 0xDBFF) {
    high_surrogate_ = code;
  } else {
    emit_code_point(code >= 0xDC00 && code <= 0xDFFF ? kReplacement : code);
  }
}

// A UTF-8 sequence cut short by what follows it reads as one U+FFFD.
void EnvelopeStream::end_bad_sequence() {
  if (utf8_needed_ == 0) return;
  utf8_needed_ = 0;
  utf8_lower_ = 0x80;
  utf8_upper_ = 0xBF;
  utf8_carried_.clear();
  emit_code_point(kReplacement);
}

// Hands on the raw bytes [from, to) of a string as the page's UTF-8 decoding reads them: each
// maximal subpart of a bad sequence as one U+FFFD. A sequence that the piece cuts is carried
// into the next.
std::size_t EnvelopeStream::decode_run(std::string_view piece, std::size_t from, std::size_t to) {
  std::size_t span = from;      // the first byte not yet handed on
  std::size_t sequence = from;  // where the sequence being read began in this piece
  std::size_t at = from;
  while (at < to && fault_ == EnvelopeFault::None) {
    const auto byte = static_cast<unsigned char>(piece[at]);
    if (utf8_needed_ > 0) {
      // A continuation byte resets the range to 80-BF, since only a sequence's second byte has a
      // narrowed range.
      if (byte >= utf8_lower_ && byte <= utf8_upper_) {
        utf8_lower_ = 0x80;
        utf8_upper_ = 0xBF;
        ++at;
        // A sequence begun in an earlier piece: its first bytes go before this piece's.
        if (--utf8_needed_ == 0 && !utf8_carried_.empty()) {
          emit(utf8_carried_);
          utf8_carried_.clear();
        }
        continue;
      }
      // The byte is read again after the U+FFFD of what came before it.
      emit(piece.substr(span, sequence - span));
      // The bytes before the broken sequence go out first and its own bytes are dropped, so E2 82
      // 41 reads as U+FFFD then "A".
      end_bad_sequence();
      span = at;
      continue;
    }
    if (byte < 0x80) {
      ++at;
      continue;
    }
    const Utf8Lead lead = utf8_lead(byte);
    // A byte that can never start a sequence is one U+FFFD on its own, so 80 41 reads as U+FFFD
    // then "A".
    if (lead.continuation_bytes == 0) {
      emit(piece.substr(span, at - span));
      emit_code_point(kReplacement);
      span = ++at;
      continue;
    }
    utf8_needed_ = lead.continuation_bytes;
    utf8_lower_ = lead.lower;
    utf8_upper_ = lead.upper;
    // The lead byte is not emitted yet: a complete sequence goes out later as part of the span
    // that includes it.
    sequence = at++;
  }
  if (fault_ != EnvelopeFault::None) return to;
  // If the string's quote or a backslash comes next in this piece, read_string's end_bad_sequence
  // turns the carried bytes into one U+FFFD.
  if (utf8_needed_ > 0) {
    emit(piece.substr(span, sequence - span));
    utf8_carried_.append(piece.substr(sequence, to - sequence));
  } else {
    emit(piece.substr(span, to - span));
  }
  return to;
}

std::size_t EnvelopeStream::read_string(std::string_view piece, std::size_t at) {
  std::size_t i = at;
  while (i < piece.size() && fault_ == EnvelopeFault::None) {
    const char c = piece[i];
    if (hex_left_ > 0) {
      const int digit = hex_value(c);
      // The comma operator records the fault and still returns a position; callers then check
      // fault_.
      if (digit < 0) return fail(), i;
      hex_ = hex_ * 16 + static_cast<unsigned>(digit);
      ++i;
      if (--hex_left_ == 0) unicode_escape(hex_);
      continue;
    }
    if (escape_) {
      escape_ = false;
      ++i;
      char plain;
      switch (c) {
        case '"':
        case '\\':
        case '/':
          plain = c;
          break;
        case 'b':
          plain = '\b';
          break;
        case 'f':
          plain = '\f';
          break;
        case 'n':
          plain = '\n';
          break;
        case 'r':
          plain = '\r';
          break;
        case 't':
          plain = '\t';
          break;
        case 'u':
          hex_left_ = 4;
          hex_ = 0;
          continue;
        default:
          return fail(), i;
      }
      flush_surrogate();
      emit(std::string_view(&plain, 1));
      continue;
    }
    std::size_t run = i;
    while (run < piece.size() && piece[run] != '"' && piece[run] != '\\' &&
           static_cast<unsigned char>(piece[run]) >= 0x20) {
      ++run;
    }
    if (run > i) {
      flush_surrogate();
      i = decode_run(piece, i, run);
      continue;
    }
    // A quote, backslash or control byte cuts any open UTF-8 sequence into one U+FFFD before it is
    // handled.
    end_bad_sequence();
    if (c == '\\') {
      escape_ = true;
      ++i;
    } else if (c == '"') {
      flush_surrogate();
      end_string();
      return i + 1;
    } else {
      return fail(), i;
    }
  }
  return i;
}

void EnvelopeStream::end_string() {
  token_ = Token::None;
  if (string_is_key_) {
    stack_.back().key = std::move(text_);
    text_.clear();
    expect_ = Expect::Colon;
    // The key's text was already charged through emit; this adds only the cost of holding it as a
    // string.
    keep(kKeyCost);
    return;
  }
  if (string_is_file_) {
    if (!out_.empty()) sink_.write(out_);
    out_.clear();
    sink_.end();
    string_is_file_ = false;
    // The files entry becomes null, marked as a file so that file_names_ keeps its name.
    put(nullptr, true);
  } else {
    put(std::move(text_));
    text_.clear();
  }
  after_value();
}

bool EnvelopeStream::end_scalar() {
  const Token token = token_;
  token_ = Token::None;
  // Called only once a non-number byte follows, or from finish, so "1" and "2" fed as separate
  // pieces read as 12.
  if (token == Token::Number) {
    if (!valid_number(text_)) return false;
    if (!put(number_value(text_))) return false;
  } else if (text_ == "true" || text_ == "false") {
    if (!put(text_ == "true")) return false;
  } else if (text_ == "null") {
    if (!put(nullptr)) return false;
  } else {
    return false;
  }
  return after_value();
}

bool EnvelopeStream::feed(std::string_view piece) {
  try {
    return read(piece);
  } catch (const std::exception&) {  // out of memory
    return fail(EnvelopeFault::TooLarge);
  }
}

bool EnvelopeStream::read(std::string_view piece) {
  if (fault_ != EnvelopeFault::None) return false;
  std::size_t i = 0;
  // The page's text decoding drops a leading byte order mark.
  while (!started_ && i < piece.size()) {
    if (bom_.size() == kByteOrderMark.size()) {
      started_ = true;
    } else if (piece[i] == kByteOrderMark[bom_.size()]) {
      bom_.push_back(piece[i++]);
    } else if (!bom_.empty()) {
      return fail();
    } else {
      started_ = true;
    }
  }
  while (i < piece.size()) {
    if (token_ == Token::String) {
      i = read_string(piece, i);
      if (fault_ != EnvelopeFault::None) return false;
      continue;
    }
    const char c = piece[i];
    if (token_ != Token::None) {
      // A number continues while number_char allows, and a literal while lowercase letters come;
      // the first other byte ends it.
      const bool more = token_ == Token::Number ? number_char(c) : (c >= 'a' && c <= 'z');
      if (more) {
        if (token_ == Token::Literal && text_.size() == kLongestLiteral) return fail();
        if (!keep(1)) return false;
        text_.push_back(c);
        ++i;
        continue;
      }
      // The ending byte is not consumed yet and is read next as structure: in "1]" the ']' then
      // closes the array.
      if (!end_scalar()) return fail();
    }
    ++i;
    if (is_space(c)) continue;
    bool fine = false;
    switch (expect_) {
      case Expect::Value:
        fine = start_value(c);
        break;
      case Expect::ValueOrEnd:
        fine = c == ']' ? close(c) : start_value(c);
        break;
      case Expect::KeyOrEnd:
      case Expect::Key:
        // Only KeyOrEnd, right after '{', accepts '}', so a trailing comma as in {"a":1,} fails.
        if (c == '}' && expect_ == Expect::KeyOrEnd) {
          fine = close(c);
        } else if (c == '"') {
          token_ = Token::String;
          string_is_key_ = true;
          string_is_file_ = false;
          text_.clear();
          fine = true;
        }
        break;
      case Expect::Colon:
        fine = c == ':';
        if (fine) expect_ = Expect::Value;
        break;
      case Expect::CommaOrEnd:
        if (c == ',') {
          // A comma leads to Key in an object and Value in an array. Unlike ValueOrEnd, Value
          // refuses ']', so [1,] fails.
          expect_ = stack_.back().value->is_object() ? Expect::Key : Expect::Value;
          fine = true;
        } else {
          fine = (c == '}' || c == ']') && close(c);
        }
        break;
      case Expect::Done:
        break;
    }
    if (!fine) return fail();
  }
  return true;
}

bool EnvelopeStream::finish() {
  try {
    if (fault_ != EnvelopeFault::None) return false;
    // started_ stays false when nothing past a byte order mark arrived, as with empty text.
    if (!started_) return fail();
    // A number or literal at the very end has no following byte to end it, so it is closed here;
    // "42" read alone is accepted.
    if ((token_ == Token::Number || token_ == Token::Literal) && !end_scalar()) return fail();
    // An open string, escape or container leaves token_ set or expect_ short of Done.
    if (token_ != Token::None || expect_ != Expect::Done) return fail();
    return true;
  } catch (const std::exception&) {  // out of memory
    return fail(EnvelopeFault::TooLarge);
  }
}

}  // namespace corvane_desktop::json_read
