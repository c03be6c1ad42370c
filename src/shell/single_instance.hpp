#pragma once
// One running instance per user and application identifier. The first launch holds a lock
// file and listens on a Unix-domain socket beside it; a later launch sends its arguments and
// working folder to that socket, waits for the acknowledgement and then ends.
//
// Wire format, one exchange per connection: the launching side writes one line of JSON,
// {"args": [text, ...], "cwd": text} followed by "\n" (invalid UTF-8 replaced by U+FFFD; at
// most max_launch_message_size() bytes); the running side answers "ok\n" and closes. Anything
// else is dropped unanswered.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/result.hpp"

namespace corvane_desktop::shell {

struct SecondLaunch {
  std::vector<std::string> args;  // the arguments after the program name
  std::string working_folder;
};

// The message line for `launch`, newline included.
std::string encode_launch_message(const SecondLaunch& launch);
// The launch a message line (without its newline) holds, or nullopt when it is not one.
std::optional<SecondLaunch> decode_launch_message(std::string_view line);
// The longest message accepted: room for the largest argument list the system lets a process be
// given, each byte of it escaped.
std::size_t max_launch_message_size();

// This process's own launch: argv[1..argc) and the current folder.
SecondLaunch launch_from_argv(int argc, char** argv);

// $XDG_RUNTIME_DIR/<identifier>.sock, else .<identifier>.sock in the per-application folder.
std::filesystem::path single_instance_socket_path(std::string_view identifier);

class SingleInstance;

struct Acquisition {
  enum class Role { kPrimary, kHandedOver };
  Role role = Role::kHandedOver;
  std::unique_ptr<SingleInstance> primary;  // set for kPrimary only
};

class SingleInstance {
 public:
  using Callback = std::function<void(SecondLaunch)>;

  // Call on the main thread. When another instance runs, hands `launch` over to it and answers
  // kHandedOver (this process should then end). Otherwise answers kPrimary with an object that
  // listens on the default main context and calls `on_second_launch` there for every later
  // launch. An error means neither could be done.
  static Result<Acquisition> acquire(std::string_view identifier, const SecondLaunch& launch,
                                     Callback on_second_launch);

  // Stops listening, removes the socket and releases the lock.
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  const std::filesystem::path& socket_path() const { return socket_path_; }

  struct Listener;  // the socket service; defined in the implementation

 private:
  SingleInstance(std::filesystem::path socket_path, int lock_fd);

  std::filesystem::path socket_path_;
  int lock_fd_ = -1;
  std::unique_ptr<Listener> listener_;
};

}  // namespace corvane_desktop::shell
