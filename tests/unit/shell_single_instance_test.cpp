/*
 * Tests single-instance handling. The first acquire of an id becomes the primary and listens on a
 * private Unix socket under XDG_RUNTIME_DIR. Each later acquire hands its arguments and working
 * folder over as one newline-terminated JSON message and returns without a primary. The primary's
 * callback delivers each SecondLaunch only while the default GLib main context is iterated, so
 * later launches run on another thread through pump_while, and tests call drain_main_context
 * before reading received_. A ".lock" file beside the socket, held with flock, serialises first
 * launches, and raw-socket tests check that malformed or oversized messages get no reply and are
 * not delivered.
 */
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "shell/single_instance.hpp"
#include "shell_temp_env.hpp"

namespace corvane_desktop::shell {
namespace {

constexpr std::string_view kId = "com.example.corvane-test";

// Runs `work` on another thread while this thread serves the default main context.
template <class F>
auto pump_while(F work) {
  auto future = std::async(std::launch::async, std::move(work));
  while (future.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  return future.get();
}

// Twenty rounds of dispatching with 1 ms pauses, about 20 ms in all, so events that become ready a
// little later, such as data arriving on a connection, are also dispatched.
void drain_main_context() {
  for (int i = 0; i < 20; ++i) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Sends raw bytes to the socket and answers what came back before the other side closed.
std::string send_raw(const std::filesystem::path& socket_path, const std::string& bytes) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sockaddr_un was zeroed and at most size - 1 bytes are copied, so the path stays
  // zero-terminated.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
  // A distinct marker, so that a refused connection cannot pass for the empty answer the junk
  // tests expect.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return "<no connection>";
  }
  // A 10 s receive timeout keeps a primary that never closes from hanging the test.
  timeval timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  for (std::size_t sent = 0; sent < bytes.size();) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the test process.
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the primary may close on an oversized message
    sent += static_cast<std::size_t>(n);
  }
  // Half-closing marks the end of the message; this is how the primary sees input that ends
  // without a newline.
  shutdown(fd, SHUT_WR);
  std::string answer;
  char chunk[64];
  // Reads until the primary closes (0) or an error occurs; for rejected input the answer is empty.
  for (ssize_t n; (n = recv(fd, chunk, sizeof(chunk), 0)) > 0;) answer.append(chunk, n);
  close(fd);
  return answer;
}

class SingleInstanceTest : public test::TempEnvTest {
 protected:
  // The primary is released before draining, so anything it leaves queued on the main context runs
  // before the temporary folders are removed.
  void TearDown() override {
    primary_.reset();
    drain_main_context();
    test::TempEnvTest::TearDown();
  }

  // Acquires with an empty launch; the callback appends every later launch to received_.
  void become_primary() {
    auto acquired = SingleInstance::acquire(
        kId, {}, [this](SecondLaunch launch) { received_.push_back(std::move(launch)); });
    ASSERT_TRUE(acquired) << acquired.error();
    ASSERT_EQ(acquired->role, Acquisition::Role::kPrimary);
    primary_ = std::move(acquired->primary);
  }

  // A later launch, made from another thread while this one serves the main loop.
  Result<Acquisition> launch(SecondLaunch launch) {
    // nullptr callback, because this launch is expected to hand over. Capturing by reference is
    // fine because pump_while returns only after the worker finishes.
    return pump_while([&] { return SingleInstance::acquire(kId, launch, nullptr); });
  }
  // A later launch with `args` that the primary alone receives, unchanged.
  void expect_handed_over(const std::vector<std::string>& args) {
    ASSERT_TRUE(launch({args, "/"}));
    drain_main_context();
    // Exactly one record, so nothing may have arrived earlier in the test.
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].args, args);
  }

  std::unique_ptr<SingleInstance> primary_;
  std::vector<SecondLaunch> received_;
};

TEST_F(SingleInstanceTest, SecondLaunchHandsOverArgumentsAndFolder) {
  become_primary();
  struct stat info {};
  // The socket has mode 0600 and lives in the XDG_RUNTIME_DIR the fixture set, root_/run.
  ASSERT_EQ(stat(primary_->socket_path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(primary_->socket_path().parent_path(), root_ / "run");

  // An empty-string argument must survive as its own element.
  auto second = launch({{"aldrem-corvane://auth/callback?token=abc", "--x", ""}, "/some/folder"});
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->role, Acquisition::Role::kHandedOver);
  EXPECT_EQ(second->primary, nullptr);
  drain_main_context();
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].args,
            (std::vector<std::string>{"aldrem-corvane://auth/callback?token=abc", "--x", ""}));
  EXPECT_EQ(received_[0].working_folder, "/some/folder");

  // Every later launch arrives, not only the first.
  ASSERT_TRUE(launch({{}, "/"}));
  drain_main_context();
  ASSERT_EQ(received_.size(), 2u);
  EXPECT_TRUE(received_[1].args.empty());
}

TEST_F(SingleInstanceTest, ArgumentsThatAreNotUtf8ArriveWithReplacementCharacters) {
  become_primary();
  // An invalid byte (\xff) and a truncated two-byte sequence (\xc3) each become U+FFFD, encoded EF
  // BF BD.
  ASSERT_TRUE(launch({{"a\xff"
                       "b"},
                      "/tmp/\xc3"}));
  drain_main_context();
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].args[0],
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(received_[0].working_folder, "/tmp/\xEF\xBF\xBD");
}

TEST_F(SingleInstanceTest, ReleasedOrStaleSocketIsTakenOver) {
  become_primary();
  const auto socket_path = primary_->socket_path();
  // Releasing the primary removes its socket file.
  primary_.reset();
  EXPECT_FALSE(std::filesystem::exists(socket_path));

  // A socket file left by a process that died: bound, nobody listening.
  int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
  // bind creates the socket file; closing without listen leaves a file that refuses connections.
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  close(stale);
  ASSERT_TRUE(std::filesystem::exists(socket_path));

  // The new primary must take over the stale file, and a later launch must reach it.
  become_primary();
  expect_handed_over({"again"});
}

TEST_F(SingleInstanceTest, JunkFromAConnectingProcessIsIgnored) {
  become_primary();
  // The max_launch_message_size() 'x' bytes alone exceed the limit, and no newline follows them.
  const std::string oversized = "{\"args\":[\"" + std::string(max_launch_message_size(), 'x');
  const std::vector<std::string> junk = {
      "",
      "garbage\n",
      "[1, 2]\n",
      "{\"args\": \"not a list\", \"cwd\": \"/\"}\n",
      "{\"args\": [1], \"cwd\": \"/\"}\n",
      "{\"args\": [], \"cwd\": 7}\n",
      "{\"args\": [\"\xff\"], \"cwd\": \"/\"}\n",  // not UTF-8
      "{\"args\": [], \"cwd\": \"/\"}",            // no newline before the end
      oversized,
  };
  // Each piece of junk is dropped with no reply; the empty first entry is a connection that sends
  // nothing.
  for (const auto& bytes : junk) {
    SCOPED_TRACE(bytes.substr(0, 40));
    EXPECT_EQ(pump_while([&] { return send_raw(primary_->socket_path(), bytes); }), "");
  }
  drain_main_context();
  EXPECT_TRUE(received_.empty());

  // Junk does not stop the primary from serving the next launch.
  expect_handed_over({"after junk"});
}

TEST_F(SingleInstanceTest, ArgumentListAsLongAsTheSystemAllowsArrivesWhole) {
  become_primary();
  // 2 MiB of arguments, half of them bytes that are written escaped, six bytes each.
  SecondLaunch big{{}, "/some/folder"};
  // Each argument is one byte under 128 KiB, the Linux limit for a single argument including its
  // terminating zero. Even indexes are filled with 'x', odd ones with \x01.
  for (int i = 0; i < 16; ++i) big.args.emplace_back(128 * 1024 - 1, i % 2 == 0 ? 'x' : '\x01');
  big.args.emplace_back("aldrem-corvane://auth/callback?token=abc");
  // 8 × 131071 control bytes at six bytes each make 6,291,408 bytes; with the 1,048,568 'x' bytes
  // and the rest, the line passes 6 MiB.
  ASSERT_GT(encode_launch_message(big).size(), 6u * 1024 * 1024);

  auto second = launch(big);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->role, Acquisition::Role::kHandedOver);
  drain_main_context();
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].args.back(), "aldrem-corvane://auth/callback?token=abc");
  // EXPECT_TRUE rather than EXPECT_EQ, so that a failure does not print megabytes of arguments.
  EXPECT_TRUE(received_[0].args == big.args);
  EXPECT_EQ(received_[0].working_folder, "/some/folder");
}

TEST(LaunchMessage, OnlyTheMessageFormDecodes) {
  // 100000 nested arrays under "args" must be refused, not decoded.
  const std::string deep =
      "{\"args\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"cwd\":\"/\"}";
  struct Case {
    std::string line;
    bool decodes;
  };
  // A message must be an object holding an array of strings under "args" and a string under "cwd".
  // Anything after the object, even after a NUL, makes the line fail.
  const Case cases[] = {
      {R"({"args":["a",""],"cwd":"/w"})", true},
      {R"({"cwd":"/w","args":[],"extra":{"x":[1]}})", true},  // unknown fields are ignored
      {R"({"args":["a"],"cwd":"/w","args":5})", false},       // the last of a repeated key counts
      {R"({"args":["a"]})", false},
      {R"({"args":null,"cwd":"/"})", false},
      {R"({"args":[null],"cwd":"/"})", false},
      {R"({"args":[],"cwd":null})", false},
      {R"({"args":[],"cwd":["/"]})", false},
      {R"(["args","cwd"])", false},
      {"null", false},
      {deep, false},
      {std::string(R"({"args":[],"cwd":"/"})") + '\0' + "junk", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 60));
    EXPECT_EQ(decode_launch_message(c.line).has_value(), c.decodes);
  }
  auto decoded = decode_launch_message(R"({"args":["a\u0000b"],"cwd":"/w"})");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->args, std::vector<std::string>{std::string("a\0b", 3)});
  EXPECT_EQ(decoded->working_folder, "/w");
}

TEST_F(SingleInstanceTest, LaunchWaitsWhileAnotherFirstLaunchHoldsTheLock) {
  // The lock file is the socket path with ".lock" appended.
  const auto lock_path = single_instance_socket_path(kId).native() + ".lock";
  int holder = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  auto waiting =
      std::async(std::launch::async, [] { return SingleInstance::acquire(kId, {}, nullptr); });
  // 200 ms gives the waiting acquire time to reach the held lock; it cannot finish until close
  // releases it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  close(holder);  // the other launch gave up before listening
  auto acquired = waiting.get();
  ASSERT_TRUE(acquired) << acquired.error();
  // Nobody listened while the lock was held, so the waiting launch becomes primary itself.
  EXPECT_EQ(acquired->role, Acquisition::Role::kPrimary);
}

TEST_F(SingleInstanceTest, SimultaneousFirstLaunchesGiveOnePrimary) {
  auto first_launch = [this](std::string name) {
    return SingleInstance::acquire(kId, {{name}, "/"}, [this](SecondLaunch launch) {
      received_.push_back(std::move(launch));
    });
  };
  // pump_while is needed because whichever launch loses must hand over to the winner, whose
  // connections are served on this thread.
  auto [a, b] = pump_while([&] {
    auto one = std::async(std::launch::async, first_launch, "a");
    auto two = std::async(std::launch::async, first_launch, "b");
    return std::pair(one.get(), two.get());
  });
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(b) << b.error();
  // Exactly one of the two results is the primary.
  ASSERT_NE(a->role, b->role);
  auto& primary = a->role == Acquisition::Role::kPrimary ? *a : *b;
  drain_main_context();
  ASSERT_EQ(received_.size(), 1u);
  // The primary's own launch is not delivered; only the other launch's name arrives.
  EXPECT_EQ(received_[0].args[0], a->role == Acquisition::Role::kPrimary ? "b" : "a");
  // Releases the winner's socket explicitly, as primary_ is not used in this test.
  primary.primary.reset();
}

}  // namespace
}  // namespace corvane_desktop::shell
