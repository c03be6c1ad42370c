/*
 * Tests append_diagnostics_log, which adds the given text and one line feed to diagnostics.log
 * under the .aldrem/logs folder of the user's home, creating the folders and the file as needed.
 * Each test runs with HOME pointed at a fresh folder inside a temporary root. With HOME unset or
 * empty, the brand folder falls back to the password database home. A forked child that runs as a
 * user unknown to that database checks the fallback to the current folder. Failures are checked by
 * their message prefix followed by the OS error text.
 */
#include "commands/diagnostics_log.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/brand_folder.hpp"
#include "test_env.hpp"

namespace corvane_desktop::commands {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode so that CR, LF and NUL bytes are compared exactly.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Creates or truncates the file and writes the content in binary mode.
void write_file(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// A temporary root with a fresh HOME inside it; HOME is put back afterwards.
class DiagnosticsLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty root_ means TempFolder made no folder, so no test may go on.
    ASSERT_FALSE(root_.empty()) << "mkdtemp failed";
    fs::create_directory(home_);
    env_.set("HOME", home_.string());
  }

  fs::path brand() const { return home_ / ".aldrem"; }
  fs::path logs() const { return brand() / "logs"; }
  fs::path log_file() const { return logs() / "diagnostics.log"; }

  test_support::TempFolder temp_{"corvane-diag"};
  // root_ and home_ are built from temp_, which works only because members are initialised in
  // declaration order, temp_ first.
  fs::path root_ = temp_.path();
  fs::path home_ = root_ / "home";
  test_support::ScopedEnvironment env_;
};

TEST_F(DiagnosticsLog, FirstCallCreatesTheBrandFolderLogsAndFile) {
  // With the umask cleared, the mode checked below is exactly the one the file is created with
  // (0644), not one narrowed by the process umask. The umask is restored before any assertion can
  // return early.
  const mode_t old_mask = umask(0);
  Status status = append_diagnostics_log("hello");
  umask(old_mask);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_TRUE(fs::is_directory(logs()));
  EXPECT_EQ(read_file(log_file()), "hello\n");
  EXPECT_EQ(fs::status(log_file()).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                      fs::perms::group_read |
                                                      fs::perms::others_read);
}

TEST_F(DiagnosticsLog, EachTextIsFollowedByOneLineFeed) {
  struct Case {
    std::vector<std::string> texts;
    std::string content;
  };
  // Worked cases: a text already ending in LF gets a second one, CRLF is kept as is, an empty text
  // writes just LF, and a NUL inside the 10-character string is written rather than ending the
  // text.
  const Case cases[] = {
      {{"a", "b"}, "a\nb\n"},
      {{""}, "\n"},
      {{"ends with its own\n"}, "ends with its own\n\n"},
      {{"{\n  \"bridge\": \"ok\"\n}"}, "{\n  \"bridge\": \"ok\"\n}\n"},
      {{"crlf stays\r\n", ""}, "crlf stays\r\n\n\n"},
      {{std::string("nul\0inside", 10)}, std::string("nul\0inside\n", 11)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.texts));
    // Removing the brand folder makes each case start from a missing file, so the content holds
    // only that case's texts.
    fs::remove_all(brand());
    for (const auto& text : c.texts) {
      Status status = append_diagnostics_log(text);
      ASSERT_TRUE(status.ok()) << status.error();
    }
    EXPECT_EQ(read_file(log_file()), c.content);
  }
}

TEST_F(DiagnosticsLog, AppendsToWhatIsThereAndToWhatOthersAppendMeanwhile) {
  fs::create_directories(logs());
  write_file(log_file(), "older\n");
  ASSERT_TRUE(append_diagnostics_log("first").ok());
  // Another writer appends between the two calls. The expected content shows that the second call
  // writes at the end of the file as it is then, not at an earlier position.
  std::ofstream(log_file(), std::ios::binary | std::ios::app) << "other process\n";
  ASSERT_TRUE(append_diagnostics_log("second").ok());
  EXPECT_EQ(read_file(log_file()), "older\nfirst\nother process\nsecond\n");
}

TEST_F(DiagnosticsLog, LogsFolderThatCannotBeCreatedWritesNothing) {
  // A file stands where a folder belongs.
  for (const char* blocker : {".aldrem/logs", ".aldrem"}) {
    SCOPED_TRACE(blocker);
    fs::remove_all(brand());
    // For ".aldrem/logs" this makes .aldrem; for ".aldrem" the parent is the home folder, which
    // already exists. Either way, creating the logs folder then fails with ENOTDIR, and the
    // blocking file keeps its content.
    fs::create_directories((home_ / blocker).parent_path());
    write_file(home_ / blocker, "keep");
    Status status = append_diagnostics_log("text");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Cannot create log dir: " + platform::os_error_text(ENOTDIR));
    EXPECT_EQ(read_file(home_ / blocker), "keep");
    EXPECT_FALSE(fs::exists(log_file()));
  }
}

TEST_F(DiagnosticsLog, FileThatCannotBeOpenedKeepsTheFolder) {
  fs::create_directories(log_file());  // a folder where the file belongs
  Status status = append_diagnostics_log("text");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "Cannot open diagnostics log: " + platform::os_error_text(EISDIR));
  // The logs folder made before the open failed stays in place.
  EXPECT_TRUE(fs::is_directory(logs()));
}

TEST_F(DiagnosticsLog, FailedWriteIsReported) {
  // /dev/full accepts opening but fails every write with ENOSPC; the symlink makes the log path
  // open it.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  fs::create_directories(logs());
  fs::create_symlink("/dev/full", log_file());
  Status status = append_diagnostics_log("text");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "Cannot write diagnostics log: " + platform::os_error_text(ENOSPC));
}

TEST_F(DiagnosticsLog, WithoutHomeTheBrandFolderIsBelowThePasswordDatabaseHome) {
  const passwd* entry = getpwuid(getuid());
  if (!entry || !entry->pw_dir || !*entry->pw_dir) GTEST_SKIP() << "no password entry";
  // HOME set to empty counts the same as HOME missing; the fixture's environment guard puts HOME
  // back afterwards.
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "HOME empty" : "HOME unset");
    if (empty) {
      setenv("HOME", "", 1);
    } else {
      unsetenv("HOME");
    }
    EXPECT_EQ(platform::brand_logs_folder(), fs::path(entry->pw_dir) / ".aldrem" / "logs");
  }
}

// Child side of the next test: become a user the password database does not know (through a
// user namespace, or as root by changing user), leave HOME unset and append from `folder`.
// Exit codes: 0 appended, 1 the append failed, 77 the user could not be hidden.
[[noreturn]] void append_as_unknown_user(const fs::path& folder) {
  // Counts up from 54321 to the first uid the password database does not know, stopping at 60000.
  // If that one is known too, the check below exits with 77.
  uid_t unknown = 54321;
  while (getpwuid(unknown) && unknown < 60000) ++unknown;
  const uid_t outside = geteuid();
  bool hidden = false;
  // A new user namespace starts with no uid map. Writing one line maps the unknown uid inside to
  // the caller's effective uid outside, after which getuid returns the unknown uid.
  if (unshare(CLONE_NEWUSER) == 0) {
    std::ofstream map("/proc/self/uid_map");
    map << unknown << ' ' << outside << " 1\n";
    map.close();
    hidden = map.good() && getuid() == unknown;
  } else if (outside == 0) {
    // Without user namespaces only root can switch user. The folder is handed to the unknown uid
    // first, so the child can still write there after setuid drops root.
    hidden = chown(folder.c_str(), unknown, static_cast<gid_t>(-1)) == 0 && setuid(unknown) == 0;
  }
  if (!hidden || getpwuid(getuid())) _exit(77);
  unsetenv("HOME");
  if (chdir(folder.c_str()) != 0) _exit(1);
  // _exit skips the exit handlers and stream flushing inherited from the parent, so only the exit
  // code reports back.
  _exit(append_diagnostics_log("no profile").ok() ? 0 : 1);
}

TEST_F(DiagnosticsLog, WithoutAnyProfileTheFileIsBelowTheCurrentFolder) {
  const fs::path work = root_ / "work";
  fs::create_directory(work);
  // Forking keeps the namespace and user change away from the test process itself.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) append_as_unknown_user(work);
  int wait_status = 0;
  ASSERT_EQ(waitpid(child, &wait_status, 0), child);
  ASSERT_TRUE(WIFEXITED(wait_status));
  if (WEXITSTATUS(wait_status) == 77) GTEST_SKIP() << "cannot run as a user without a profile";
  ASSERT_EQ(WEXITSTATUS(wait_status), 0);
  EXPECT_EQ(read_file(work / ".aldrem" / "logs" / "diagnostics.log"), "no profile\n");
  // Nothing was written below the fixture's home, which the child could not find without HOME.
  EXPECT_FALSE(fs::exists(home_ / ".aldrem"));
}

}  // namespace
}  // namespace corvane_desktop::commands
