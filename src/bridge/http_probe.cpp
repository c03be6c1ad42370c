#include "bridge/http_probe.hpp"

#include <curl/curl.h>

#include "net/http_post.hpp"

namespace corvane_desktop::bridge {
namespace {

std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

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
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  if (curl_easy_perform(curl) != CURLE_OK) return false;
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  return status >= 200 && status <= 299;
}

}  // namespace corvane_desktop::bridge
