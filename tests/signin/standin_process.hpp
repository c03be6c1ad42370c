#pragma once
// The account or authentication stand-in as a child process on a free loopback port, with
// its test controls. SIGTERM when dropped, SIGKILL after a grace.
#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "errors/result.hpp"

namespace corvane_desktop::test_support {

class StandinProcess {
 public:
  // Starts the stand-in with `args` (for example {"--service", "account", "--auto-approve"})
  // and waits up to 5 seconds for the address on its first line of output.
  static Result<StandinProcess> start(const std::vector<std::string>& args);

  StandinProcess(StandinProcess&& other) noexcept;
  StandinProcess& operator=(StandinProcess&& other) noexcept;
  StandinProcess(const StandinProcess&) = delete;
  StandinProcess& operator=(const StandinProcess&) = delete;
  ~StandinProcess();

  // "http://127.0.0.1:PORT", without a trailing slash.
  const std::string& base_url() const { return base_url_; }
  int port() const { return port_; }

  // Queues one answer for the next request to `path` (the raw path, without the query).
  Status script(const std::string& path, int status, const std::string& body,
                const std::string& content_type = "application/json", int delay_ms = 0) const;
  // The requests received on the service paths so far, oldest first: objects with method,
  // path, query, headers (apikey, content-type, authorization) and body; null on failure.
  nlohmann::json requests() const;
  Status clear_requests() const;

  // SIGTERM, then SIGKILL when it is still running after 5 seconds; answers the wait status
  // (the same one again on later calls).
  int stop();

 private:
  StandinProcess(pid_t pid, int port);

  pid_t pid_ = -1;
  int port_ = 0;
  std::string base_url_;
  int wait_status_ = 0;
};

}  // namespace corvane_desktop::test_support
