/*
 * A push parser for JSON that arrives in pieces: feed is called once per piece, and finish once at
 * the end. The state lives in expect_, token_ and a stack of frames, each pointing at an open
 * container inside root_, so the value is built in place. Strings in the files object under the
 * root's data object are decoded and handed to the sink in batches instead of being kept. Every
 * other value goes into root_, which envelope() exposes.
 */
#include "commands/envelope_stream.hpp"

#include <utility>

namespace corvane_desktop::commands {
namespace {

using nlohmann::ordered_json;

// File bytes gathered before they go to the sink.
constexpr std::size_t kWriteSize = 1024 * 1024;
// A leading byte order mark is skipped, as the header says.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr unsigned kReplacement = 0xFFFD;

// These are the four characters JSON allows as whitespace between tokens.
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
  // Example: "01" fails because after the lone 0 there is text left over, while "1.", "-" and "1e"
  // each fail because their digits are missing.
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i > from;
  };
  if (i < text.size() && text[i] == '-') ++i;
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
  return i == text.size();
}

// Deliberately loose: a run like "1-2" is gathered whole, and valid_number rejects it later.
bool number_char(char c) {
  return is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

}  // namespace

EnvelopeStream::EnvelopeStream(FileTextSink& sink) : sink_(sink) {}

// Sets failed_, so every later feed returns false at once. Returning false lets callers write
// "return fail()".
bool EnvelopeStream::fail() {
  failed_ = true;
  return false;
}

// Only the root's "data" member and that object's "files" member get a role. A "files" key
// anywhere else is Other.
EnvelopeStream::Role EnvelopeStream::child_role() const {
  if (stack_.empty()) return Role::Root;
  const Frame& top = stack_.back();
  if (top.role == Role::Root && top.key == "data") return Role::Data;
  if (top.role == Role::Data && top.key == "files") return Role::Files;
  return Role::Other;
}

bool EnvelopeStream::put(ordered_json value) {
  if (stack_.empty()) {
    root_ = std::move(value);
    return true;
  }
  Frame& top = stack_.back();
  // Assigning through operator[] over an existing key replaces its value but keeps its place,
  // which is how duplicate keys are resolved.
  if (top.value->is_object()) {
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
  if (role == Role::Data || role == Role::Files) sink_.drop_all();
  const bool in_files = !stack_.empty() && stack_.back().role == Role::Files;
  if (in_files && c != '"') other_file_values_ = true;
  if (c == '{' || c == '[') {
    put(c == '{' ? ordered_json::object() : ordered_json::array());
    // Only the top container ever grows. Pointers held by the frames below it point at ancestors
    // and stay valid.
    ordered_json* added = &root_;
    if (!stack_.empty()) {
      ordered_json& parent = *stack_.back().value;
      added = parent.is_object() ? &parent[stack_.back().key] : &parent.back();
    }
    // Roles pass only into objects; an array at the data or files position gets Other, so its
    // strings are kept as ordinary values.
    stack_.push_back(Frame{added, c == '{' ? role : Role::Other, {}});
    expect_ = c == '{' ? Expect::KeyOrEnd : Expect::ValueOrEnd;
    return true;
  }
  text_.clear();
  if (c == '"') {
    token_ = Token::String;
    string_is_key_ = false;
    string_is_file_ = in_files;
    // Opens a sink file named after the member's key; the string's bytes then go to the sink, not
    // into text_.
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
  return true;
}

bool EnvelopeStream::close(char c) {
  const bool object = stack_.back().value->is_object();
  // Fails when the bracket does not match the container, for example ']' closing an object.
  if ((c == '}') != object) return false;
  stack_.pop_back();
  return after_value();
}

void EnvelopeStream::emit(std::string_view bytes) {
  // Keys and ordinary strings collect in text_. File bytes are buffered in out_ and handed to the
  // sink once 1 MiB or more has built up.
  if (!string_is_file_) {
    text_.append(bytes);
    return;
  }
  out_.append(bytes);
  if (out_.size() >= kWriteSize) {
    sink_.write(out_);
    out_.clear();
  }
}

void EnvelopeStream::emit_code_point(unsigned code) {
  char bytes[4];
  std::size_t size = 0;
  // Encodes the code point as UTF-8; 0xE9 becomes the two bytes C3 A9.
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
  // A high surrogate followed by a low one combine: D83D and DE00 give 0x10000 + (0x3D << 10) +
  // 0x200 = 0x1F600.
  if (high_surrogate_ != 0 && code >= 0xDC00 && code <= 0xDFFF) {
    const unsigned high = high_surrogate_;
    high_surrogate_ = 0;
    emit_code_point(0x10000 + ((high - 0xD800) << 10) + (code - 0xDC00));
    return;
  }
  flush_surrogate();
  // A high surrogate waits for the next escape. A low surrogate with no high one before it becomes
  // U+FFFD.
  if (code >= 0xD800 && code <= 0xDBFF) {
    high_surrogate_ = code;
  } else {
    emit_code_point(code >= 0xDC00 && code <= 0xDFFF ? kReplacement : code);
  }
}

std::size_t EnvelopeStream::read_string(std::string_view piece, std::size_t at) {
  // Can stop at the end of a piece partway through a string. escape_, hex_left_, hex_ and
  // high_surrogate_ carry over, so an escape may be split between two pieces.
  std::size_t i = at;
  while (i < piece.size()) {
    const char c = piece[i];
    if (hex_left_ > 0) {
      const int digit = hex_value(c);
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
    // Passes the longest run of plain bytes on in a single emit. A raw byte below 0x20 matches no
    // branch and fails.
    while (run < piece.size() && piece[run] != '"' && piece[run] != '\\' &&
           static_cast<unsigned char>(piece[run]) >= 0x20) {
      ++run;
    }
    if (run > i) {
      flush_surrogate();
      emit(piece.substr(i, run - i));
      i = run;
    } else if (c == '\\') {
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
    // The key is kept on the frame until its value arrives, and then the parser expects a colon.
    stack_.back().key = std::move(text_);
    text_.clear();
    expect_ = Expect::Colon;
    return;
  }
  if (string_is_file_) {
    if (!out_.empty()) sink_.write(out_);
    out_.clear();
    sink_.end();
    string_is_file_ = false;
    // The file's place in the envelope holds null; its text went to the sink.
    put(nullptr);
  } else {
    put(std::move(text_));
    text_.clear();
  }
  after_value();
}

bool EnvelopeStream::end_scalar() {
  const Token token = token_;
  token_ = Token::None;
  if (token == Token::Number) {
    if (!valid_number(text_)) return false;
    // The grammar check comes first because parse throws on input it cannot read.
    put(ordered_json::parse(text_));
  } else if (text_ == "true" || text_ == "false") {
    put(text_ == "true");
  } else if (text_ == "null") {
    put(nullptr);
  } else {
    return false;
  }
  return after_value();
}

bool EnvelopeStream::feed(std::string_view piece) {
  if (failed_) return false;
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
      if (failed_) return false;
      continue;
    }
    const char c = piece[i];
    if (token_ != Token::None) {
      const bool more = token_ == Token::Number ? number_char(c) : (c >= 'a' && c <= 'z');
      if (more) {
        text_.push_back(c);
        ++i;
        continue;
      }
      // The byte that ends a number or literal is not used up here; it is then read below as
      // structure.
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
          expect_ = stack_.back().value->is_object() ? Expect::Key : Expect::Value;
          fine = true;
        } else {
          // A comma switches to a key inside an object and to a value inside an array; anything
          // other than a comma must close the current container.
          fine = (c == '}' || c == ']') && close(c);
        }
        break;
      // Once the root value is done, any byte other than whitespace fails.
      case Expect::Done:
        break;
    }
    if (!fine) return fail();
  }
  return true;
}

bool EnvelopeStream::finish() {
  // Empty input was never started and returns false. A number or literal at the very end has
  // nothing after it to end it, so it is ended here; the text "42" alone succeeds this way.
  if (failed_ || !started_) return false;
  if ((token_ == Token::Number || token_ == Token::Literal) && !end_scalar()) return fail();
  return token_ == Token::None && expect_ == Expect::Done;
}

}  // namespace corvane_desktop::commands
