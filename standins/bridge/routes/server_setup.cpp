/*
 * Puts a route table on an httplib server so that every answer leaves as a JSON envelope or an
 * NDJSON stream, including httplib's own errors and thrown exceptions. Requests with the usual
 * methods reach `handle_every_path`. Other methods are caught by the pre-routing handler. Both
 * paths call `dispatch` and then `write_reply`, which sets the status, headers, CORS and body.
 * Preflights are answered on their own, and each request writes one escaped log line under a
 * mutex.
 */
#include "routes/server_setup.hpp"

#include <array>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "common/listeners.hpp"
#include "common/request_target.hpp"

namespace corvane_standins::bridge {

namespace {

// Origins are compared whole and case-sensitively, so another port or a trailing slash gets no
// CORS headers.
constexpr std::array kAllowedOrigins{std::string_view("corvane://localhost"),
                                     std::string_view("http://localhost:3103")};
constexpr const char* kPreflightMethods = "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS";
constexpr const char* kPreflightMaxAge = "600";

// Methods that httplib routes to registered handlers; others reach `dispatch` before routing.
constexpr std::array kRoutedMethods{std::string_view("GET"),    std::string_view("HEAD"),
                                    std::string_view("POST"),   std::string_view("PUT"),
                                    std::string_view("PATCH"),  std::string_view("DELETE"),
                                    std::string_view("OPTIONS")};

// The program's own origin and the front end's development server.
bool is_allowed_origin(std::string_view origin) {
  for (const auto allowed : kAllowedOrigins) {
    if (origin == allowed) return true;
  }
  return false;
}

// Adds the CORS answer headers once, and only for an allowed origin.
void add_cors_headers(const httplib::Request& request, httplib::Response& response) {
  // If a handler already set this header through `reply.headers`, its value is kept and nothing
  // more is added.
  if (response.has_header("Access-Control-Allow-Origin")) return;
  const std::string origin = request.get_header_value("Origin");
  if (!is_allowed_origin(origin)) return;
  response.set_header("Access-Control-Allow-Origin", origin);
  response.set_header("Vary", "Origin");
}

// Paths quoted in messages may hold bytes that are not UTF-8; they must not make dump() throw.
std::string json_text(const nlohmann::ordered_json& body) {
  // An indent of -1 gives compact text; the replace handler puts U+FFFD in place of invalid UTF-8
  // instead of throwing.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Each write goes out as a chunk of its own; a body that cuts ends without the last chunk.
void write_stream(httplib::Response& response, StreamBody stream) {
  response.set_chunked_content_provider(
      "application/x-ndjson", [stream = std::move(stream)](std::size_t, httplib::DataSink& sink) {
        const StreamWrite write = [&sink](std::string_view piece) {
          // is_writable is checked first so nothing is written after the client has gone; the
          // false goes back to the stream body so it can stop.
          return sink.is_writable() && sink.write(piece.data(), piece.size());
        };
        // Returning false without `done()` makes httplib drop the connection instead of ending the
        // chunked body.
        if (!stream(write)) return false;
        sink.done();
        return true;
      });
}

void write_reply(const httplib::Request& request, httplib::Response& response, const Reply& reply) {
  response.status = reply.status;
  // Reply headers go on before the CORS step so that add_cors_headers sees an origin header the
  // handler set itself.
  for (const auto& [name, value] : reply.headers) response.set_header(name, value);
  add_cors_headers(request, response);
  if (reply.stream) {
    write_stream(response, reply.stream);
    return;
  }
  response.set_content(json_text(reply.body), "application/json");
}

// Every OPTIONS request gets the 204 with Allow; only an allowed Origin also gets the CORS grant
// headers.
void answer_preflight(const httplib::Request& request, httplib::Response& response) {
  response.status = 204;
  response.set_header("Allow", kPreflightMethods);
  if (!is_allowed_origin(request.get_header_value("Origin"))) return;
  add_cors_headers(request, response);
  response.set_header("Access-Control-Allow-Methods", kPreflightMethods);
  const std::string requested = request.get_header_value("Access-Control-Request-Headers");
  // The requested header names are echoed back unchanged, so every header the page asks for is
  // granted.
  if (!requested.empty()) response.set_header("Access-Control-Allow-Headers", requested);
  response.set_header("Access-Control-Max-Age", kPreflightMaxAge);
}

// Codes for the errors that httplib answers on its own.
const char* error_code_for(int status) {
  switch (status) {
    case 400:
      return "BAD_REQUEST";
    case 413:
      return "PAYLOAD_TOO_LARGE";
    case 414:
      return "URI_TOO_LONG";
    case 500:
      return "INTERNAL_ERROR";
    default:
      return "HTTP_ERROR";
  }
}

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const unsigned char c : text) {
    // Space, control bytes, DEL and bytes from 0x80 up become %XX; for example a space gives
    // "%20".
    if (c > 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
}

// Serializes log lines from httplib's worker threads so that lines from concurrent requests do not
// interleave on stdout.
std::mutex log_mutex;

// "<METHOD> <path>" with the query cut off; bytes outside printable ASCII become %XX.
std::string log_line(const httplib::Request& request) {
  std::string line;
  append_escaped(line, request.method.empty() ? "-" : request.method);
  line += ' ';
  const std::string path = raw_path(request.target);
  append_escaped(line, path.empty() ? "-" : path);
  return line;
}

}  // namespace

void serve_routes(httplib::Server& server, const Routes& routes) {
  server.set_socket_options(corvane_standins::listener_socket_options);

  const auto handle = [&routes](const httplib::Request& request, httplib::Response& response) {
    write_reply(request, response, dispatch(routes, request));
  };
  corvane_standins::handle_every_path(server, handle, answer_preflight);

  server.set_pre_routing_handler(
      [&routes](const httplib::Request& request, httplib::Response& response) {
        // Known methods go on to the registered handlers; any other method, such as "PROPFIND", is
        // dispatched here and gets the route table's answer.
        for (const auto method : kRoutedMethods) {
          if (request.method == method) return httplib::Server::HandlerResponse::Unhandled;
        }
        write_reply(request, response, dispatch(routes, request));
        return httplib::Server::HandlerResponse::Handled;
      });

  // Errors produced by httplib itself (bad request line, oversized parts) get an envelope too.
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request& request, httplib::Response& response) {
        // A non-empty body means the answer is already written, such as a 404 envelope from
        // dispatch, so only httplib's bare errors get an envelope here.
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        add_cors_headers(request, response);
        const std::string message =
            "Request failed with HTTP status " + std::to_string(response.status);
        // For example, status 413 gives code "PAYLOAD_TOO_LARGE" and the message "Request failed
        // with HTTP status 413".
        const Reply reply = error_reply(response.status, error_code_for(response.status), message);
        response.set_content(json_text(reply.body), "application/json");
        return httplib::Server::HandlerResponse::Handled;
      }));

  server.set_exception_handler(
      [](const httplib::Request& request, httplib::Response& response, std::exception_ptr) {
        // The exception is not examined, so its text never reaches the client.
        write_reply(request, response, error_reply(500, "INTERNAL_ERROR", "Internal error"));
      });

  server.set_logger([](const httplib::Request& request, const httplib::Response&) {
    // The line is built before locking so the lock covers only the write; the flush after each
    // line keeps the output visible when stdout is a pipe.
    const std::string line = log_line(request) + '\n';
    std::lock_guard lock(log_mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  });
}

}  // namespace corvane_standins::bridge
