#include "net/http_get.hpp"

#include <curl/curl.h>

#include <memory>

#include "net/http_post.hpp"

namespace corvane_desktop::net {
namespace {

struct EasyCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

struct Transfer {
  const BodySink& sink;
  bool stopped = false;
};

std::size_t pass_on(char* data, std::size_t size, std::size_t count, void* target) {
  auto* transfer = static_cast<Transfer*>(target);
  if (transfer->sink(std::string_view(data, size * count))) return size * count;
  transfer->stopped = true;
  return 0;
}

}  // namespace

corvane_base::Expected<StreamedAnswer, GetFailure> get_streamed(
    const std::string& url, std::chrono::milliseconds time_limit, const BodySink& sink) {
  ensure_curl_initialized();
  std::unique_ptr<CURL, EasyCleanup> curl(curl_easy_init());
  if (!curl) return GetFailure{"failed to create the HTTP client"};
  CURL* handle = curl.get();
  char error_text[CURL_ERROR_SIZE] = {};
  Transfer transfer{sink};
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, pass_on);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 512L * 1024L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(time_limit.count()));
  const CURLcode code = curl_easy_perform(handle);
  StreamedAnswer answer;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.stopped = transfer.stopped;
  if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.stopped)) return answer;
  std::string message = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
  return GetFailure{std::move(message), code == CURLE_COULDNT_CONNECT};
}

}  // namespace corvane_desktop::net
