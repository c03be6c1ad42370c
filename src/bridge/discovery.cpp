#include "bridge/discovery.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/brand_folder.hpp"

namespace corvane_desktop::bridge {
namespace {

using nlohmann::json;

// Reads the record in one pass so that a repeated key is seen (a DOM parse keeps only one).
// Only the outermost value is checked; nested values of ignored keys are skipped.
class DiscoverySax {
 public:
  bool null() { return scalar(Kind::Other); }
  bool boolean(bool) { return scalar(Kind::Other); }
  bool number_integer(json::number_integer_t value) {
    // The parser gives only negative numbers here: out of range for an unsigned byte.
    return value >= 0 && value <= 255 ? scalar(Kind::Version, static_cast<std::uint8_t>(value))
                                      : scalar(Kind::Other);
  }
  bool number_unsigned(json::number_unsigned_t value) {
    return value <= 255 ? scalar(Kind::Version, static_cast<std::uint8_t>(value))
                        : scalar(Kind::Other);
  }
  bool number_float(json::number_float_t, const json::string_t&) { return scalar(Kind::Other); }
  bool string(json::string_t& value) { return scalar(Kind::Text, 0, &value); }
  bool binary(json::binary_t&) { return scalar(Kind::Other); }

  bool start_object(std::size_t) { return open(false); }
  bool start_array(std::size_t) { return open(true); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(json::string_t& name) {
    if (depth_ != 1) return true;
    if (!seen_.insert(name).second) return false;
    field_ = name == "apiBase"         ? Field::ApiBase
             : name == "schemaVersion" ? Field::Version
                                       : Field::Ignored;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  std::optional<LocalBridgeDiscovery> result() const {
    if (!api_base_ || !version_) return std::nullopt;
    return LocalBridgeDiscovery{*api_base_, *version_};
  }

 private:
  enum class Kind { Text, Version, Other, Container };
  enum class Field { ApiBase, Version, Ignored };

  // The field that the next outermost value fills: named by its key, or by its place.
  bool next_field() {
    if (!in_array_) return true;
    if (index_ >= 2) return false;
    field_ = index_++ == 0 ? Field::ApiBase : Field::Version;
    return true;
  }

  bool scalar(Kind kind, std::uint8_t number = 0, const std::string* text = nullptr) {
    if (depth_ == 0) return false;  // the record is an object or an array
    if (depth_ > 1) return true;
    if (!next_field()) return false;
    switch (field_) {
      case Field::ApiBase:
        if (kind != Kind::Text) return false;
        api_base_ = *text;
        return true;
      case Field::Version:
        if (kind != Kind::Version) return false;
        version_ = number;
        return true;
      case Field::Ignored:
        return true;
    }
    return false;
  }

  // A container as the outermost value's field is of the wrong type for both fields.
  bool open(bool array) {
    if (depth_ == 0) {
      in_array_ = array;
    } else if (depth_ == 1 && !scalar(Kind::Container)) {
      return false;
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    return true;
  }

  int depth_ = 0;
  bool in_array_ = false;
  std::size_t index_ = 0;
  Field field_ = Field::Ignored;
  std::set<std::string> seen_;
  std::optional<std::string> api_base_;
  std::optional<std::uint8_t> version_;
};

}  // namespace

std::optional<LocalBridgeDiscovery> parse_discovery(std::string_view bytes) {
  // The JSON reader would skip a byte-order mark; the record must not begin with one.
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  DiscoverySax sax;
  try {
    if (!json::sax_parse(bytes.begin(), bytes.end(), &sax)) return std::nullopt;
  } catch (const json::exception&) {
    return std::nullopt;
  }
  return sax.result();
}

bool discovery_accepted(const LocalBridgeDiscovery& record) {
  if (record.schema_version != 1) return false;
  std::string_view base = record.api_base;
  if (base.size() < 17) return false;
  if (!base.starts_with("http://127.0.0.1:") && !base.starts_with("http://localhost:")) {
    return false;
  }
  // Only a port may follow the prefix before the path: "http://localhost:1@host" names
  // another host.
  std::string_view rest = base.substr(17);
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  return digits > 0 && (digits == rest.size() || rest[digits] == '/');
}

std::filesystem::path discovery_path() { return platform::brand_bridge_folder() / "active.json"; }

std::optional<LocalBridgeDiscovery> read_discovery(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  bool failed = false;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      failed = true;
      break;
    }
  }
  ::close(fd);
  if (failed) return std::nullopt;
  return parse_discovery(bytes);
}

}  // namespace corvane_desktop::bridge
