// The envelope stream: a Bridge answer read as the page reads it, in any pieces, with the files'
// texts handed to a sink, and the answers it refuses to read to their end.
#include "json/envelope_stream.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "fuzz/envelope_reading.hpp"

namespace corvane_desktop::json_read {
namespace {

using corvane_fuzz::read_in_pieces;
using corvane_fuzz::Reading;
using nlohmann::ordered_json;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The text read whole and in pieces of 1, 3 and 7 bytes; every reading must agree.
Reading read_every_way(const std::string& text, EnvelopeLimits limits = {}) {
  const Reading whole = read_in_pieces(
      text, [&] { return text.size(); }, limits);
  for (const std::size_t piece : {1, 3, 7}) {
    SCOPED_TRACE(piece);
    const Reading pieces = read_in_pieces(
        text, [&] { return piece; }, limits);
    EXPECT_TRUE(whole.agrees_with(pieces)) << pieces.envelope.dump();
  }
  return whole;
}

std::string files_envelope(const std::string& files) {
  return R"({"success":true,"data":{"files":)" + files + "}}";
}

TEST(EnvelopeStream, ReadsTheSameTextInAnyPiecesAsThePageWould) {
  struct Case {
    std::string text;
    bool json;
    std::map<std::string, std::string> files;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF {\"data\":{\"files\":{\"a\":\"\\u0041\\n\\\"q\\\"\"}}, "
       "\"n\":[-1.5e3,true,null]}",
       true,
       {{"a", "A\n\"q\""}}},
      // A later "data" replaces the files of the first.
      {R"({"data":{"files":{"a":"1"}},"data":{"files":{"b":"2"}}})", true, {{"b", "2"}}},
      {R"({"files":{"a":"not under data"}})", true, {}},
      {R"({"data":{"files":{"a":"x"}})", false, {}},
      {R"({"a":01})", false, {}},
      {"{\"a\":\"raw\ttab\"}", false, {}},
      {R"({"a":tru})", false, {}},
      {R"({"a":falsefalse})", false, {}},
      {"\xEF\xBB{}", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Reading reading = read_every_way(c.text);
    EXPECT_EQ(reading.whole, c.json);
    EXPECT_EQ(reading.fault, c.json ? EnvelopeFault::None : EnvelopeFault::NotJson);
    if (c.json) {
      EXPECT_EQ(reading.files, c.files);
    }
  }
}

TEST(EnvelopeStream, ReadsNumbersAsJsonParseDoesPastTheRangeOfADouble) {
  struct Case {
    std::string number;
    double value;
  };
  const Case cases[] = {
      {"1e999", kInfinity},
      {"-1e400", -kInfinity},
      {"1E+309", kInfinity},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"0.1", 0.1},
      {"-2.5e3", -2500},
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    for (const std::string& text : {c.number, R"({"error":{"n":[)" + c.number + "]}}"}) {
      const Reading reading = read_every_way(text);
      ASSERT_TRUE(reading.whole);
      const ordered_json& number =
          reading.envelope.is_number() ? reading.envelope : reading.envelope["error"]["n"][0];
      ASSERT_TRUE(number.is_number_float());
      EXPECT_EQ(number.get<double>(), c.value);
      EXPECT_EQ(std::signbit(number.get<double>()), std::signbit(c.value));
    }
  }
  // Integers that fit 64 bits stay exact, as the JSON library keeps them.
  const Reading integers = read_every_way("[-9223372036854775808,18446744073709551615,0]");
  EXPECT_EQ(integers.envelope.dump(), "[-9223372036854775808,18446744073709551615,0]");

  // The files of an answer with such a number are read.
  const Reading saved =
      read_every_way(R"({"success":true,"data":{"files":{"a.csv":"A"},"total":1e999}})");
  ASSERT_TRUE(saved.whole);
  EXPECT_EQ(saved.files, (std::map<std::string, std::string>{{"a.csv", "A"}}));
}

TEST(EnvelopeStream, WritesBadUtf8AsTheReplacementOfEachMaximalSubpart) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string raw;  // inside a JSON string
    std::string read;
  };
  const Case cases[] = {
      {"a\xFF\xFE"
       "b\xC3",
       "a" + fffd + fffd + "b" + fffd},
      {"\xE2\x82\xAC \xF0\x9F\x98\x80 \xC3\xA9", "\xE2\x82\xAC \xF0\x9F\x98\x80 \xC3\xA9"},
      // A truncated sequence is one subpart, whatever follows it.
      {"\xE2\x82", fffd},
      {"\xE2\x82z", fffd + "z"},
      {"\xF0\x9F\x98", fffd},
      {"\xE2\x82\\n", fffd + "\n"},
      {"\xC3\\u00e9", fffd + "\xC3\xA9"},
      // Overlong forms, surrogates and code points past U+10FFFF: each byte on its own.
      {"\xC0\xAF", fffd + fffd},
      {"\xE0\x80\x80", fffd + fffd + fffd},
      {"\xED\xA0\x80", fffd + fffd + fffd},
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"\xF5\x80", fffd + fffd},
      {"\x80\xBF", fffd + fffd},
      {"\xE2\xE2\x82\xAC", fffd + "\xE2\x82\xAC"},
      // A lone escaped surrogate stays U+FFFD beside raw text.
      {"\\ud83d\xF0\x9F\x98\x80", fffd + "\xF0\x9F\x98\x80"},
      {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    const Reading file = read_every_way(files_envelope("{\"f\":\"" + c.raw + "\"}"));
    ASSERT_TRUE(file.whole);
    EXPECT_EQ(file.files, (std::map<std::string, std::string>{{"f", c.read}}));

    // The same in the rest of the envelope, its keys included.
    const Reading kept = read_every_way("{\"error\":{\"" + c.raw + "\":\"" + c.raw + "\"}}");
    ASSERT_TRUE(kept.whole);
    EXPECT_EQ(kept.envelope.dump(), ordered_json({{"error", {{c.read, c.read}}}}).dump());
  }
}

TEST(EnvelopeStream, TheLastOfTwoEqualKeysWinsAsInJsonParse) {
  struct Case {
    std::string text;
    std::map<std::string, std::string> files;
    bool other_file_values;
  };
  const Case cases[] = {
      {R"({"data":{"files":{"a":1},"files":{"b":"x"}}})", {{"b", "x"}}, false},
      {R"({"data":{"files":{"a.txt":1,"a.txt":"ok"}}})", {{"a.txt", "ok"}}, false},
      {R"({"data":{"files":{"a.txt":"old","b":"B","a.txt":"ok"}}})",
       {{"a.txt", "ok"}, {"b", "B"}},
       false},
      {R"({"data":{"files":{"a":"x"}},"data":{"files":{"a":5}}})", {}, true},
      {R"({"data":{"files":{"a.txt":"ok","a.txt":1}}})", {}, true},
      {R"({"data":{"files":{"a":null}}})", {}, true},
      {R"({"data":{"files":{"a":{"b":"c"}}}})", {}, true},
      {R"({"data":{"files":{"a":"x","a":[]}},"data":{"files":{"b":"y"}}})", {{"b", "y"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Reading reading = read_every_way(c.text);
    ASSERT_TRUE(reading.whole);
    EXPECT_EQ(reading.other_file_values, c.other_file_values);
    if (!c.other_file_values) {
      EXPECT_EQ(reading.files, c.files);
    }
  }
  // The first place, the last value.
  EXPECT_EQ(read_every_way(R"({"a":1,"b":2,"a":{"c":3}})").envelope.dump(),
            R"({"a":{"c":3},"b":2})");
}

std::string nested(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

TEST(EnvelopeStream, RefusesNestingPastItsBound) {
  const EnvelopeLimits four{4, EnvelopeLimits{}.kept_bytes};
  EXPECT_TRUE(read_every_way(nested(4), four).whole);
  EXPECT_TRUE(read_every_way(R"({"a":[{"b":[1]}]})", four).whole);
  const Reading five = read_every_way(R"({"a":[{"b":[[1]]}]})", four);
  EXPECT_FALSE(five.whole);
  EXPECT_EQ(five.fault, EnvelopeFault::TooDeep);

  // The default bound, and a million levels that must not take the reader down.
  EXPECT_TRUE(read_every_way(nested(EnvelopeLimits{}.deepest)).whole);
  for (const std::size_t levels : {EnvelopeLimits{}.deepest + 1, std::size_t{1'000'000}}) {
    const std::string text =
        R"({"success":false,"error":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
    const Reading reading = read_in_pieces(text, [] { return 65536; });
    EXPECT_EQ(reading.fault, EnvelopeFault::TooDeep) << levels;
  }
}

std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(EnvelopeStream, RefusesAnEnvelopeTooLargeBesidesItsFiles) {
  const EnvelopeLimits small{256, 1000};
  struct Case {
    std::string text;
    EnvelopeFault fault;
  };
  const Case cases[] = {
      // The files' texts are not held, so they take nothing of the bound.
      {files_envelope(R"({"a":")" + std::string(100'000, 'x') + "\"}"), EnvelopeFault::None},
      {R"({"error":{"message":")" + std::string(1000, 'x') + "\"}}", EnvelopeFault::TooLarge},
      // What a text takes written out again counts: a control character, six bytes.
      {R"({"error":")" + repeated("\\u0001", 100) + "\"}", EnvelopeFault::None},
      {R"({"error":")" + repeated("\\u0001", 200) + "\"}", EnvelopeFault::TooLarge},
      {"[" + std::string(2000, '1') + "]", EnvelopeFault::TooLarge},
      {"{\"" + std::string(2000, 'k') + "\":1}", EnvelopeFault::TooLarge},
      {"[" + repeated("[],", 100) + "0]", EnvelopeFault::TooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const Reading reading = read_every_way(c.text, small);
    EXPECT_EQ(reading.fault, c.fault);
    EXPECT_EQ(reading.whole, c.fault == EnvelopeFault::None);
  }
}

}  // namespace
}  // namespace corvane_desktop::json_read
