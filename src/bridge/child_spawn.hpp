#pragma once
// Starting the Bridge child with its output appended to the log, and reading how it ended.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bridge/child_process.hpp"
#include "errors/result.hpp"

namespace corvane_desktop::bridge {

// The child's environment: `host` (KEY=value entries) without the three Bridge variables,
// then ALDREM_BRIDGE_PORT, ALDREM_BRIDGE_REGISTRY_MODE=sidecar and ASPNETCORE_ENVIRONMENT
// (ALDREM_BRIDGE_ENVIRONMENT when it is UTF-8 text, else "Production").
std::vector<std::string> bridge_environment(char* const* host, std::uint16_t port);

// Opens `log` for appending (created when missing), hands it to the child as standard output
// and, duplicated, as standard error, and starts `executable` without arguments. The child
// keeps the host's standard input and gets no other descriptor of the host, close-on-exec or
// not. It gets SIGTERM when the host ends, however it ends. The host's copies of the log are
// closed before this returns.
Result<ChildProcess> spawn_bridge(const std::filesystem::path& executable, std::uint16_t port,
                                  const std::filesystem::path& log);

// How a child ended, from its wait status: "exit code: 1", "signal: 9 (SIGKILL)".
std::string exit_status_text(int wait_status);

// Without waiting: nullopt while the child runs, else the failure text of the health loop
// ("Bridge exited with status: ..." or "Error checking Bridge process: ...").
std::optional<std::string> ended_child_message(ChildProcess& child);

// Kills the child and waits for it without a time limit; failures are ignored.
void terminate_and_wait(ChildProcess& child);

}  // namespace corvane_desktop::bridge
