// The envelope stream on arbitrary bytes, read whole, one byte at a time and in random pieces:
// the three readings must agree, and where the JSON library reads the whole text as JSON.parse
// would (valid UTF-8, no lone surrogate, every number within a double's range) the stream must
// read the same envelope and the same files (the library ends its input at a NUL byte, so a text
// with one is only refused). Every text the stream hands on is UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "envelope_reading.hpp"
#include "utf8_check.hpp"

namespace {

using namespace corvane_fuzz;
using nlohmann::ordered_json;

[[noreturn]] void finding(const char* what, std::string_view text) {
  std::fprintf(stderr, "envelope stream: %s; text:", what);
  for (const char c : text) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

void require_same(const Reading& whole, const Reading& other, const char* how,
                  std::string_view text) {
  if (!whole.agrees_with(other)) finding(how, text);
}

// What the page would read: the library's value with the files' texts taken out.
struct Expected {
  ordered_json envelope;
  std::map<std::string, std::string> files;
  bool other_file_values = false;
};

Expected expected_from(ordered_json value) {
  Expected expected;
  if (value.is_object()) {
    auto data = value.find("data");
    if (data != value.end() && data->is_object()) {
      auto files = data->find("files");
      if (files != data->end() && files->is_object()) {
        for (auto& [name, file] : files->items()) {
          if (file.is_string()) {
            expected.files[name] = file.get<std::string>();
            file = nullptr;
          } else {
            expected.other_file_values = true;
          }
        }
      }
    }
  }
  expected.envelope = std::move(value);
  return expected;
}

// Texts the library refuses where JSON.parse reads them: bad UTF-8, a lone escaped surrogate,
// a number past a double's range. Any other refusal of a text the stream read is a finding.
bool library_refuses_what_the_page_reads(const ordered_json::exception& error) {
  const std::string what = error.what();
  return error.id == 406 || what.find("ill-formed UTF-8") != std::string::npos ||
         what.find("surrogate") != std::string::npos;
}

void compare_with_library(const Reading& reading, std::string_view text) {
  if (reading.fault == EnvelopeFault::TooDeep || reading.fault == EnvelopeFault::TooLarge) return;
  // The library ends its input at a NUL byte; JSON.parse reads none anywhere.
  if (text.find('\0') != std::string_view::npos) {
    if (reading.whole) finding("the stream reads a NUL byte", text);
    return;
  }
  try {
    const Expected expected = expected_from(ordered_json::parse(text));
    if (!reading.whole) finding("the library reads the text, the stream does not", text);
    if (reading.envelope != expected.envelope) finding("another envelope than the library's", text);
    if (reading.other_file_values != expected.other_file_values) {
      finding("another verdict on values that are no file", text);
    }
    if (!expected.other_file_values && reading.files != expected.files) {
      finding("other files than the library's", text);
    }
  } catch (const ordered_json::exception& error) {
    if (reading.whole && !library_refuses_what_the_page_reads(error)) {
      std::fprintf(stderr, "library: %s\n", error.what());
      finding("the stream reads a text that is no JSON", text);
    }
  }
}

void require_utf8_texts(const Reading& reading, std::string_view text) {
  try {
    (void)reading.envelope.dump();  // throws on a string that is not UTF-8
  } catch (const ordered_json::exception&) {
    finding("an envelope string is not UTF-8", text);
  }
  for (const auto& [name, file] : reading.files) {
    if (!is_utf8(name) || !is_utf8(file)) finding("a file's name or text is not UTF-8", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::minstd_rand random(static_cast<std::uint_fast32_t>(std::hash<std::string_view>{}(text)));
  const auto random_size = [&] { return 1 + random() % 48; };
  const auto one_byte = [] { return std::size_t{1}; };

  const Reading whole = read_whole(text);
  require_same(whole, read_in_pieces(text, one_byte), "one byte at a time", text);
  require_same(whole, read_in_pieces(text, random_size), "random pieces", text);
  if (whole.whole) require_utf8_texts(whole, text);
  compare_with_library(whole, text);

  // Bounds small enough for short inputs to meet them are met alike in any pieces.
  const EnvelopeLimits small{6, 600};
  const Reading bounded = read_whole(text, small);
  require_same(bounded, read_in_pieces(text, one_byte, small), "bounded, one byte at a time", text);
  require_same(bounded, read_in_pieces(text, random_size, small), "bounded, random pieces", text);
  if (bounded.whole && !whole.agrees_with(bounded)) finding("the bounds change a reading", text);
  return 0;
}
