/*
 * Sends one blocking POST through libcurl and gathers the whole answer body in memory. It also
 * holds the status-line helper and the once-only libcurl global setup that the streamed requests
 * use too. post builds the header list and binds the request body and the answer buffer to the
 * handle. It then runs the transfer and tells a failure before any answer head apart from one that
 * broke off the body.
 */
#include "net/http_post.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>

#include "net/curl_handles.hpp"

namespace corvane_desktop::net {
namespace {

std::size_t collect(char* data, std::size_t size, std::size_t count, void* target) {
  // Each chunk is appended whole; returning the full size tells libcurl all was taken, and any
  // other count would abort the transfer.
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

bool valid_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // A CR or LF in a value would end the header line early, so control bytes other than tab, and
    // DEL, are refused.
    return (byte < 0x20 && byte != '\t') || byte == 0x7f;
  });
}

// E.g. 429 gives "Too Many Requests", so status_text(429) gives "429 Too Many Requests".
std::string_view reason_phrase(long code) {
  switch (code) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 103:
      return "Early Hints";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non-Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 208:
      return "Already Reported";
    case 226:
      return "IM Used";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 425:
      return "Too Early";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return "<unknown status code>";
  }
}

}  // namespace

void ensure_curl_initialized() {
  static std::once_flag global_init;
  // call_once runs the global setup a single time even when requests start on several threads, and
  // it runs before any easy handle is made.
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string status_text(long code) {
  return std::to_string(code) + " " + std::string(reason_phrase(code));
}

Result<HttpAnswer> post(const PostRequest& request) {
  ensure_curl_initialized();
  EasyHandle curl(curl_easy_init());
  if (!curl) return Error{"failed to create the HTTP client"};

  HeaderList headers;
  // curl would add its own "Expect" and "Accept" headers; only ours are sent.
  for (const char* suppressed : {"Expect:", "Accept:"}) {
    // An empty "Name:" tells libcurl to leave that header out.
    headers.reset(curl_slist_append(headers.release(), suppressed));
  }
  for (const auto& [name, value] : request.headers) {
    if (!valid_header_value(value)) return Error{"failed to parse header value"};
    // A bare "Name:" would tell libcurl to remove the header, so an empty value is written
    // "Name;", which libcurl sends as the header with no value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    // curl_slist_append returns the list head, or null with the list left as it was, so ownership
    // moves only after success and the early return still frees the list.
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown == nullptr) return Error{"out of memory"};
    headers.release();
    headers.reset(grown);
  }

  HttpAnswer answer;
  // Zeroed, so an empty first byte after the transfer shows libcurl wrote no description.
  char error_text[CURL_ERROR_SIZE] = {};
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_POST, 1L);
  // libcurl keeps this pointer without copying the data; the request outlives perform because
  // perform finishes inside this call.
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                   static_cast<curl_off_t>(request.body.size()));
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  // With NOSIGNAL set, timeouts use no signals, which suits requests made off the main thread.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  if (request.time_limit) {
    // The limit covers the whole transfer, connection and body included.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.time_limit->count()));
  }
  const CURLcode code = curl_easy_perform(handle);
  // The status stays 0 when no answer head arrived.
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
  if (code != CURLE_OK) {
    std::string description = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    // No head means no answer at all. Once a head came, e.g. 200 followed by a dropped connection,
    // the status and partial body are returned with body_error set.
    if (answer.status == 0) return Error{std::move(description)};
    answer.body_error = std::move(description);
  }
  return answer;
}

}  // namespace corvane_desktop::net
