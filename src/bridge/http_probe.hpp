#pragma once
// A GET whose answer counts only by its status: 200 to 299 is a success, once the answer's head
// has arrived up to its blank line within the time limit. The body is never downloaded.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace corvane_desktop::bridge {

class HttpProbe {
 public:
  // One client (one easy handle) for the probes of one operation, each request limited to
  // `timeout`; nullopt when it cannot be created.
  static std::optional<HttpProbe> create(std::chrono::milliseconds timeout);

  bool succeeds(const std::string& url);

 private:
  struct Cleanup {
    void operator()(void* handle) const;
  };
  HttpProbe(void* handle, std::chrono::milliseconds timeout) : handle_(handle), timeout_(timeout) {}

  std::unique_ptr<void, Cleanup> handle_;
  std::chrono::milliseconds timeout_;
};

}  // namespace corvane_desktop::bridge
