// The host's own export download: a Bridge on loopback, the files written to a folder.
#include "commands/bridge_export.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "commands/export_runs.hpp"
#include "loopback_listener.hpp"
#include "platform/download_folder.hpp"
#include "test_env.hpp"

namespace corvane_desktop::commands {
namespace {

namespace fs = std::filesystem;

// Answers one request with `response` as raw bytes, then closes the connection. Given `rest`, it
// sends that too once released (or going), and closes the connection only then.
class OneShotServer {
 public:
  // Listens before the thread starts, so a client can connect as soon as the constructor returns.
  // The thread serves a single connection: it reads the request head, keeps its first line and
  // sends response. When rest is given, it waits for release before sending that too.
  explicit OneShotServer(std::string response, std::optional<std::string> rest = std::nullopt) {
    listener_ = test_support::listen_on_loopback(port_);
    thread_ = std::thread([this, response = std::move(response), rest = std::move(rest)] {
      // accept fails once the destructor shuts the listener down with no client, and the thread
      // just ends.
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      std::string head;
      char byte;
      // Reading one byte at a time stops right after the blank line that ends the head, so no part
      // of a request body is consumed.
      while (head.find("\r\n\r\n") == std::string::npos && ::read(client, &byte, 1) == 1) {
        head.push_back(byte);
      }
      request_line_ = head.substr(0, head.find("\r\n"));
      send_all(client, response);
      if (rest) {
        std::unique_lock held(lock_);
        // The predicate form returns at once if release came before the wait began.
        go_.wait(held, [this] { return released_; });
        send_all(client, *rest);
      }
      ::close(client);
    });
  }
  // Releasing first lets a thread that is waiting to send rest finish. Shutting the listener down
  // wakes an accept still waiting, and only then can join return and the socket be closed.
  ~OneShotServer() {
    release();
    ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Joining waits for the exchange to end, which makes the thread's write of request_line_ visible
  // here; when rest was given, it also waits for release.
  const std::string& request_line() {
    if (thread_.joinable()) thread_.join();
    return request_line_;
  }
  void release() {
    std::lock_guard held(lock_);
    released_ = true;
    go_.notify_all();
  }

 private:
  // Loops because send may take only part of the buffer. MSG_NOSIGNAL makes a peer that has gone
  // away give an error rather than SIGPIPE, and any error simply stops sending.
  static void send_all(int client, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string request_line_;
  std::mutex lock_;
  std::condition_variable go_;
  bool released_ = false;
};

// Content-Length always counts the whole body, so a test that sends only part of this string
// leaves the client expecting more than arrives.
std::string http(const std::string& body, std::string_view status = "200 OK") {
  return "HTTP/1.1 " + std::string(status) +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// The files text is inserted as given, so a case may put duplicate names or values of any type
// into it.
std::string envelope(const std::string& files) {
  return R"({"success":true,"data":{"jobId":"j1","files":)" + files + "}}";
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every entry of the folder with its contents, hidden ones included.
std::map<std::string, std::string> folder_files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  // Keyed by name, so comparing the whole map also proves that no temporary or extra file was
  // left.
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = read_file(entry.path());
  }
  return files;
}

class BridgeExport : public ::testing::Test {
 protected:
  // Every run asks for job "j1" in format "fhir", with the suggested name used when just one file
  // comes back.
  nlohmann::ordered_json run(const std::string& base, const fs::path& folder) {
    return save_bridge_export(
        ExportRequest{base, "j1", "fhir", "corvane-population-j1.json", folder});
  }
  test_support::TempFolder temp_{"corvane-export"};
  // temp_ is declared first, so its folder exists when folder_ copies its path.
  fs::path folder_ = temp_.path();
};

TEST_F(BridgeExport, SavesTheFilesUnderTheirNamesDecoded) {
  struct Case {
    std::string files;
    std::map<std::string, std::string> saved;
  };
  const Case cases[] = {
      // One file takes the page's name, whatever the Bridge calls it.
      {R"({"population.json":"{\"a\":[1,2]}\n\t\u00e9\ud83d\ude00\ud800x\/"})",
       {{"corvane-population-j1.json", "{\"a\":[1,2]}\n\t\xc3\xa9\xf0\x9f\x98\x80\xef\xbf\xbdx/"}}},
      // Several keep theirs; the last of two equal names wins.
      {R"({"b.csv":"old","a.csv":"A","b.csv":"B"})", {{"a.csv", "A"}, {"b.csv", "B"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files);
    // Each case starts from an empty folder.
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    OneShotServer bridge(http(envelope(c.files)));
    EXPECT_EQ(run(bridge.base(), folder_).dump(), R"({"outcome":"saved"})");
    EXPECT_EQ(folder_files(folder_), c.saved);
  }
}

TEST_F(BridgeExport, NeverWritesOverAFileAndAsksForTheJobsOwnPath) {
  std::ofstream(folder_ / "corvane-population-j1.json") << "earlier";
  OneShotServer bridge(http(envelope(R"({"x":"new"})")));
  EXPECT_EQ(save_bridge_export(ExportRequest{bridge.base(), "j/1?", "fhir",
                                             "corvane-population-j1.json", folder_})["outcome"],
            "saved");
  // The job id is percent-encoded as one path segment, "/" as %2F and "?" as %3F. Because the
  // suggested name is taken, the new file gets " (1)" before its extension, and the earlier file
  // keeps its text.
  EXPECT_EQ(bridge.request_line(),
            "GET /api/corvane/generate/j%2F1%3F/download?format=fhir HTTP/1.1");
  EXPECT_EQ(folder_files(folder_),
            (std::map<std::string, std::string>{{"corvane-population-j1.json", "earlier"},
                                                {"corvane-population-j1 (1).json", "new"}}));
}

TEST_F(BridgeExport, AnAnswerWithoutFilesGoesBackToThePage) {
  struct Case {
    std::string response;
    std::string answer;
  };
  // When the Bridge answers without string files, the page gets the status and parsed body back,
  // with each file's text replaced by null. A body that is not exactly one JSON value comes back
  // as null. A file value that is not a string gives "unsupported".
  const Case cases[] = {
      {http(R"({"success":false,"error":{"message":"Job not found"},"data":{"files":{"a":"x"}}})",
            "404 Not Found"),
       R"({"outcome":"answer","status":404,"body":{"success":false,"error":{"message":"Job not found"},"data":{"files":{"a":null}}}})"},
      {http(envelope("{}")),
       R"({"outcome":"answer","status":200,"body":{"success":true,"data":{"jobId":"j1","files":{}}}})"},
      {http("<html>busy</html>", "502 Bad Gateway"),
       R"({"outcome":"answer","status":502,"body":null})"},
      {http(envelope(R"({"a":"x"})") + "}"), R"({"outcome":"answer","status":200,"body":null})"},
      {http(envelope(R"({"a":5})")), R"({"outcome":"unsupported"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.response);
    OneShotServer bridge(c.response);
    EXPECT_EQ(run(bridge.base(), folder_).dump(), c.answer);
    EXPECT_TRUE(fs::is_empty(folder_));
  }
}

TEST_F(BridgeExport, ABridgeThatStopsHalfWayLeavesNoFile) {
  // 3 MB of file text makes half the answer end inside the file's contents, after which the server
  // closes the connection.
  const std::string whole = http(envelope(R"({"a.json":")" + std::string(3'000'000, 'x') + "\"}"));
  OneShotServer bridge(whole.substr(0, whole.size() / 2));
  EXPECT_EQ(run(bridge.base(), folder_).dump(), R"({"outcome":"unreachable","refused":false})");
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(BridgeExport, NoBridgeListeningIsARefusal) {
  std::string base;
  {
    // The server is destroyed here, so nothing listens on its port when run connects, and the
    // connection is refused.
    OneShotServer gone("");
    base = gone.base();
  }
  EXPECT_EQ(run(base, folder_).dump(), R"({"outcome":"unreachable","refused":true})");
}

TEST_F(BridgeExport, AFolderThatCannotTakeTheFilesLeavesNoPartAndSaysWhy) {
  std::ofstream(folder_ / "not-a-folder") << "";
  OneShotServer bridge(http(envelope(R"({"a.csv":"A","b.csv":"B"})")));
  // The target is an ordinary file, so saving the first file fails with the system's message.
  EXPECT_EQ(run(bridge.base(), folder_ / "not-a-folder").dump(),
            R"({"outcome":"failed","message":"Could not save a.csv: Not a directory"})");

  // A full disk: the second file passes the size the process may write.
  std::signal(SIGXFSZ, SIG_IGN);
  // Ignoring SIGXFSZ makes a write past the limit fail with "File too large" instead of ending the
  // test process. The 4096-byte limit lets a.csv through and stops the 2 MB b.csv.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  OneShotServer full(
      http(envelope(R"({"a.csv":"A","b.csv":")" + std::string(2'000'000, 'b') + "\"}")));
  // The old limit is restored straight after the export, so the checks and later tests can write
  // freely.
  auto answer = run(full.base(), folder_);
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(answer.dump(),
            R"({"outcome":"failed","message":"Could not save b.csv: File too large"})");
  // a.csv, written before the failure, is gone as well.
  EXPECT_EQ(folder_files(folder_), (std::map<std::string, std::string>{{"not-a-folder", ""}}));
}

// Waits, a minute at most, until `ready` holds.
bool eventually(const std::function<bool()>& ready) {
  // Polls every 5 ms; the minute bound keeps a stuck export from hanging the test.
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The export's temporary files in the folder, by their contents.
std::map<std::string, fs::path> temps_by_text(const fs::path& folder) {
  // Keyed by contents, since each file's text is its own name while temporary names are not known
  // in advance.
  std::map<std::string, fs::path> temps;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (platform::is_export_temp_name(entry.path().filename().string()))
      temps[read_file(entry.path())] = entry.path();
  }
  return temps;
}

TEST_F(BridgeExport, AFileThatCannotBeRenamedTakesBackTheOnesRenamedBeforeIt) {
  struct Case {
    std::vector<std::string> files;  // each holds its own name as its text
    std::string lost;                // its temporary file is gone when the commit comes
    std::map<std::string, std::string> before;
  };
  // Each case loses a different file among two or three, the first included, so the take-back is
  // checked with none, one and two files renamed before the failure.
  const Case cases[] = {
      {{"a.csv", "b.csv"}, "b.csv", {}},
      {{"a.csv", "b.csv", "c.csv"}, "c.csv", {}},
      {{"a.csv", "b.csv", "c.csv"}, "b.csv", {}},
      {{"a.csv", "b.csv"}, "a.csv", {}},
      // A file that was there stays; only the export's own beside it goes.
      {{"a.csv", "b.csv"}, "b.csv", {{"a.csv", "earlier"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lost + " of " + std::to_string(c.files.size()));
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    for (const auto& [name, text] : c.before) std::ofstream(folder_ / name) << text;
    nlohmann::ordered_json files = nlohmann::ordered_json::object();
    for (const auto& name : c.files) files[name] = name;
    const std::string whole = http(envelope(files.dump()));
    // Every file is written; the answer's last braces wait until the test lets them go.
    const std::size_t held = std::string_view("}}}").size();
    OneShotServer bridge(whole.substr(0, whole.size() - held), whole.substr(whole.size() - held));
    // Runs on another thread because it blocks on the held bytes while this thread removes a
    // temporary.
    auto saved = std::async(std::launch::async, [&] { return run(bridge.base(), folder_); });
    ASSERT_TRUE(eventually([&] {
      const auto temps = temps_by_text(folder_);
      // Waiting for as many temporaries as files, one of them holding the last file's text, means
      // every file is on disk before one is removed.
      return temps.size() == c.files.size() && temps.contains(c.files.back());
    }));
    fs::remove(temps_by_text(folder_).at(c.lost));
    bridge.release();
    EXPECT_EQ(saved.get().dump(),
              nlohmann::ordered_json(
                  {{"outcome", "failed"},
                   {"message", "Could not save " + c.lost + ": No such file or directory"}})
                  .dump());
    // Renamed files and remaining temporaries are all gone; only what was there before is left.
    EXPECT_EQ(folder_files(folder_), c.before);
  }
}

TEST_F(BridgeExport, EndingTheExportsLeavesNoFileOfOneUnderWay) {
  const std::string whole = http(envelope(R"({"a.json":")" + std::string(100'000, 'x') + "\"}"));
  // Half the answer, and the connection held open.
  OneShotServer bridge(whole.substr(0, whole.size() / 2), "");
  auto saved = std::async(std::launch::async, [&] { return run(bridge.base(), folder_); });
  // Waiting until a temporary exists means the export is mid-write when it is ended.
  ASSERT_TRUE(eventually([&] { return !fs::is_empty(folder_); }));
  // Ends the export under way, waiting up to a minute for it; its partial file is removed and it
  // reports unreachable.
  end_exports(std::chrono::minutes(1));
  EXPECT_EQ(saved.get().dump(), R"({"outcome":"unreachable","refused":false})");
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST(ExportRuns, AnExportThatDoesNotEndInTimeLosesItsFilesAllTheSame) {
  test_support::TempFolder temp("corvane-export");
  ExportRun stuck;
  // create_temp answers an open descriptor and sets the path; the descriptors are closed at once
  // because only the files matter here.
  fs::path first, second;
  ::close(stuck.create_temp(temp.path(), first));
  ::close(stuck.create_temp(temp.path(), second));
  ASSERT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 2);
  // The run never finishes by itself, so the 10 ms wait runs out; it is still marked as ending,
  // and its files are removed anyway.
  end_exports(std::chrono::milliseconds(10));
  EXPECT_TRUE(stuck.ending());
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST(ExportRuns, TheStartRemovesOnlyTheLeftoversOfExports) {
  test_support::TempFolder temp("corvane-export");
  const fs::path& folder = temp.path();
  enum class Kind { File, Folder, Link };
  struct Entry {
    std::string name;
    Kind kind;
    bool removed;
  };
  // Only a regular file named with the dotted export prefix plus exactly six letters or digits
  // counts as a leftover. Five or seven characters, a ".", no leading dot or an added extension
  // keep a file, as do a folder or a link of the same form.
  const Entry entries[] = {
      {".corvane-export-Ab3xZ9", Kind::File, true},
      {".corvane-export-000000", Kind::File, true},
      {".corvane-export-Ab3xZ", Kind::File, false},
      {".corvane-export-Ab3xZ90", Kind::File, false},
      {".corvane-export-Ab3x.9", Kind::File, false},
      {"corvane-export-Ab3xZ9", Kind::File, false},
      {".corvane-export-Ab3xZ9.json", Kind::File, false},
      {".corvane-export-Dir123", Kind::Folder, false},
      {".corvane-export-Lnk123", Kind::Link, false},
  };
  std::ofstream(folder / "linked") << "kept";
  for (const auto& entry : entries) {
    switch (entry.kind) {
      case Kind::File:
        std::ofstream(folder / entry.name) << "part";
        break;
      case Kind::Folder:
        fs::create_directory(folder / entry.name);
        break;
      case Kind::Link:
        fs::create_symlink(folder / "linked", folder / entry.name);
        break;
    }
  }
  // An export under way in this process keeps its file.
  ExportRun running;
  // The running export's temporary has a leftover's name but belongs to this process, so it must
  // survive.
  fs::path live;
  ::close(running.create_temp(folder, live));

  remove_export_leftovers(folder);
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.name);
    // symlink_status checks the link itself, not the file it points to.
    EXPECT_EQ(fs::exists(fs::symlink_status(folder / entry.name)), !entry.removed);
  }
  EXPECT_TRUE(fs::exists(live));
  // The link's target is left untouched.
  EXPECT_EQ(read_file(folder / "linked"), "kept");
}

// Answers the page's own path reads (a number past the range of a double, bytes that are not
// UTF-8, a key given twice) save what the page would save; answers nested too deeply or too
// large besides their files are refused with a sentence, and nothing is written.
TEST_F(BridgeExport, ReadsHostileAnswersAsThePageWouldOrRefusesThem) {
  struct Case {
    std::string body;
    std::string answer;
    std::map<std::string, std::string> saved;
  };
  // Numbers beyond a double's range are expected to be dropped or turned into null. Invalid UTF-8
  // becomes U+FFFD per broken part: "\xff", "\xfe" and a lone "\xc3" before the quote give one
  // each. A repeated key, whether files itself or a file name, takes its last value. Nesting past
  // 256 levels, or more than 16 MiB besides the files (17 << 20 is 17 MiB), is refused with
  // nothing written.
  const Case cases[] = {
      {R"({"success":true,"data":{"files":{"a.csv":"A"},"total":1e999}})",
       R"({"outcome":"saved"})",
       {{"corvane-population-j1.json", "A"}}},
      {R"({"success":false,"error":{"message":"gone","n":-1e400}})",
       R"({"outcome":"answer","status":200,"body":{"success":false,"error":{"message":"gone","n":null}}})",
       {}},
      {"1e999", R"({"outcome":"answer","status":200,"body":null})", {}},
      {envelope("{\"a.csv\":\"a\xff\xfe"
                "b\xc3\",\"b.csv\":\"B\"}"),
       R"({"outcome":"saved"})",
       {{"a.csv",
         "a\xef\xbf\xbd\xef\xbf\xbd"
         "b\xef\xbf\xbd"},
        {"b.csv", "B"}}},
      {"{\"success\":false,\"error\":{\"message\":\"a\xff\"}}",
       "{\"outcome\":\"answer\",\"status\":200,\"body\":{\"success\":false,\"error\":{\"message\":"
       "\"a\xef\xbf\xbd\"}}}",
       {}},
      {R"({"success":true,"data":{"files":{"a":1},"files":{"b":"x"}}})",
       R"({"outcome":"saved"})",
       {{"corvane-population-j1.json", "x"}}},
      {R"({"success":true,"data":{"files":{"a.txt":1,"a.txt":"ok"}}})",
       R"({"outcome":"saved"})",
       {{"corvane-population-j1.json", "ok"}}},
      {R"({"success":true,"data":{"files":{"a.csv":"A"}},"error":)" + std::string(300, '[') +
           std::string(300, ']') + "}",
       R"({"outcome":"failed","message":"The Bridge's answer is nested more than 256 levels deep. Nothing was saved."})",
       {}},
      {R"({"success":false,"error":{"message":")" + std::string(17 << 20, 'x') + "\"}}",
       R"({"outcome":"failed","message":"The Bridge's answer is too large: more than 16 MiB besides its files. Nothing was saved."})",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 80));
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    OneShotServer bridge(http(c.body));
    EXPECT_EQ(run(bridge.base(), folder_).dump(), c.answer);
    EXPECT_EQ(folder_files(folder_), c.saved);
  }
}

}  // namespace
}  // namespace corvane_desktop::commands
