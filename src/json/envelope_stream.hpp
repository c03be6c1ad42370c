#pragma once
// Reads a Bridge envelope as its text arrives. The text of every string in `data.files` goes to
// a sink in pieces, decoded; the rest of the envelope is kept as a value, each such file's entry
// as null. Reads the text as a page reads it with its UTF-8 decoding and JSON.parse: a leading
// byte order mark is dropped, each bad byte sequence (its maximal subpart) reads as U+FFFD, a
// number as the nearest double (an integer that fits 64 bits as itself, beyond the range
// ±Infinity), and the last of two equal keys wins, keeping the place of the first. Never throws.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane_desktop::json_read {

class FileTextSink {
 public:
  virtual ~FileTextSink() = default;
  // A file of the answer starts; an earlier file of the same name is replaced.
  virtual void begin(const std::string& name) = 0;
  virtual void write(std::string_view bytes) = 0;
  virtual void end() = 0;
  // The files read so far are replaced by a later "data" or "files".
  virtual void drop_all() = 0;
};

struct EnvelopeLimits {
  // The deepest nesting of containers, the outermost counting as level 1: copying, comparing
  // and writing a value recurse, so nothing deeper is built.
  std::size_t deepest = 256;
  // What the envelope outside the files' texts may take, held as a value or written out again
  // as JSON text (a bound on both).
  std::size_t kept_bytes = 16 * 1024 * 1024;
};

enum class EnvelopeFault {
  None,
  NotJson,   // the text read so far cannot be JSON
  TooDeep,   // a container passed `deepest`
  TooLarge,  // the envelope outside the files passed `kept_bytes`
};

class EnvelopeStream {
 public:
  explicit EnvelopeStream(FileTextSink& sink, EnvelopeLimits limits = {});

  // False once the text read so far cannot be read whole (`fault` says why).
  bool feed(std::string_view piece);
  // True when the whole text was one JSON value.
  bool finish();
  EnvelopeFault fault() const { return fault_; }

  const nlohmann::ordered_json& envelope() const { return root_; }
  nlohmann::ordered_json take_envelope() { return std::move(root_); }
  // A value of the final `data.files` is not a string (so it has no file of its own).
  bool other_file_values() const;

 private:
  enum class Expect { Value, ValueOrEnd, KeyOrEnd, Key, Colon, CommaOrEnd, Done };
  enum class Role { Other, Root, Data, Files };
  enum class Token { None, String, Number, Literal };
  struct Frame {
    nlohmann::ordered_json* value;
    Role role;
    std::string key;
  };

  bool read(std::string_view piece);
  bool fail(EnvelopeFault fault = EnvelopeFault::NotJson);
  bool keep(std::size_t cost);
  bool start_value(char c);
  bool put(nlohmann::ordered_json value, bool is_file = false);
  bool close(char c);
  bool after_value();
  std::size_t read_string(std::string_view piece, std::size_t at);
  std::size_t decode_run(std::string_view piece, std::size_t from, std::size_t to);
  void end_bad_sequence();
  void end_string();
  void flush_surrogate();
  void unicode_escape(unsigned code);
  bool end_scalar();
  void emit(std::string_view bytes);
  void emit_code_point(unsigned code);
  Role child_role() const;

  FileTextSink& sink_;
  EnvelopeLimits limits_;
  nlohmann::ordered_json root_;
  std::vector<Frame> stack_;
  Expect expect_ = Expect::Value;
  Token token_ = Token::None;
  bool string_is_key_ = false;
  bool string_is_file_ = false;
  bool escape_ = false;
  int hex_left_ = 0;
  unsigned hex_ = 0;
  unsigned high_surrogate_ = 0;
  // A UTF-8 sequence begun but not ended: the continuation bytes still wanted, the range of the
  // next one, and the bytes of it that came in an earlier piece.
  int utf8_needed_ = 0;
  unsigned char utf8_lower_ = 0x80;
  unsigned char utf8_upper_ = 0xBF;
  std::string utf8_carried_;
  std::string text_;  // a key, a short string, a number or a literal being read
  std::string out_;   // file bytes not yet handed to the sink
  std::size_t kept_ = 0;
  EnvelopeFault fault_ = EnvelopeFault::None;
  bool started_ = false;
  std::string bom_;
  // The names in the current `data.files` whose value is a file.
  std::set<std::string> file_names_;
};

}  // namespace corvane_desktop::json_read
