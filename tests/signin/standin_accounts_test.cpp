// The account and authentication stand-ins as real processes: relay start and approval, the
// single-use redeem, the refresh grant, and the controls that other tests script them with.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "standin_process.hpp"
#include "tokens/jwt.hpp"

namespace {

using corvane_desktop::test_support::StandinProcess;
using corvane_desktop::tokens::decode_base64url;
using corvane_desktop::tokens::jwt_subject;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kCallback = "aldrem-corvane://auth/callback";
constexpr const char* kKey = "key-1";

httplib::Client client_for(const StandinProcess& standin) {
  httplib::Client client("127.0.0.1", standin.port());
  client.set_connection_timeout(5);
  client.set_read_timeout(5);
  return client;
}

json body_of(const httplib::Result& answer) {
  return answer ? json::parse(answer->body, nullptr, /*allow_exceptions=*/false) : json();
}

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

httplib::Result relay_start(const StandinProcess& account, const std::string& scheme,
                            const std::string& redirect) {
  const httplib::Params params{{"scheme", scheme}, {"redirect", redirect}, {"next", "/"}};
  return client_for(account).Get("/auth/relay/start", params, httplib::Headers{});
}

httplib::Result redeem(const StandinProcess& account, const std::string& body) {
  return client_for(account).Post("/api/auth/relay/redeem", body, "application/json");
}

// The relay token of a 303 to the callback, or nothing.
std::optional<std::string> callback_token(const httplib::Result& answer,
                                          const std::string& callback = kCallback) {
  if (!answer || answer->status != 303) return std::nullopt;
  const std::string location = answer->get_header_value("Location");
  const std::string prefix = callback + "?token=";
  if (!location.starts_with(prefix) || location.size() == prefix.size()) return std::nullopt;
  return location.substr(prefix.size());
}

httplib::Result approve(const StandinProcess& account, const std::string& scheme,
                        const std::string& redirect, const std::string& email) {
  const httplib::Params form{{"scheme", scheme}, {"redirect", redirect}, {"email", email}};
  return client_for(account).Post("/auth/relay/approve", form);
}

httplib::Result refresh(const StandinProcess& auth, const std::optional<std::string>& apikey,
                        const std::string& body,
                        const std::string& grant = "grant_type=refresh_token") {
  httplib::Headers headers;
  if (apikey) headers.emplace("apikey", *apikey);
  return client_for(auth).Post("/auth/v1/token?" + grant, headers, body, "application/json");
}

// Sends `parts` one after another on one connection, giving the stand-in a moment to answer
// in between, and answers everything it wrote until it closed the connection.
std::string raw_exchange(int port, const std::vector<std::string>& parts) {
  const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval limit{5, 0};
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  std::string answer;
  char buffer[4096];
  if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      send(sock, parts[i].data(), parts[i].size(), MSG_NOSIGNAL);
      pollfd entry{sock, POLLIN, 0};
      if (i + 1 < parts.size() && poll(&entry, 1, 200) > 0) {
        const ssize_t got = recv(sock, buffer, sizeof(buffer), 0);
        if (got > 0) answer.append(buffer, static_cast<std::size_t>(got));
      }
    }
    for (ssize_t got; (got = recv(sock, buffer, sizeof(buffer), 0)) > 0;) {
      answer.append(buffer, static_cast<std::size_t>(got));
    }
  }
  close(sock);
  return answer;
}

TEST(StandinAccounts, AutoApprovedRelayTokenRedeemsOnceForTheUsersTokens) {
  auto account = StandinProcess::start({"--service", "account", "--auto-approve", "--auth-url",
                                        "http://127.0.0.1:9/", "--publishable-key", kKey,
                                        "--token-lifetime", "120"});
  ASSERT_TRUE(account.ok()) << account.error();

  const auto token = callback_token(relay_start(*account, "aldrem-corvane", kCallback));
  ASSERT_TRUE(token);
  const auto before = now_seconds();
  const auto answer = redeem(*account, json{{"token", *token}}.dump());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  const json envelope = body_of(answer);
  ASSERT_EQ(envelope.value("ok", false), true) << answer->body;
  const json& value = envelope["value"];
  EXPECT_EQ(value["supabase_url"], "http://127.0.0.1:9/");
  EXPECT_EQ(value["supabase_publishable_key"], kKey);
  ASSERT_TRUE(value["refresh_token"].is_string());
  EXPECT_FALSE(value["refresh_token"].get<std::string>().empty());
  ASSERT_TRUE(value["expires_at"].is_number_integer());
  EXPECT_GE(value["expires_at"].get<std::int64_t>(), before + 120);
  EXPECT_LE(value["expires_at"].get<std::int64_t>(), now_seconds() + 120);
  const json& user = value["user"];
  EXPECT_EQ(user["email"], "dev@example.test");
  EXPECT_EQ(user["email_verified"], true);
  ASSERT_TRUE(user["id"].is_string() && user["created_at"].is_string()) << user;
  EXPECT_FALSE(user["created_at"].get<std::string>().empty());

  // The host reads the user id from the access token, strictly.
  const std::string access = value["access_token"];
  EXPECT_EQ(jwt_subject(access), user["id"].get<std::string>());
  const auto header = decode_base64url(access.substr(0, access.find('.')));
  ASSERT_TRUE(header);
  EXPECT_EQ(json::parse(*header), json::parse(R"({"alg":"HS256","typ":"JWT"})"));
  const auto first_dot = access.find('.');
  const auto payload =
      decode_base64url(access.substr(first_dot + 1, access.rfind('.') - first_dot - 1));
  ASSERT_TRUE(payload);
  const json claims = json::parse(*payload);
  EXPECT_EQ(claims["email"], "dev@example.test");
  EXPECT_EQ(claims["exp"], value["expires_at"]);

  const auto again = redeem(*account, json{{"token", *token}}.dump());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 400);
  EXPECT_EQ(body_of(again), json::parse(R"({"ok":false,"error":{"code":"INVALID_TOKEN",
                                          "message":"Relay token is invalid or has expired"}})"));
}

TEST(StandinAccounts, SignInPageApprovesTheEnteredEmailWithAStableUserId) {
  auto account = StandinProcess::start({"--service", "account"});
  ASSERT_TRUE(account.ok()) << account.error();

  const auto page = relay_start(*account, "aldrem-corvane", kCallback);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(page->body.find(R"(action="/auth/relay/approve")"), std::string::npos);
  EXPECT_NE(page->body.find(R"(value="dev@example.test")"), std::string::npos);

  const auto user_of = [&](const std::string& email) {
    const auto approved = approve(*account, "aldrem-corvane", kCallback, email);
    const auto token = callback_token(approved);
    EXPECT_TRUE(token) << email;
    return body_of(redeem(*account, json{{"token", token.value_or("")}}.dump()))["value"]["user"];
  };
  const json ana = user_of("ana+test@example.test");
  EXPECT_EQ(ana["email"], "ana+test@example.test");
  EXPECT_EQ(user_of("ana+test@example.test")["id"], ana["id"]);
  EXPECT_NE(user_of("dev@example.test")["id"], ana["id"]);
}

TEST(StandinAccounts, RefusesCallbacksOutsideTheProgramsSchemes) {
  struct Case {
    std::string scheme;
    std::string redirect;
    bool accepted;
  };
  const Case cases[] = {
      {"aldrem-corvane", kCallback, true},
      {"aldrem", "aldrem://auth/callback", true},
      {"aldremx", "aldremx://auth/callback", false},
      {"other", "other://auth/callback", false},
      {"aldrem-corvane", "aldrem://auth/callback", false},
      {"aldrem-corvane", "aldrem-corvane://auth/callback/", false},
      {"aldrem-corvane", "aldrem-corvane://auth/callback?x=1", false},
      {"aldrem-corvane", "https://evil.example/", false},
      {"", "", false},
      {"aldrem-<b>", "aldrem-<b>://auth/callback", false},
  };
  auto account = StandinProcess::start({"--service", "account", "--auto-approve"});
  ASSERT_TRUE(account.ok()) << account.error();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme + " " + c.redirect);
    const auto started = relay_start(*account, c.scheme, c.redirect);
    // The approval checks the callback again: its form fields come from the browser.
    const auto approved = approve(*account, c.scheme, c.redirect, "dev@example.test");
    for (const auto* answer : {&started, &approved}) {
      ASSERT_TRUE(*answer);
      if (c.accepted) {
        EXPECT_TRUE(callback_token(*answer, c.redirect)) << (*answer)->status;
      } else {
        EXPECT_EQ((*answer)->status, 400);
        EXPECT_FALSE((*answer)->has_header("Location"));
        EXPECT_EQ((*answer)->body.find("<b>"), std::string::npos) << (*answer)->body;
      }
    }
  }
  // The refusal names the scheme with every character HTML gives a meaning escaped.
  const auto odd = relay_start(*account, "aldrem-<b>&'\"", "x");
  ASSERT_TRUE(odd);
  EXPECT_NE(odd->body.find("&quot;aldrem-&lt;b&gt;&amp;&#39;&quot;&quot;"), std::string::npos)
      << odd->body;
}

TEST(StandinAccounts, RedeemAnswersAnErrorEnvelopeForBadBodiesAndUnknownTokens) {
  struct Case {
    std::string body;
    const char* code;
  };
  const Case cases[] = {
      {"", "INVALID_REQUEST"},
      {"not json", "INVALID_REQUEST"},
      {"[]", "INVALID_REQUEST"},
      {"{}", "INVALID_REQUEST"},
      {R"({"token":5})", "INVALID_REQUEST"},
      {R"({"token":null})", "INVALID_REQUEST"},
      {R"({"token":""})", "INVALID_TOKEN"},
      {R"({"token":"never-issued"})", "INVALID_TOKEN"},
  };
  auto account = StandinProcess::start({"--service", "account"});
  ASSERT_TRUE(account.ok()) << account.error();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const auto answer = redeem(*account, c.body);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    const json envelope = body_of(answer);
    EXPECT_EQ(envelope.value("ok", true), false) << answer->body;
    ASSERT_TRUE(envelope["error"].is_object()) << answer->body;
    EXPECT_EQ(envelope["error"]["code"], c.code);
    EXPECT_TRUE(envelope["error"]["message"].is_string());
  }
}

TEST(StandinAccounts, RefreshGrantChecksTheKeyAndKeepsTheUser) {
  struct Refused {
    std::optional<std::string> apikey;
    std::string body;
    std::string grant;
    int status;
    json answer;  // the fields that must match
  };
  const json bad_key = {{"message", "Invalid API key"}};
  const json no_grant = {{"error", "invalid_grant"}};
  const Refused refused[] = {
      {std::nullopt, R"({"refresh_token":"r"})", "grant_type=refresh_token", 401, bad_key},
      {"key-2", R"({"refresh_token":"r"})", "grant_type=refresh_token", 401, bad_key},
      {"", R"({"refresh_token":"r"})", "grant_type=refresh_token", 401, bad_key},
      {kKey, R"({"refresh_token":"r"})", "grant_type=password", 400, json::object()},
      {kKey, R"({"refresh_token":"r"})", "", 400, json::object()},
      {kKey, "{}", "grant_type=refresh_token", 400, no_grant},
      {kKey, R"({"refresh_token":""})", "grant_type=refresh_token", 400, no_grant},
      {kKey, R"({"refresh_token":7})", "grant_type=refresh_token", 400, no_grant},
      {kKey, "garbage", "grant_type=refresh_token", 400, no_grant},
  };
  auto auth = StandinProcess::start(
      {"--service", "auth", "--publishable-key", kKey, "--token-lifetime", "900"});
  ASSERT_TRUE(auth.ok()) << auth.error();
  auto account = StandinProcess::start(
      {"--service", "account", "--auto-approve", "--auth-url", auth->base_url()});
  ASSERT_TRUE(account.ok()) << account.error();

  for (const auto& c : refused) {
    SCOPED_TRACE(c.apikey.value_or("(no apikey)") + " " + c.grant + " " + c.body);
    const auto answer = refresh(*auth, c.apikey, c.body, c.grant);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    const json body = body_of(answer);
    ASSERT_TRUE(body.is_object()) << answer->body;
    EXPECT_FALSE(body.contains("access_token"));
    for (const auto& [name, wanted] : c.answer.items()) EXPECT_EQ(body[name], wanted) << name;
  }

  // A refresh token from the account role: the refreshed access token names the same user.
  const auto token = callback_token(relay_start(*account, "aldrem-corvane", kCallback));
  ASSERT_TRUE(token);
  const json signed_in = body_of(redeem(*account, json{{"token", *token}}.dump()))["value"];
  ASSERT_TRUE(signed_in.is_object());
  const std::string user_id = signed_in["user"]["id"];
  const std::string old_refresh = signed_in["refresh_token"];

  for (const std::string& refresh_token : {old_refresh, std::string("any-other-token")}) {
    SCOPED_TRACE(refresh_token);
    const auto before = now_seconds();
    const auto answer = refresh(*auth, kKey, json{{"refresh_token", refresh_token}}.dump());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    const json body = body_of(answer);
    ASSERT_TRUE(body.is_object()) << answer->body;
    EXPECT_EQ(body["token_type"], "bearer");
    EXPECT_EQ(body["expires_in"], 900);
    ASSERT_TRUE(body["expires_at"].is_number_integer());
    EXPECT_GE(body["expires_at"].get<std::int64_t>(), before + 900);
    EXPECT_LE(body["expires_at"].get<std::int64_t>(), now_seconds() + 900);
    ASSERT_TRUE(body["refresh_token"].is_string() && body["access_token"].is_string());
    EXPECT_NE(body["refresh_token"], refresh_token);
    EXPECT_FALSE(body["refresh_token"].get<std::string>().empty());
    const auto subject = jwt_subject(body["access_token"].get<std::string>());
    ASSERT_TRUE(subject);
    EXPECT_EQ(body["user"]["id"], *subject);
    if (refresh_token == old_refresh) {
      EXPECT_EQ(*subject, user_id);
      EXPECT_EQ(body["user"]["email"], "dev@example.test");
    }
  }
}

TEST(StandinAccounts, ScriptedAnswersAreServedOnceEachInOrder) {
  auto account = StandinProcess::start({"--service", "account"});
  ASSERT_TRUE(account.ok()) << account.error();
  const std::string error_body = R"({"ok":false,"error":{"code":"X","message":"scripted"}})";
  ASSERT_TRUE(account->script("/api/auth/relay/redeem", 500, error_body));
  ASSERT_TRUE(account->script("/api/auth/relay/redeem", 502, "<h1>down</h1>", "text/html"));
  // A script for another path leaves this one alone.
  ASSERT_TRUE(account->script("//api/auth/relay/redeem", 200, "{}"));
  EXPECT_FALSE(account->script("/api/auth/relay/redeem", 42, "{}"));
  EXPECT_FALSE(account->script("no-slash", 200, "{}"));

  struct Expected {
    int status;
    std::string content_type;
    std::optional<std::string> body;
  };
  const Expected expected[] = {
      {500, "application/json", error_body},
      {502, "text/html", "<h1>down</h1>"},
      {400, "application/json", std::nullopt},  // the default answer again
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.status);
    const auto answer = redeem(*account, R"({"token":"t"})");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, e.status);
    EXPECT_EQ(answer->get_header_value("Content-Type"), e.content_type);
    if (e.body) {
      EXPECT_EQ(answer->body, *e.body);
    }
  }
  EXPECT_EQ(body_of(redeem(*account, R"({"token":"t"})"))["error"]["code"], "INVALID_TOKEN");
}

TEST(StandinAccounts, RecordsServiceRequestsAsSentButNotControlCalls) {
  auto auth = StandinProcess::start({"--service", "auth", "--publishable-key", kKey});
  ASSERT_TRUE(auth.ok()) << auth.error();
  ASSERT_TRUE(auth->script("/elsewhere", 204, ""));

  const httplib::Headers headers{
      {"ApiKey", kKey}, {"Authorization", "Bearer not-sent-by-the-host"}, {"X-Other", "left out"}};
  ASSERT_TRUE(client_for(*auth).Post("/auth/v1/token?grant_type=refresh_token", headers,
                                     R"({"refresh_token":"r1"})", "application/json"));
  ASSERT_TRUE(client_for(*auth).Get("/elsewhere?a=1&b=%2F"));
  // A header line with an empty value is dropped on reading: the log shows no apikey.
  const auto refused = refresh(*auth, "", R"({"refresh_token":"r2"})");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);

  const json requests = auth->requests();
  ASSERT_TRUE(requests.is_array()) << requests;
  const json wanted = json::parse(R"([
    {"method": "POST", "path": "/auth/v1/token", "query": "grant_type=refresh_token",
     "headers": {"apikey": "key-1", "authorization": "Bearer not-sent-by-the-host",
                 "content-type": "application/json"},
     "body": "{\"refresh_token\":\"r1\"}"},
    {"method": "GET", "path": "/elsewhere", "query": "a=1&b=%2F", "headers": {}, "body": ""},
    {"method": "POST", "path": "/auth/v1/token", "query": "grant_type=refresh_token",
     "headers": {"content-type": "application/json"},
     "body": "{\"refresh_token\":\"r2\"}"}
  ])");
  EXPECT_EQ(requests, wanted);

  ASSERT_TRUE(auth->clear_requests());
  EXPECT_EQ(auth->requests(), json::array());
}

TEST(StandinAccounts, ReadsRequestsTheWayHttpClientsSendThem) {
  struct Case {
    std::vector<std::string> parts;
    std::string status_line;  // how the answer begins
  };
  const std::string redeem_head =
      "POST /api/auth/relay/redeem HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
  const Case cases[] = {
      {{"garbage\r\n\r\n"}, "HTTP/1.1 400 "},
      // A chunked body in two chunks.
      {{redeem_head +
        "Transfer-Encoding: chunked\r\n\r\n5\r\n{\"tok\r\n8\r\nen\":\"t\"}\r\n0\r\n\r\n"},
       "HTTP/1.1 400 Bad Request\r\n"},
      // The body arrives in a later packet than the head, and only after "100 Continue".
      {{redeem_head + "Content-Length: 13\r\nExpect: 100-continue\r\n\r\n", R"({"token":"t"})"},
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 400 Bad Request\r\n"},
      {{redeem_head + "Content-Length: 13\r\n\r\n{\"tok", R"(en":"t"})"},
       "HTTP/1.1 400 Bad Request\r\n"},
  };
  auto account = StandinProcess::start({"--service", "account"});
  ASSERT_TRUE(account.ok()) << account.error();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parts.front().substr(0, 60));
    const std::string answer = raw_exchange(account->port(), c.parts);
    EXPECT_TRUE(answer.starts_with(c.status_line)) << answer.substr(0, 200);
  }
  // The chunked and both split bodies were read whole: they reached the redeem as its JSON.
  const json requests = account->requests();
  ASSERT_TRUE(requests.is_array());
  ASSERT_EQ(requests.size(), 3u) << requests;
  for (const auto& request : requests) EXPECT_EQ(request["body"], R"({"token":"t"})");

  // HEAD answers the head of the GET answer without its body.
  const std::string head =
      raw_exchange(account->port(),
                   {"HEAD /auth/relay/start?scheme=aldrem&redirect=aldrem%3A%2F%2Fauth%2Fcallback "
                    "HTTP/1.1\r\nHost: x\r\n\r\n"});
  EXPECT_TRUE(head.starts_with("HTTP/1.1 200 OK\r\n")) << head;
  EXPECT_TRUE(head.ends_with("\r\n\r\n")) << head;
  EXPECT_NE(head.find("Content-Length: "), std::string::npos) << head;
}

TEST(StandinAccounts, AnswersPathsAndMethodsWithoutARouteWithErrors) {
  struct Case {
    std::string role;
    std::string method;
    std::string path;
    int status;
    std::string allow;  // "" for a 404
  };
  const Case cases[] = {
      {"account", "DELETE", "/auth/relay/start", 405, "GET, HEAD"},
      {"account", "GET", "/auth/relay/approve", 405, "POST"},
      {"account", "PUT", "/api/auth/relay/redeem", 405, "POST"},
      {"account", "GET", "/auth/relay/start/more", 404, ""},
      {"account", "GET", "/auth/relay/star", 404, ""},
      {"account", "POST", "/auth/v1/token", 404, ""},
      {"auth", "GET", "/auth/v1/token", 405, "POST"},
      {"auth", "POST", "/auth/v1/token/", 404, ""},
      {"auth", "GET", "/auth/relay/start", 404, ""},
  };
  for (const std::string role : {"account", "auth"}) {
    auto standin = StandinProcess::start({"--service", role});
    ASSERT_TRUE(standin.ok()) << standin.error();
    for (const auto& c : cases) {
      if (c.role != role) continue;
      SCOPED_TRACE(role + " " + c.method + " " + c.path);
      httplib::Request request;
      request.method = c.method;
      request.path = c.path;
      const auto answer = client_for(*standin).send(request);
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->status, c.status);
      EXPECT_EQ(answer->get_header_value("Allow"), c.allow);
      const json wanted = {{"error", c.status == 404 ? "not found" : "method not allowed"}};
      EXPECT_EQ(body_of(answer), wanted);
    }
  }
}

TEST(StandinAccounts, StopSignalEndsItWhileAnAnswerIsHeldBack) {
  auto account = StandinProcess::start({"--service", "account"});
  ASSERT_TRUE(account.ok()) << account.error();
  ASSERT_TRUE(account->script("/api/auth/relay/redeem", 200, "{}", "application/json", 600'000));

  std::thread stalled([port = account->port()] {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(700);
    client.Post("/api/auth/relay/redeem", R"({"token":"t"})", "application/json");
  });
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (account->requests().size() < 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(account->requests().size(), 1u);

  const int status = account->stop();  // SIGKILL after the grace would fail this
  stalled.join();
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
