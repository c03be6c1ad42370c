#pragma once
// WHATWG URL parsing and serialisation, and application/x-www-form-urlencoded text.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/result.hpp"

namespace corvane_desktop::url {

enum class HostKind { kDomain, kIpv4, kIpv6, kOpaque, kEmpty };

struct Host {
  HostKind kind = HostKind::kEmpty;
  std::string name;  // kDomain: ASCII, lower case; kOpaque: percent-encoded
  std::uint32_t ipv4 = 0;
  std::array<std::uint16_t, 8> ipv6{};

  bool operator==(const Host&) const = default;
};

// Domain and opaque hosts as they are, IPv4 dotted decimal, IPv6 in brackets, empty as "".
std::string serialize_host(const Host& host);

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string user;    // percent-encoded user name
  std::string pass;    // percent-encoded password
  std::optional<Host> host_value;
  std::optional<std::uint16_t> port_value;  // never the scheme's default port
  std::optional<std::string> opaque_path;   // set for URLs like "mailto:x"
  std::vector<std::string> path;            // segments, when the path is not opaque
  std::optional<std::string> query;         // without "?"
  std::optional<std::string> fragment;      // without "#"

  bool is_special() const { return is_special_scheme(scheme); }
  bool has_host() const { return host_value.has_value(); }
  bool has_opaque_path() const { return opaque_path.has_value(); }

  std::string href() const;
  std::string protocol() const;
  std::string username() const { return user; }
  std::string password() const { return pass; }
  std::string host() const;
  std::string hostname() const;
  std::string port() const;
  std::string pathname() const;
  std::string search() const;
  std::string hash() const;
  std::string origin() const;
};

// The basic URL parser. Relative input needs `base`; failures carry a short reason.
Result<Url> parse(std::string_view input, const Url* base = nullptr);

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// The application/x-www-form-urlencoded serializer ("a=b&c=d", space as "+").
std::string form_urlencode(const FormPairs& pairs);
// The application/x-www-form-urlencoded parser; invalid UTF-8 becomes U+FFFD.
FormPairs form_urldecode(std::string_view input);
// The URL's query read as form pairs; none when it has no query.
FormPairs query_pairs(const Url& url);

}  // namespace corvane_desktop::url
