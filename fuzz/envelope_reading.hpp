#pragma once
// One reading of a text by the envelope stream, in pieces of chosen sizes, with what a sink
// that keeps the files in memory saw: for the harness and the stream's tests.
#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "json/envelope_stream.hpp"

namespace corvane_fuzz {

using corvane_desktop::json_read::EnvelopeFault;
using corvane_desktop::json_read::EnvelopeLimits;
using corvane_desktop::json_read::EnvelopeStream;
using corvane_desktop::json_read::FileTextSink;

// Keeps each file's text by name, as the folder sink keeps one temporary file per name.
class FilesInMemory final : public FileTextSink {
 public:
  void begin(const std::string& name) override {
    files[name].clear();
    current_ = name;
  }
  void write(std::string_view bytes) override { files[current_].append(bytes); }
  void end() override {}
  void drop_all() override { files.clear(); }

  std::map<std::string, std::string> files;

 private:
  std::string current_;
};

struct Reading {
  bool whole = false;  // the text was one JSON value
  EnvelopeFault fault = EnvelopeFault::None;
  nlohmann::ordered_json envelope;
  std::map<std::string, std::string> files;
  bool other_file_values = false;

  // Two readings of the same text agree on what they read; what a failed reading held when it
  // stopped is not compared.
  bool agrees_with(const Reading& other) const {
    if (whole != other.whole || fault != other.fault) return false;
    return !whole || (envelope == other.envelope && files == other.files &&
                      other_file_values == other.other_file_values);
  }
};

// Reads `text` in pieces of the sizes `next_size()` gives (each at least 1).
template <class NextSize>
Reading read_in_pieces(std::string_view text, NextSize next_size, EnvelopeLimits limits = {}) {
  FilesInMemory sink;
  EnvelopeStream stream(sink, limits);
  bool fine = true;
  for (std::size_t at = 0; at < text.size() && fine;) {
    const std::size_t size = next_size();
    fine = stream.feed(text.substr(at, size));
    at += size;
  }
  Reading reading;
  reading.whole = fine && stream.finish();
  reading.fault = stream.fault();
  reading.other_file_values = stream.other_file_values();
  reading.envelope = stream.take_envelope();
  reading.files = std::move(sink.files);
  return reading;
}

inline Reading read_whole(std::string_view text, EnvelopeLimits limits = {}) {
  return read_in_pieces(
      text, [&] { return text.size(); }, limits);
}

}  // namespace corvane_fuzz
