// The token store against a real Secret Service (gnome-keyring on a private bus).
#include "tokens/token_store.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "config/app_config.hpp"
#include "fake_app.hpp"
#include "keyring_session.hpp"
#include "session/keyring_prompt.hpp"
#include "token_fixtures.hpp"

namespace corvane_desktop::tokens {
namespace {

using test_support::bare_token_record;
using test_support::full_token_record;
using test_support::KeyringEnvironment;
using test_support::run_command;

const std::string kService(config::kIdentifier);
// Matched exactly; kUnreachable below is only a prefix, because the rest of that message varies.
const std::string kNoEntry = "Store failed: No matching entry found in secure storage";
const std::string kUnreachable = "Store failed: Couldn't access platform secure storage: ";

bool starts_with(const std::string& text, const std::string& prefix) {
  // rfind starting at position 0 can only match there, which makes this a prefix test; an empty
  // prefix always matches.
  return text.rfind(prefix, 0) == 0;
}

// Writes an item with the token item's attributes and label the way another program would.
void store_with_secret_tool(const std::string& secret) {
  const auto stored = run_command({"secret-tool", "store", "--label=oauth_tokens." + kService,
                                   "service", kService, "user", "oauth_tokens"},
                                  secret);
  // ASSERT_EQ returns only from this helper, so a failed store does not stop the calling test by
  // itself.
  ASSERT_EQ(stored.exit_code, 0) << stored.output;
}

class TokenStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(KeyringEnvironment::session(), nullptr);
    (void)delete_tokens();
  }
  void TearDown() override { (void)delete_tokens(); }
};

TEST_F(TokenStoreTest, SavesLoadsAndDeletesTheRecord) {
  // Deleting at the end of each pass means the second record is saved into an empty store.
  for (const OAuthTokens& tokens : {full_token_record(), bare_token_record()}) {
    ASSERT_TRUE(save_tokens(tokens).ok());
    const auto loaded = load_tokens();
    ASSERT_TRUE(loaded.ok()) << loaded.error().message();
    EXPECT_EQ(loaded.value(), tokens);
    EXPECT_TRUE(delete_tokens().ok());
  }
}

TEST_F(TokenStoreTest, WithoutAnItemLoadIsNotFoundAndDeleteFails) {
  const auto loaded = load_tokens();
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().kind, TokenStoreError::Kind::NotFound);
  EXPECT_EQ(loaded.error().message(), "No credentials found");
  // With no item, load and delete fail differently: NotFound for load, a Store error with kNoEntry
  // for delete.
  const auto deleted = delete_tokens();
  ASSERT_FALSE(deleted.ok());
  EXPECT_EQ(deleted.error().kind, TokenStoreError::Kind::Store);
  EXPECT_EQ(deleted.error().message(), kNoEntry);
}

TEST_F(TokenStoreTest, SaveReplacesTheItem) {
  ASSERT_TRUE(save_tokens(full_token_record()).ok());
  ASSERT_TRUE(save_tokens(full_token_record("refresh-2")).ok());
  const auto loaded = load_tokens();
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded.value().refresh_token, "refresh-2");

  const auto found = run_command({"secret-tool", "search", "--all", "service", kService});
  std::size_t items = 0;
  // Counts lines that start with "[/": each "\n[/" after the start, plus one more if the output
  // itself begins with "[/".
  for (std::size_t at = found.output.find("\n[/"); at != std::string::npos;
       at = found.output.find("\n[/", at + 1)) {
    ++items;
  }
  if (starts_with(found.output, "[/")) ++items;
  EXPECT_EQ(items, 1u) << found.output;
}

TEST_F(TokenStoreTest, TakesARecordOfExactly1280CodeUnits) {
  // Characters outside the BMP: 1,280 UTF-16 code units are far more than 1,280 UTF-8 bytes.
  OAuthTokens tokens = full_token_record();
  tokens.access_token.clear();
  // Example: if the rest of the record serializes to 201 ASCII bytes, room is 1079, so one 'a' and
  // 539 four-byte sequences fill exactly 1079 UTF-16 code units.
  const std::size_t room = 1280 - serialize_tokens(tokens).size();
  // An odd room cannot be filled by two-unit sequences alone, so a single ASCII 'a' covers the odd
  // unit.
  tokens.access_token.assign(room % 2, 'a');
  for (std::size_t i = 0; i < room / 2; ++i) tokens.access_token += "\xF0\x9F\x98\x80";
  ASSERT_TRUE(save_tokens(tokens).ok());
  const auto loaded = load_tokens();
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded.value(), tokens);

  // One unit more than the limit, so the save must now be refused.
  tokens.access_token += "a";
  EXPECT_FALSE(save_tokens(tokens).ok());
}

TEST_F(TokenStoreTest, RefusesRecordsItCannotStoreAndKeepsTheOldItem) {
  ASSERT_TRUE(save_tokens(full_token_record()).ok());
  OAuthTokens large = full_token_record("refresh-2");
  // 1300 ASCII characters in the access token alone put the record past the limit.
  large.access_token.assign(1300, 'x');
  OAuthTokens not_utf8 = full_token_record("refresh-2");
  not_utf8.user_email = "ana\xFF@example.com";
  for (const auto& [tokens, message] :
       {std::pair{large,
                  "Store failed: Attribute 'password encoded as UTF-16' is longer than platform "
                  "limit of 2560 chars"},
        std::pair{not_utf8, "Store failed: invalid UTF-8 byte at index 3: 0xFF"}}) {
    SCOPED_TRACE(message);
    const auto saved = save_tokens(tokens);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().message(), message);
    // After each refused save, the item saved before it must still load unchanged.
    const auto loaded = load_tokens();
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded.value(), full_token_record());
  }
}

TEST_F(TokenStoreTest, OtherProgramsFindTheItemByItsAttributesAndLabel) {
  ASSERT_TRUE(save_tokens(full_token_record()).ok());
  const auto looked_up =
      run_command({"secret-tool", "lookup", "service", kService, "user", "oauth_tokens"});
  EXPECT_EQ(looked_up.exit_code, 0);
  // lookup prints the stored secret, so it must equal the serialized record byte for byte.
  EXPECT_EQ(looked_up.output, serialize_tokens(full_token_record()));

  const auto found = run_command({"secret-tool", "search", "--all", "user", "oauth_tokens"});
  EXPECT_NE(found.output.find("label = oauth_tokens.com.aldremhq.corvane\n"), std::string::npos)
      << found.output;
  EXPECT_NE(found.output.find("attribute.service = com.aldremhq.corvane\n"), std::string::npos)
      << found.output;
}

TEST_F(TokenStoreTest, ReadsItemsWrittenByOtherPrograms) {
  store_with_secret_tool(serialize_tokens(full_token_record()));
  const auto loaded = load_tokens();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded.value(), full_token_record());

  // Valid JSON that still lacks expires_at, so the failure comes from the record's fields rather
  // than the syntax.
  const std::string no_expiry = R"({"access_token":"a","refresh_token":"r"})";
  for (const auto& [secret, message] :
       {std::pair<std::string, std::string>{"not a record", "Parse failed: syntax error "},
        {no_expiry, "Parse failed: missing field `expires_at` at line 1 column 40"}}) {
    SCOPED_TRACE(secret);
    store_with_secret_tool(secret);
    const auto unreadable = load_tokens();
    ASSERT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.error().kind, TokenStoreError::Kind::Parse);
    // Compared as a prefix, because the syntax error message continues with position detail.
    EXPECT_TRUE(starts_with(unreadable.error().message(), message)) << unreadable.error().message();
  }
}

TEST_F(TokenStoreTest, CallsLeaveNoSessionOpenOnTheService) {
  const std::string& address = KeyringEnvironment::session()->bus_address();
  const auto before = test_support::open_secret_sessions(address);
  ASSERT_TRUE(before.ok()) << before.error();
  // A session left open by any operation would add up over the rounds and change the count.
  for (int round = 0; round < 67; ++round) {
    ASSERT_TRUE(save_tokens(full_token_record()).ok());
    ASSERT_TRUE(load_tokens().ok());
    ASSERT_TRUE(delete_tokens().ok());
  }
  const auto after = test_support::open_secret_sessions(address);
  ASSERT_TRUE(after.ok()) << after.error();
  EXPECT_EQ(after.value(), before.value());
}

// Death tests: each case runs in a fresh process of its own, with a bus of its own.

// Checks `what` and notes a mismatch in `problems`.
void check(std::string& problems, bool holds, const std::string& what) {
  // Collects every mismatch instead of stopping at the first, so one child run reports them all.
  if (!holds) problems += what + "\n";
}

// The child's end: its findings on standard error, exit code 0 when there are none.
[[noreturn]] void finish(const std::string& problems) {
  std::fputs(problems.c_str(), stderr);
  // std::_Exit skips atexit handlers and static destructors; EXPECT_EXIT then only sees the exit
  // code, and the findings are on standard error.
  std::_Exit(problems.empty() ? 0 : 1);
}

std::string without_service_problems(bool with_bus) {
  test_support::TempFolder nowhere("corvane-nobus");
  std::unique_ptr<test_support::PrivateBus> bus;
  if (with_bus) {
    auto started = test_support::PrivateBus::start();
    if (!started) return "no bus: " + started.error();
    bus = std::move(started).value();
    // setenv only changes the death test's child process, since each EXPECT_EXIT case runs in a
    // process of its own.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
  } else {
    // A socket path inside an empty temporary folder, so connecting to the session bus fails.
    const std::string address = "unix:path=" + (nowhere.path() / "bus").string();
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  }
  test_support::SharedBusConnection shared_bus;

  std::string problems;
  const auto loaded = load_tokens();
  // Without a service, load reports NotFound like a missing item, while save and delete must
  // report unreachable storage.
  check(problems, !loaded.ok() && loaded.error().kind == TokenStoreError::Kind::NotFound,
        "load: " + (loaded.ok() ? "ok" : loaded.error().message()));
  const auto saved = save_tokens(full_token_record());
  check(problems, !saved.ok() && starts_with(saved.error().message(), kUnreachable),
        "save: " + (saved.ok() ? "ok" : saved.error().message()));
  const auto deleted = delete_tokens();
  check(problems, !deleted.ok() && starts_with(deleted.error().message(), kUnreachable),
        "delete: " + (deleted.ok() ? "ok" : deleted.error().message()));
  return problems;
}

TEST(TokenStoreDeathTest, WithoutASecretServiceLoadIsNotFoundAndWritesCannotAccessIt) {
  for (const bool with_bus : {true, false}) {
    SCOPED_TRACE(with_bus ? "a bus without a Secret Service" : "no session bus");
    EXPECT_EXIT(finish(without_service_problems(with_bus)), ::testing::ExitedWithCode(0), "");
  }
}

struct ObjectUnref {
  // Deleter that lets std::unique_ptr release a GObject reference.
  void operator()(gpointer object) const { g_object_unref(object); }
};

bool lock_default_collection() {
  std::unique_ptr<SecretService, ObjectUnref> service(
      secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr));
  if (!service) return false;
  std::unique_ptr<SecretCollection, ObjectUnref> collection(secret_collection_for_alias_sync(
      service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr));
  if (!collection) return false;
  // A one-element GList built on the stack: the default collection is the only object to lock, and
  // nothing is allocated.
  GList objects{collection.get(), nullptr, nullptr};
  // secret_service_lock_sync answers how many objects it locked, so 1 means the one collection was
  // locked.
  return secret_service_lock_sync(service.get(), &objects, nullptr, nullptr, nullptr) == 1;
}

// Answers every call made to it and then does nothing: a prompt put to it never ends. Counts the
// calls in the std::atomic<int> it is given, if any.
GDBusMessage* acknowledge_calls(GDBusConnection* connection, GDBusMessage* message,
                                gboolean incoming, gpointer calls) {
  if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
    // Outgoing messages and anything other than a method call pass through unchanged.
    return message;
  }
  if (calls != nullptr) ++*static_cast<std::atomic<int>*>(calls);
  // Every call gets an empty reply, so the keyring sees its prompt accepted but never gets a
  // result from it.
  GDBusMessage* reply = g_dbus_message_new_method_reply(message);
  g_dbus_connection_send_message(connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                 nullptr);
  g_object_unref(reply);
  g_object_unref(message);
  // Releasing the message and returning nullptr drops it, so no handler on this connection sees
  // it.
  return nullptr;
}

// A stand-in for the desktop's password prompter that never shows its prompt.
std::unique_ptr<GDBusConnection, ObjectUnref> start_silent_prompter(
    const std::string& address, std::atomic<int>* calls = nullptr) {
  std::unique_ptr<GDBusConnection, ObjectUnref> connection(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr));
  if (!connection) return connection;
  // The filter is installed before the name is requested, so no call can reach this connection
  // unfiltered.
  g_dbus_connection_add_filter(connection.get(), acknowledge_calls, calls, nullptr);
  GVariant* owned = g_dbus_connection_call_sync(
      connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", "org.gnome.keyring.SystemPrompter", 4u), nullptr,
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  // On failure the connection's unique_ptr releases it, and the caller gets an empty pointer.
  if (owned == nullptr) return nullptr;
  g_variant_unref(owned);
  return connection;
}

std::string locked_collection_problems() {
  auto session = test_support::KeyringSession::start();
  if (!session) return "no keyring: " + session.error();
  setenv("DBUS_SESSION_BUS_ADDRESS", session.value()->bus_address().c_str(), 1);
  test_support::SharedBusConnection shared_bus;
  // The item must exist before locking, so the later calls hit a locked item rather than a missing
  // one.
  if (!save_tokens(full_token_record()).ok() || !lock_default_collection()) return "cannot lock";

  // No prompter on this bus: the keyring turns the unlock prompt down at once.
  std::string problems;
  const auto loaded = load_tokens();
  check(problems, !loaded.ok() && loaded.error().kind == TokenStoreError::Kind::NotFound,
        "locked load: " + (loaded.ok() ? "ok" : loaded.error().message()));
  const auto saved = save_tokens(full_token_record("refresh-2"));
  check(problems,
        !saved.ok() &&
            starts_with(saved.error().message(), "Store failed: Platform secure storage failure: "),
        "locked save: " + (saved.ok() ? "ok" : saved.error().message()));
  const auto deleted = delete_tokens();
  // A delete on the locked collection reports kNoEntry, the same message as when there is no item.
  check(problems, !deleted.ok() && deleted.error().message() == kNoEntry,
        "locked delete: " + (deleted.ok() ? "ok" : deleted.error().message()));

  // A prompter that never shows its prompt: the operations give up at the deadline.
  const auto prompter = start_silent_prompter(session.value()->bus_address());
  if (!prompter) return problems + "no prompter\n";
  // A short deadline, so the calls waiting on the silent prompter give up after about half a
  // second.
  set_token_store_seams_for_tests({.deadline = std::chrono::milliseconds(500)});
  const auto waited_load = load_tokens();
  // After the deadline, load still answers NotFound, while save reports unreachable storage.
  check(problems, !waited_load.ok() && waited_load.error().kind == TokenStoreError::Kind::NotFound,
        "prompted load: " + (waited_load.ok() ? "ok" : waited_load.error().message()));
  const auto waited_save = save_tokens(full_token_record("refresh-2"));
  check(problems, !waited_save.ok() && starts_with(waited_save.error().message(), kUnreachable),
        "prompted save: " + (waited_save.ok() ? "ok" : waited_save.error().message()));
  return problems;
}

TEST(TokenStoreDeathTest, ALockedCollectionNeverHoldsTheCallerBeyondTheDeadline) {
  EXPECT_EXIT(finish(locked_collection_problems()), ::testing::ExitedWithCode(0), "");
}

// What an operation answered: "ok" or its error's message.
using Operation = std::string (*)();

std::string load_answer() {
  // Folds the result into one string, so the test can pass the operation around as a plain
  // function pointer.
  const auto loaded = load_tokens();
  return loaded.ok() ? "ok" : loaded.error().message();
}

std::string save_answer() {
  const auto saved = save_tokens(full_token_record("refresh-2"));
  return saved.ok() ? "ok" : saved.error().message();
}

// The keyring is killed while `operation` waits for its unlock prompt: the operation answers as
// unreachable storage (`expected` or starting with it) long before its deadline, and the page was
// told of the prompt and then that no call waits.
std::string keyring_killed_problems(Operation operation, const std::string& expected) {
  auto session = test_support::KeyringSession::start();
  if (!session) return "no keyring: " + session.error();
  setenv("DBUS_SESSION_BUS_ADDRESS", session.value()->bus_address().c_str(), 1);
  test_support::SharedBusConnection shared_bus;
  if (!save_tokens(full_token_record()).ok() || !lock_default_collection()) return "cannot lock";
  std::atomic<int> prompter_calls{0};
  const auto prompter = start_silent_prompter(session.value()->bus_address(), &prompter_calls);
  if (!prompter) return "no prompter";
  const auto app = test_support::FakeApp::create();
  session::announce_keyring_prompts(app);
  // With a one-hour deadline, an answer inside the 30-second wait can only come from the keyring
  // being killed, not from the timeout.
  set_token_store_seams_for_tests({.deadline = std::chrono::hours(1)});

  std::promise<std::string> answered;
  auto answer = answered.get_future();
  // Detached, so a call that never returns does not block this function; the child process then
  // ends through finish.
  std::thread([operation, answered = std::move(answered)]() mutable {
    answered.set_value(operation());
  }).detach();
  // Waits up to 15 seconds, polling every 10 ms, until the prompter has been called, so the kill
  // lands while the prompt is pending.
  const gint64 asked_by = g_get_monotonic_time() + 15 * G_USEC_PER_SEC;
  while (prompter_calls.load() == 0 && g_get_monotonic_time() < asked_by) g_usleep(10'000);
  if (prompter_calls.load() == 0) return "the keyring never asked for its prompt";
  session.value()->kill_keyring();

  std::string problems;
  // Far below the deadline; the operation is left running when it has not answered.
  if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    return "no answer after the keyring was killed\n";
  }
  const std::string message = answer.get();
  check(problems, starts_with(message, expected), "answer: " + message);
  std::string told;
  // Joins every event as " name payload" so the list of events can be compared as one string.
  for (const auto& event : app->events()) told += " " + event.name + " " + event.payload.dump();
  // Exactly two events in this order: the prompt starts waiting, then no call waits any more.
  check(problems, told == R"( keyring-prompt {"waiting":true} keyring-prompt {"waiting":false})",
        "events:" + told);
  return problems;
}

TEST(TokenStoreDeathTest, AKeyringKilledWhileItsPromptWaitsEndsTheCall) {
  // Each case holds a name, the operation and the expected answer or its prefix; each runs in a
  // death-test child of its own.
  for (const auto& [name, operation, expected] :
       {std::tuple{"load", &load_answer, std::string("No credentials found")},
        std::tuple{"save", &save_answer, kUnreachable + "the Secret Service left the bus"}}) {
    SCOPED_TRACE(name);
    EXPECT_EXIT(finish(keyring_killed_problems(operation, expected)), ::testing::ExitedWithCode(0),
                "");
  }
}

// gnome-keyring's Secret Service on the session bus of DBUS_SESSION_BUS_ADDRESS, its files in
// `folder` (kept between runs), the login collection unlocked with "test". SIGTERM when it goes.
class KeyringDaemon {
 public:
  explicit KeyringDaemon(const std::filesystem::path& folder) {
    std::vector<std::string> env = {
        "PATH=/usr/bin:/bin",
        "DBUS_SESSION_BUS_ADDRESS=" + std::string(std::getenv("DBUS_SESSION_BUS_ADDRESS"))};
    // HOME and every XDG folder point at `folder`, so a daemon started later on the same folder
    // finds the same keyring files.
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
      env.push_back(std::string(name) + "=" + folder.string());
    }
    // The runtime folder is created and made accessible to its owner alone before the daemon
    // starts.
    std::filesystem::create_directories(folder / "run");
    std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all);
    env.push_back("XDG_RUNTIME_DIR=" + (folder / "run").string());
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const char* argv[] = {"gnome-keyring-daemon", "--foreground", "--unlock",
                          "--components=secrets", nullptr};
    gint input = -1;
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // G_SPAWN_DO_NOT_REAP_CHILD keeps the pid waitable for stop; output and errors go to
    // /dev/null, and stdin comes back as `input`.
    if (!g_spawn_async_with_pipes_and_fds(
            nullptr, argv, envp.data(),
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
            nullptr, -1, null_fd, null_fd, nullptr, nullptr, 0, &pid_, &input, nullptr, nullptr,
            nullptr)) {
      // A failed spawn leaves pid_ at -1, so stop does nothing.
      pid_ = -1;
    }
    ::close(null_fd);
    if (input >= 0) {
      // With --unlock the daemon reads the password from standard input; closing it ends the
      // password.
      [[maybe_unused]] const auto written = ::write(input, "test", 4);
      ::close(input);
    }
  }
  ~KeyringDaemon() { stop(); }
  KeyringDaemon(const KeyringDaemon&) = delete;
  KeyringDaemon& operator=(const KeyringDaemon&) = delete;

  void stop() {
    if (pid_ < 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  GPid pid_ = -1;
};

// Whether the Secret Service's name reaches `owned` within 15 seconds.
bool await_secret_service(bool owned) {
  std::unique_ptr<GDBusConnection, ObjectUnref> bus(
      g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return false;
  const gint64 deadline = g_get_monotonic_time() + 15 * G_USEC_PER_SEC;
  while (g_get_monotonic_time() < deadline) {
    // A failed call or a missing answer counts as "no owner", so waiting for false also succeeds
    // when the bus cannot be asked.
    GVariant* answer = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    gboolean has_owner = FALSE;
    if (answer != nullptr) {
      g_variant_get(answer, "(b)", &has_owner);
      g_variant_unref(answer);
    }
    // Checked before sleeping, so a name already in the wanted state returns at once.
    if (static_cast<bool>(has_owner) == owned) return true;
    g_usleep(20'000);
  }
  return false;
}

// The desktop's Secret Service fails while an unlock prompt waits, and a new one takes its
// place (started again and unlocked): the next calls reach the new service.
std::string service_started_again_problems() {
  auto bus = test_support::PrivateBus::start();
  if (!bus) return "no bus: " + bus.error();
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.value()->address().c_str(), 1);
  test_support::SharedBusConnection shared_bus;
  test_support::TempFolder files("corvane-keyring-files");

  std::string problems;
  {
    // The daemon is stopped with SIGTERM when this block ends, after the prompted load has given
    // up at its 500 ms deadline.
    KeyringDaemon first(files.path());
    if (!await_secret_service(true)) return "the first keyring did not come up";
    if (!save_tokens(full_token_record()).ok() || !lock_default_collection()) {
      return "cannot store and lock";
    }
    // The prompter connection is released with this block too, before the daemon stops.
    const auto prompter = start_silent_prompter(bus.value()->address());
    if (!prompter) return "no prompter";
    set_token_store_seams_for_tests({.deadline = std::chrono::milliseconds(500)});
    const auto waited = load_tokens();
    check(problems, !waited.ok() && waited.error().kind == TokenStoreError::Kind::NotFound,
          "prompted load: " + (waited.ok() ? "ok" : waited.error().message()));
  }
  // The first daemon's name must be gone before the second starts, so the second can take it.
  if (!await_secret_service(false)) return problems + "the first keyring did not end\n";

  KeyringDaemon second(files.path());
  if (!await_secret_service(true)) return problems + "the second keyring did not come up\n";
  // A long deadline, so these calls can succeed only by reaching the new service.
  set_token_store_seams_for_tests({.deadline = std::chrono::seconds(20)});
  // Two saves in a row check that replacing the item also works on the new service.
  for (const char* refresh : {"refresh-2", "refresh-3"}) {
    const auto saved = save_tokens(full_token_record(refresh));
    check(problems, saved.ok(),
          std::string("save ") + refresh + ": " + (saved.ok() ? "ok" : saved.error().message()));
  }
  const auto loaded = load_tokens();
  // Only the later save's refresh token should come back.
  check(problems, loaded.ok() && loaded.value().refresh_token == "refresh-3",
        "load: " + (loaded.ok() ? loaded.value().refresh_token : loaded.error().message()));
  return problems;
}

TEST(TokenStoreDeathTest, AfterAFailureTheNextCallsReachTheServiceThatReplacedTheFailedOne) {
  EXPECT_EXIT(finish(service_started_again_problems()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace corvane_desktop::tokens
