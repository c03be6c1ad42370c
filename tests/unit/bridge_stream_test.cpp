// The host's reading of the Bridge's event streams: a Bridge on loopback that sends what the
// test pushes, read through open / read / close.
#include "commands/bridge_stream.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "loopback_listener.hpp"

namespace corvane_desktop::commands {
namespace {

using nlohmann::ordered_json;
using namespace std::chrono_literals;

// Takes one connection, reads its request, then sends what the test pushes until `end()`.
class PushServer {
 public:
  PushServer() {
    listener_ = test_support::listen_on_loopback(port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~PushServer() {
    end();
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void push(std::string bytes) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(bytes));
    changed_.notify_all();
  }
  void end() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }
  // The request as it came, head and body; empty if none came within 10 s.
  std::string request() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [&] { return !request_.empty(); });
    return request_;
  }
  // True once the client has gone away, waiting at most 10 s.
  bool client_left() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return client_left_; });
  }

 private:
  void serve() {
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::read(client, buffer, sizeof buffer);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    const auto length_at = request.find("Content-Length: ");
    if (length_at != std::string::npos) {
      const std::size_t body = std::stoul(request.substr(length_at + 16));
      while (request.size() - (request.find("\r\n\r\n") + 4) < body) {
        const ssize_t got = ::read(client, buffer, sizeof buffer);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
    }
    {
      std::lock_guard lock(mutex_);
      request_ = request;
      changed_.notify_all();
    }
    for (;;) {
      std::unique_lock lock(mutex_);
      changed_.wait_for(lock, 20ms, [&] { return !queue_.empty() || ended_; });
      if (!queue_.empty()) {
        std::string bytes = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        if (::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) break;
        continue;
      }
      if (ended_) {
        lock.unlock();
        ::shutdown(client, SHUT_WR);
        while (::read(client, buffer, sizeof buffer) > 0) {
        }
        break;
      }
      lock.unlock();
      if (peer_closed(client)) break;
    }
    ::close(client);
    std::lock_guard lock(mutex_);
    client_left_ = true;
    changed_.notify_all();
  }

  static bool peer_closed(int client) {
    pollfd watched{client, POLLIN | POLLRDHUP, 0};
    return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  bool ended_ = false;
  bool client_left_ = false;
  std::string request_;
};

const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\n";
const std::string kOpenHead = kHead + "Connection: close\r\n\r\n";

StreamOpen post_to(const PushServer& bridge, std::string id = "s1") {
  return StreamOpen{bridge.base(), std::move(id), "POST", "/api/ai/chat-stream",
                    R"({"messages":[],"posture":"ask"})"};
}

// Reads until the stream's end; answers the pieces and the last state.
std::pair<std::vector<std::string>, std::string> read_all(BridgeStreams& streams,
                                                          const std::string& id) {
  std::vector<std::string> pieces;
  for (;;) {
    ordered_json answer = streams.read(id);
    if (!answer["text"].get<std::string>().empty()) pieces.push_back(answer["text"]);
    if (answer["state"] != "open") return {pieces, answer["state"]};
  }
}

std::string joined(const std::vector<std::string>& pieces) {
  std::string all;
  for (const auto& piece : pieces) all += piece;
  return all;
}

TEST(BridgeStream, HandsOverWholeLinesInOrderAndSendsTheRequestAsGiven) {
  PushServer bridge;
  BridgeStreams streams;
  bridge.push(kOpenHead + "{\"a\":1}\n{\"b\"");
  EXPECT_EQ(streams.open(post_to(bridge)).value().dump(), R"({"outcome":"open","status":200})");
  const std::string request = bridge.request();
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "POST /api/ai/chat-stream HTTP/1.1");
  EXPECT_NE(request.find("Content-Type: application/json\r\n"), std::string::npos);
  EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), R"({"messages":[],"posture":"ask"})");

  // A line not ended yet waits for its end.
  EXPECT_EQ(streams.read("s1").dump(), R"({"text":"{\"a\":1}\n","state":"open"})");
  bridge.push(":2}\n{\"c\":3}");
  bridge.end();
  auto [pieces, state] = read_all(streams, "s1");
  EXPECT_EQ(joined(pieces), "{\"b\":2}\n{\"c\":3}");
  EXPECT_EQ(state, "done");
  // A stream that ended is gone.
  EXPECT_EQ(streams.read("s1")["state"], "closed");
}

TEST(BridgeStream, CutsALongLineBetweenCharactersOnly) {
  PushServer bridge;
  BridgeStreams streams(StreamLimits{.piece = 8, .held = 16});
  // Two-byte and four-byte characters, so that most cuts at 8 bytes would split one.
  const std::string line = "\"\xc3\xa9\xc3\xa9\xc3\xa9\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xc3\xa9\"";
  const std::string body = line + line + line + "\n" + "{}\n";
  bridge.push(kOpenHead + body);
  bridge.end();
  ASSERT_EQ(streams.open(post_to(bridge)).value()["outcome"], "open");
  auto [pieces, state] = read_all(streams, "s1");
  EXPECT_EQ(state, "done");
  EXPECT_EQ(joined(pieces), body);
  for (const auto& piece : pieces) {
    SCOPED_TRACE(piece);
    EXPECT_LE(piece.size(), 8u);
    EXPECT_NE(static_cast<unsigned char>(piece.front()) & 0xC0, 0x80);
    // Valid UTF-8 throughout: the channel's JSON writer would have to replace a split character.
    EXPECT_NO_THROW((void)ordered_json(piece).dump());
  }
}

TEST(BridgeStream, TellsAnAnswerThatBrokeOffFromOneThatNeverCame) {
  {
    PushServer bridge;
    BridgeStreams streams;
    bridge.push(kHead + "Content-Length: 100\r\n\r\n{\"a\":1}\n");
    bridge.end();
    ASSERT_EQ(streams.open(post_to(bridge)).value()["outcome"], "open");
    auto [pieces, state] = read_all(streams, "s1");
    EXPECT_EQ(joined(pieces), "{\"a\":1}\n");
    EXPECT_EQ(state, "cut");
  }
  {
    int port = 0;
    {
      PushServer gone;
      port = std::stoi(gone.base().substr(gone.base().rfind(':') + 1));
    }
    BridgeStreams streams;
    auto answer = streams.open(StreamOpen{"http://127.0.0.1:" + std::to_string(port), "s2", "GET",
                                          "/api/ai/agent-runs/r1/stream", ""});
    EXPECT_EQ(answer.value().dump(), R"({"outcome":"unreachable","refused":true})");
    EXPECT_EQ(streams.read("s2")["state"], "closed");
  }
}

TEST(BridgeStream, CloseAnswersWaitingCallsAtOnceAndEndsTheTransfer) {
  // While the head is awaited.
  {
    PushServer bridge;
    BridgeStreams streams;
    auto open = std::async(std::launch::async, [&] { return streams.open(post_to(bridge)); });
    ASSERT_FALSE(bridge.request().empty());
    streams.close("s1");
    ASSERT_EQ(open.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(open.get().value().dump(), R"({"outcome":"closed"})");
    EXPECT_TRUE(bridge.client_left());
  }
  // While a read waits on a silent Bridge.
  {
    PushServer bridge;
    BridgeStreams streams;
    bridge.push(kOpenHead);
    ASSERT_EQ(streams.open(post_to(bridge)).value()["outcome"], "open");
    auto read = std::async(std::launch::async, [&] { return streams.read("s1"); });
    EXPECT_EQ(read.wait_for(50ms), std::future_status::timeout);
    streams.close("s1");
    ASSERT_EQ(read.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(read.get()["state"], "closed");
    EXPECT_TRUE(bridge.client_left());
  }
}

TEST(BridgeStream, EndsAStreamNobodyReadsAnyMore) {
  const StreamLimits limits{.piece = 64, .held = 64, .read_wait = 50ms, .abandoned = 100ms};
  // The transfer waits for the unread text to be taken.
  {
    PushServer bridge;
    BridgeStreams streams(limits);
    bridge.push(kOpenHead);
    ASSERT_EQ(streams.open(post_to(bridge)).value()["outcome"], "open");
    for (int i = 0; i < 64; ++i) bridge.push(std::string(63, 'x') + "\n");
    EXPECT_TRUE(bridge.client_left());
  }
  // A read left waiting on a silent Bridge (its page went away) answers with nothing.
  {
    PushServer bridge;
    BridgeStreams streams(limits);
    bridge.push(kOpenHead);
    ASSERT_EQ(streams.open(post_to(bridge)).value()["outcome"], "open");
    EXPECT_EQ(streams.read("s1").dump(), R"({"text":"","state":"open"})");
    EXPECT_TRUE(bridge.client_left());
  }
}

TEST(BridgeStream, RefusesWhatItDoesNotOpen) {
  PushServer bridge;
  BridgeStreams streams;
  const StreamOpen refused[] = {
      {bridge.base(), "s1", "POST", "/api/corvane/generate", "{}"},
      {bridge.base(), "s1", "POST", "/api/ai/../corvane/generate", "{}"},
      {bridge.base(), "s1", "POST", "/api/ai/chat stream", "{}"},
      {bridge.base(), "s1", "POST", "/api/ai/chat-stream\r\nX: y", "{}"},
      {bridge.base(), "s1", "DELETE", "/api/ai/chat-stream", "{}"},
      {bridge.base(), "", "POST", "/api/ai/chat-stream", "{}"},
      {bridge.base(), std::string(65, 'i'), "POST", "/api/ai/chat-stream", "{}"},
  };
  for (const auto& request : refused) {
    SCOPED_TRACE(request.method + " " + request.path + " " + request.id);
    EXPECT_FALSE(streams.open(request));
  }
  bridge.push(kOpenHead);
  ASSERT_TRUE(streams.open(post_to(bridge)));
  EXPECT_EQ(streams.open(post_to(bridge)).error(), "a stream with this id is open: s1");
  streams.close("s1");
}

}  // namespace
}  // namespace corvane_desktop::commands
