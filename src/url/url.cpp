/*
 * Serialises a parsed Url into its string forms and answers questions about schemes. href
 * assembles the same pieces that host(), pathname(), the query and the fragment give.
 */
#include "url/url.hpp"

#include <string>

namespace corvane_desktop::url {

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::string Url::href() const {
  std::string out = scheme + ":";
  if (host_value) {
    out += "//";
    // Credentials are written when either part is non-empty, and ':' is written only when there is
    // a password, so user "a" with no password gives "a@".
    if (!user.empty() || !pass.empty()) {
      out += user;
      if (!pass.empty()) out += ":" + pass;
      out += '@';
    }
    out += host();
  } else if (!opaque_path && path.size() > 1 && path[0].empty()) {
    // Keeps a path starting with "//" from reading as an authority.
    out += "/.";
  }
  out += pathname();
  // Unlike search(), a present but empty query still writes "?", so href keeps it; the fragment is
  // handled the same way.
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::string Url::protocol() const { return scheme + ":"; }

std::string Url::host() const {
  if (!host_value) return "";
  std::string out = serialize_host(*host_value);
  if (port_value) out += ":" + std::to_string(*port_value);
  return out;
}

std::string Url::hostname() const { return host_value ? serialize_host(*host_value) : ""; }

std::string Url::port() const { return port_value ? std::to_string(*port_value) : ""; }

std::string Url::pathname() const {
  if (opaque_path) return *opaque_path;
  std::string out;
  for (const std::string& segment : path) out += "/" + segment;
  return out;
}

std::string Url::search() const { return (query && !query->empty()) ? "?" + *query : ""; }

std::string Url::hash() const { return (fragment && !fragment->empty()) ? "#" + *fragment : ""; }

std::string Url::origin() const {
  if (scheme == "blob") {
    // A blob URL takes the origin of the URL in its path, but only when that URL is http or https.
    // Anything else, including a failed parse, is opaque.
    auto inner = parse(pathname());
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
    return "null";
  }
  if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
      scheme == "ftp") {
    return scheme + "://" + host();
  }
  // Every other scheme, file included, has an opaque origin, serialised as "null".
  return "null";
}

}  // namespace corvane_desktop::url
