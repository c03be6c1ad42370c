#pragma once
// A real Secret Service for the sign-in tests, private to each test process.
//
// `KeyringEnvironment`, registered by main.cpp in every signin_tests process, starts before the
// first test:
//   - a dbus-daemon with its own configuration in a temporary folder and no services to
//     activate, so everything on that bus was started by us;
//   - gnome-keyring-daemon --foreground --unlock --components=secrets on that bus, unlocked
//     with the password "test", with HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and
//     XDG_RUNTIME_DIR in temporary folders, so that no real keyring file is read or written.
// It then sets DBUS_SESSION_BUS_ADDRESS of the test process to that bus and waits until the
// service answers with an unlocked default collection. After the last test it stops both
// daemons and removes their folders; should the test process die first, both get SIGTERM.
//
// What tests can rely on, and what they must mind:
//   - libsecret in the test process, and every program a test starts (it inherits the
//     environment: secret-tool, the host), talks to this keyring.
//   - All tests of one process share the keyring. ctest runs each test in a process of its own;
//     a run of the whole executable does not, so remove the items you create.
//   - GLib keeps one session-bus connection per process and libsecret one service: once either
//     has been used, the process cannot switch to another bus. For another bus (none at all, one
//     without a keyring, a keyring of its own to lock) use a death test (EXPECT_EXIT): main.cpp
//     sets the "threadsafe" style, so the child is a fresh run of this program. A child starts
//     no keyring of its own; it inherits the parent's DBUS_SESSION_BUS_ADDRESS and may replace
//     it, and start a `PrivateBus` or a `KeyringSession`, before its first libsecret call; a
//     `SharedBusConnection` then lets it stop that bus without being ended by GLib.
//   - Never fork() without exec once libsecret or GDBus has run: their worker threads are
//     missing in the child.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/result.hpp"
#include "test_env.hpp"

namespace corvane_desktop::test_support {

// A started program; stopped (SIGTERM, SIGKILL after 3 seconds) and reaped when this goes.
class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(int pid) : pid_(pid) {}
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ~ChildProcess() { stop(); }

  bool running();
  void stop();
  // Ends the program at once (SIGKILL) and reaps it.
  void kill();
  // Waits for the end; answers the wait status.
  int wait();
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
};

// A dbus-daemon of our own: configuration and socket in a temporary folder, no activation.
class PrivateBus {
 public:
  static Result<std::unique_ptr<PrivateBus>> start();
  ~PrivateBus();

  const std::string& address() const { return address_; }

 private:
  PrivateBus() = default;

  TempFolder folder_{"corvane-bus"};
  ChildProcess daemon_;
  std::string address_;
};

// A private bus with gnome-keyring's Secret Service on it, its default collection unlocked.
class KeyringSession {
 public:
  static Result<std::unique_ptr<KeyringSession>> start();
  ~KeyringSession();

  const std::string& bus_address() const { return bus_->address(); }
  // Holds the daemon's home, data, configuration, cache and runtime folders and its log.
  const std::filesystem::path& folder() const { return folder_.path(); }
  // Kills the keyring daemon as a crash would; the bus stays.
  void kill_keyring() { daemon_.kill(); }

 private:
  KeyringSession() = default;

  std::unique_ptr<PrivateBus> bus_;
  TempFolder folder_{"corvane-keyring"};
  ChildProcess daemon_;
};

// Forms the process's shared session-bus connection, the one libsecret uses, to the bus of
// DBUS_SESSION_BUS_ADDRESS, and keeps GLib from ending the process with SIGTERM when that bus
// goes away. Create one after choosing the bus and before the first libsecret call; holds
// nothing when the bus cannot be reached.
class SharedBusConnection {
 public:
  SharedBusConnection();
  SharedBusConnection(const SharedBusConnection&) = delete;
  SharedBusConnection& operator=(const SharedBusConnection&) = delete;
  ~SharedBusConnection();

 private:
  GDBusConnection* connection_ = nullptr;
};

class KeyringEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

  // This process's session; null in a death-test child.
  static const KeyringSession* session();

 private:
  std::optional<ScopedEnvironment> environment_;
  std::optional<SharedBusConnection> shared_bus_;
};

// The sessions open on the Secret Service of the bus at `address`, from the object paths it
// shows under /org/freedesktop/secrets/session; asked over a connection of its own.
Result<std::size_t> open_secret_sessions(const std::string& address);

struct CommandResult {
  int exit_code = -1;  // -1: did not start, was killed or ran over 30 seconds
  std::string output;  // standard output and standard error together
};

// Runs a program from PATH without a shell, `input` on its standard input.
CommandResult run_command(const std::vector<std::string>& argv, std::string_view input = {});

}  // namespace corvane_desktop::test_support
