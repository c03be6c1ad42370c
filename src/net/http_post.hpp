#pragma once
// One POST through a fresh HTTP client (libcurl easy handle) with default settings: the proxy
// environment is honoured, the built-in trust anchors are used, redirects are not followed.
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "errors/result.hpp"

namespace corvane_desktop::net {

struct PostRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // None: no limit of the client's own.
  std::optional<std::chrono::milliseconds> time_limit;
};

struct HttpAnswer {
  long status = 0;
  std::string body;
  // Set when the head arrived but the body could not be read whole.
  std::optional<std::string> body_error;
};

// The failure is the client's description: no answer head arrived, or a header value was not
// valid (a control character other than tab, or DEL).
Result<HttpAnswer> post(const PostRequest& request);

// "502 Bad Gateway"; "<code> <unknown status code>" for a code without a standard phrase.
std::string status_text(long code);

void ensure_curl_initialized();

}  // namespace corvane_desktop::net
