#include "commands/bridge_export.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "commands/download_names.hpp"
#include "commands/export_runs.hpp"
#include "errors/result.hpp"
#include "json/envelope_stream.hpp"
#include "net/http_stream.hpp"

namespace corvane_desktop::commands {
namespace {

using json_read::EnvelopeFault;
using json_read::EnvelopeLimits;
using json_read::EnvelopeStream;
using json_read::FileTextSink;
using nlohmann::ordered_json;

struct Part {
  std::string name;
  std::filesystem::path temp;  // empty once renamed or removed
  std::optional<std::string> error;
};

// Writes each file of the answer to a temporary file of its own in the folder; removes every
// temporary file still there when it goes.
class FolderSink final : public FileTextSink {
 public:
  FolderSink(std::filesystem::path folder, ExportRun& run)
      : folder_(std::move(folder)), run_(run) {}
  FolderSink(const FolderSink&) = delete;
  FolderSink& operator=(const FolderSink&) = delete;
  ~FolderSink() override { drop_all(); }

  void begin(const std::string& name) override {
    end();
    auto found = std::find_if(parts_.begin(), parts_.end(),
                              [&](const Part& part) { return part.name == name; });
    if (found == parts_.end()) {
      found = parts_.insert(parts_.end(), Part{name, {}, std::nullopt});
    } else {
      remove(*found);
      found->error.reset();
    }
    current_ = static_cast<std::size_t>(found - parts_.begin());
    fd_ = run_.create_temp(folder_, found->temp);
    if (fd_ < 0) found->error = std::strerror(errno);
  }

  void write(std::string_view bytes) override {
    while (fd_ >= 0 && !bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        parts_[current_].error = std::strerror(written < 0 ? errno : EIO);
        ::close(fd_);
        fd_ = -1;
        return;
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  void end() override { close_file(true); }

  void drop_all() override {
    close_file(false);
    for (Part& part : parts_) remove(part);
    parts_.clear();
  }

  std::vector<Part>& parts() { return parts_; }

  // Renames the file of `part` to the first free form of `name` in the folder, never over an
  // existing file: the path it now has.
  Result<std::filesystem::path> rename_to_free_name(Part& part, const std::string& name) {
    while (true) {
      auto target = unique_download_path(folder_, name);
      if (renameat2(AT_FDCWD, part.temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        run_.release_temp(part.temp);
        part.temp.clear();
        return target;
      }
      if (errno != EEXIST) return Error{std::strerror(errno)};
    }
  }

 private:
  // A kept file's data is on disk before it is renamed, so no later sync elsewhere waits on it.
  void close_file(bool keep) {
    if (fd_ < 0) return;
    Part& part = parts_[current_];
    if (keep && ::fdatasync(fd_) != 0 && !part.error) part.error = std::strerror(errno);
    if (::close(fd_) != 0 && !part.error) part.error = std::strerror(errno);
    fd_ = -1;
  }

  void remove(Part& part) {
    if (part.temp.empty()) return;
    ::unlink(part.temp.c_str());
    run_.release_temp(part.temp);
    part.temp.clear();
  }

  std::filesystem::path folder_;
  ExportRun& run_;
  std::vector<Part> parts_;
  std::size_t current_ = 0;
  int fd_ = -1;
};

// JavaScript's truthiness of a JSON value.
bool truthy(const ordered_json& value) {
  switch (value.type()) {
    case ordered_json::value_t::null:
      return false;
    case ordered_json::value_t::boolean:
      return value.get<bool>();
    case ordered_json::value_t::string:
      return !value.get_ref<const std::string&>().empty();
    case ordered_json::value_t::number_integer:
    case ordered_json::value_t::number_unsigned:
    case ordered_json::value_t::number_float: {
      const double number = value.get<double>();
      return number == number && number != 0;
    }
    default:
      return true;
  }
}

// An array index as JavaScript orders object keys: "0", "17", ... below 2^32 - 1.
std::optional<unsigned long long> array_index(const std::string& key) {
  if (key.empty() || key.size() > 10 || (key.size() > 1 && key[0] == '0')) return std::nullopt;
  unsigned long long value = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value >= 4294967295ULL) return std::nullopt;
  return value;
}

// The files in the order the page lists an object's keys: array indexes first, ascending.
void order_as_page(std::vector<Part>& parts) {
  std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) {
    auto ia = array_index(a.name), ib = array_index(b.name);
    if (ia && ib) return *ia < *ib;
    return ia.has_value() && !ib.has_value();
  });
}

const ordered_json* member(const ordered_json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

bool has_files(const ordered_json& envelope) {
  const ordered_json* success = member(envelope, "success");
  if (success == nullptr || !truthy(*success)) return false;
  const ordered_json* data = member(envelope, "data");
  const ordered_json* files = data == nullptr ? nullptr : member(*data, "files");
  return files != nullptr && files->is_object() && !files->empty();
}

ordered_json failed(const std::string& name, const std::string& reason) {
  return {{"outcome", "failed"}, {"message", "Could not save " + name + ": " + reason}};
}

// Renames every file to its free name in the folder, unless `deadline` has passed; when one
// cannot be renamed, the files renamed before it are removed again: none of the export is left.
ordered_json commit(FolderSink& sink, const std::string& single_file_name,
                    std::chrono::steady_clock::time_point deadline) {
  auto& parts = sink.parts();
  // Writing out what came in time may not pass the limit either.
  if (std::chrono::steady_clock::now() >= deadline)
    return failed(parts.size() == 1 ? single_file_name : parts.front().name, "it took too long");
  std::vector<std::filesystem::path> renamed;
  for (Part& part : parts) {
    const std::string& name = parts.size() == 1 ? single_file_name : part.name;
    auto target = sink.rename_to_free_name(part, name);
    if (!target) {
      for (const auto& path : renamed) ::unlink(path.c_str());
      return failed(name, target.error());
    }
    renamed.push_back(std::move(target).value());
  }
  return {{"outcome", "saved"}};
}

// The refusal of an answer the host does not read to its end.
std::optional<ordered_json> refusal(EnvelopeFault fault, const EnvelopeLimits& limits) {
  std::string message;
  if (fault == EnvelopeFault::TooDeep) {
    message = "The Bridge's answer is nested more than " + std::to_string(limits.deepest) +
              " levels deep. Nothing was saved.";
  } else if (fault == EnvelopeFault::TooLarge) {
    message = "The Bridge's answer is too large: more than " +
              std::to_string(limits.kept_bytes >> 20) +
              " MiB besides its files. Nothing was saved.";
  } else {
    return std::nullopt;
  }
  return ordered_json{{"outcome", "failed"}, {"message", std::move(message)}};
}

void percent_encode(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || std::strchr("-_.!~*'()", c) != nullptr) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
}

}  // namespace

std::string export_url(const std::string& api_base, const std::string& job_id,
                       const std::string& format) {
  std::string url = api_base + "/api/corvane/generate/";
  percent_encode(url, job_id);
  url += "/download?format=";
  percent_encode(url, format);
  return url;
}

ordered_json save_bridge_export(const ExportRequest& request) {
  const auto deadline = std::chrono::steady_clock::now() + request.time_limit;
  ExportRun run;
  FolderSink sink(request.folder, run);
  const EnvelopeLimits limits{};
  EnvelopeStream stream(sink, limits);
  auto got = net::send_streamed(
      {"GET", export_url(request.api_base, request.job_id, request.format), {}, request.time_limit},
      {{},
       [&](std::string_view piece) { return stream.feed(piece); },
       [&] { return run.ending(); }});
  if (!got) return {{"outcome", "unreachable"}, {"refused", got.error().refused}};
  if (got->stopped && run.ending()) return {{"outcome", "unreachable"}, {"refused", false}};
  sink.end();
  const bool json = stream.finish();
  if (auto refused = refusal(stream.fault(), limits)) return *std::move(refused);
  const auto answer = [&](ordered_json body) {
    return ordered_json{{"outcome", "answer"}, {"status", got->status}, {"body", std::move(body)}};
  };
  if (!json) return answer(nullptr);
  if (stream.other_file_values()) return {{"outcome", "unsupported"}};
  // Its text is UTF-8 and its depth bounded, so it is handed on as it is.
  if (!has_files(stream.envelope())) return answer(stream.take_envelope());
  auto& parts = sink.parts();
  order_as_page(parts);
  for (const Part& part : parts) {
    if (part.error)
      return failed(parts.size() == 1 ? request.single_file_name : part.name, *part.error);
  }
  return commit(sink, request.single_file_name, deadline);
}

}  // namespace corvane_desktop::commands
