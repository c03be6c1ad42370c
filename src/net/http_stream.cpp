/*
 * Runs one HTTP transfer through libcurl, handing the body to the caller's sink as it arrives. It
 * reports the final status through a head hook and lets a cancel hook stop the transfer. One
 * Transfer is shared by the body, header and progress callbacks, and its stopped flag lets a stop
 * asked for by the caller end the call with an answer. Any method other than "POST" is sent as a
 * GET, and proxies are bypassed for every host.
 */
#include "net/http_stream.hpp"

#include <curl/curl.h>

#include "net/curl_handles.hpp"
#include "net/http_post.hpp"

namespace corvane_desktop::net {
namespace {

// Lives on send_streamed's stack for the whole transfer; the callbacks reach it through their data
// pointers.
struct Transfer {
  CURL* handle;
  const StreamHooks& hooks;
  bool stopped = false;
};

std::size_t pass_on(char* data, std::size_t size, std::size_t count, void* target) {
  auto* transfer = static_cast<Transfer*>(target);
  // Without a sink the body is read and dropped.
  if (!transfer->hooks.on_body || transfer->hooks.on_body(std::string_view(data, size * count)))
    return size * count;
  // Returning 0 makes libcurl abort the transfer with a write error, which stopped turns into a
  // normal answer.
  transfer->stopped = true;
  return 0;
}

// The head ends with an empty line; an interim (1xx) head is followed by the real one.
std::size_t read_header(char* data, std::size_t size, std::size_t count, void* target) {
  auto* transfer = static_cast<Transfer*>(target);
  const std::string_view line(data, size * count);
  if ((line == "\r\n" || line == "\n") && transfer->hooks.on_head) {
    long status = 0;
    curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
    // Interim 1xx heads are skipped, so on_head gets the final status and not an interim one.
    if (status >= 200) transfer->hooks.on_head(status);
  }
  return size * count;
}

int check_cancel(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(target);
  if (!transfer->hooks.cancelled || !transfer->hooks.cancelled()) return 0;
  // A nonzero return aborts the transfer; stopped makes that end a normal answer.
  transfer->stopped = true;
  return 1;
}

}  // namespace

corvane_base::Expected<StreamedAnswer, GetFailure> send_streamed(const StreamRequest& request,
                                                                 const StreamHooks& hooks) {
  ensure_curl_initialized();
  EasyHandle curl(curl_easy_init());
  if (!curl) return GetFailure{"failed to create the HTTP client"};
  CURL* handle = curl.get();
  char error_text[CURL_ERROR_SIZE] = {};
  Transfer transfer{handle, hooks};
  HeaderList headers;
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  // "*" exempts every host from proxies, whatever the environment says.
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, pass_on);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, read_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // Asks libcurl for chunks of up to 512 KiB per write callback.
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 512L * 1024L);
  if (request.time_limit)
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.time_limit->count()));
  if (hooks.cancelled) {
    // Progress callbacks run only when NOPROGRESS is off, so this is needed for the cancel hook.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, check_cancel);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
  }
  // libcurl keeps a pointer to the body until the transfer ends.
  const std::string body = request.json_body.value_or("");
  // Only POST gets a body and headers; the empty "Expect:" keeps libcurl from sending its own.
  if (request.method == "POST") {
    headers.reset(curl_slist_append(headers.release(), "Content-Type: application/json"));
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  }
  const CURLcode code = curl_easy_perform(handle);
  StreamedAnswer answer;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.stopped = transfer.stopped;
  // A transfer stopped by the sink or the cancel hook counts as an answer even though libcurl
  // reports an error.
  if (code == CURLE_OK || transfer.stopped) return answer;
  std::string message = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
  // The second field is true only when libcurl could not connect at all.
  return GetFailure{std::move(message), code == CURLE_COULDNT_CONNECT};
}

}  // namespace corvane_desktop::net
