#pragma once
// Reads a Bridge envelope as its text arrives. The text of every string in `data.files` goes to
// a sink in pieces, decoded; the rest of the envelope is kept as a value, each such file's entry
// as null. Reads JSON as a page's JSON.parse would: the last of two equal keys wins, keeping
// the place of the first.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace corvane_desktop::commands {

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

class EnvelopeStream {
 public:
  explicit EnvelopeStream(FileTextSink& sink);

  // False once the text read so far cannot be JSON.
  bool feed(std::string_view piece);
  // True when the whole text was one JSON value.
  bool finish();

  const nlohmann::ordered_json& envelope() const { return root_; }
  // A value in `data.files` was not a string (so it has no file of its own).
  bool other_file_values() const { return other_file_values_; }

 private:
  enum class Expect { Value, ValueOrEnd, KeyOrEnd, Key, Colon, CommaOrEnd, Done };
  enum class Role { Other, Root, Data, Files };
  enum class Token { None, String, Number, Literal };
  struct Frame {
    nlohmann::ordered_json* value;
    Role role;
    std::string key;
  };

  bool fail();
  bool start_value(char c);
  bool put(nlohmann::ordered_json value);
  bool close(char c);
  bool after_value();
  std::size_t read_string(std::string_view piece, std::size_t at);
  void end_string();
  void flush_surrogate();
  void unicode_escape(unsigned code);
  bool end_scalar();
  void emit(std::string_view bytes);
  void emit_code_point(unsigned code);
  Role child_role() const;

  FileTextSink& sink_;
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
  std::string text_;  // a key, a short string, a number or a literal being read
  std::string out_;   // file bytes not yet handed to the sink
  bool failed_ = false;
  bool started_ = false;
  std::string bom_;
  bool other_file_values_ = false;
};

}  // namespace corvane_desktop::commands
