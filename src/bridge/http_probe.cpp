#include "bridge/http_probe.hpp"

#include <curl/curl.h>

#include <string_view>

#include "net/http_post.hpp"

namespace corvane_desktop::bridge {
namespace {

// The status of the answer, and whether its head has arrived whole.
struct Answer {
  std::optional<long> status;
  bool head_complete = false;
};

// "HTTP/1.1 200 OK": the three digits after the first space.
std::optional<long> status_of(std::string_view line) {
  if (!line.starts_with("HTTP/")) return std::nullopt;
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos || line.size() < space + 4) return std::nullopt;
  long code = 0;
  for (const char digit : line.substr(space + 1, 3)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    code = code * 10 + (digit - '0');
  }
  return code;
}

bool is_blank_line(std::string_view line) { return line == "\r\n" || line == "\n"; }

// The status counts once the head of a final answer has arrived up to its blank line; the
// transfer ends there, before any body byte is read. Informational answers (1xx) are passed
// over.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* target) {
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  auto& answer = *static_cast<Answer*>(target);
  if (const auto status = status_of(line)) {
    answer.status = status;
    return length;
  }
  if (!is_blank_line(line) || !answer.status || *answer.status < 200) return length;
  answer.head_complete = true;
  return 0;
}

// Not reached: the transfer ends before the body.
std::size_t on_body(char*, std::size_t, std::size_t, void*) { return 0; }

}  // namespace

void HttpProbe::Cleanup::operator()(void* handle) const { curl_easy_cleanup(handle); }

std::optional<HttpProbe> HttpProbe::create(std::chrono::milliseconds timeout) {
  net::ensure_curl_initialized();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return std::nullopt;
  return HttpProbe(curl, timeout);
}

bool HttpProbe::succeeds(const std::string& url) {
  CURL* curl = handle_.get();
  Answer answer;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  const CURLcode result = curl_easy_perform(curl);
  // Ending the transfer from the header callback reads as a write error.
  if (result != CURLE_OK && result != CURLE_WRITE_ERROR) return false;
  return answer.head_complete && *answer.status >= 200 && *answer.status <= 299;
}

}  // namespace corvane_desktop::bridge
