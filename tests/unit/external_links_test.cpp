/*
 * Checks which web addresses the external-link command passes to the platform opener, and in what
 * form. allowlist_host_from_env turns one service-URL variable into a host. external_allowlist
 * joins the fixed hosts with the hosts read from the four variables. open_external_url admits an
 * address by its scheme and parsed host, then passes on the normalised text. The fixture gives
 * each test a temporary HOME, unset variables and a recording opener seam, and each case sets its
 * own variables around the call.
 */
#include "commands/external_links.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/opener.hpp"
#include "test_env.hpp"
#include "url/url.hpp"

namespace corvane_desktop::commands {
namespace {

using EnvList = std::vector<std::pair<const char*, const char*>>;

// A temporary HOME, the four service-URL variables unset, and an opener that records what it
// is given instead of starting a browser. Everything is put back afterwards.
class ExternalLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    // home_ is copied from folder_'s path, so an empty path means the temporary folder was not
    // made; stopping here keeps HOME from being pointed at nothing.
    ASSERT_FALSE(home_.empty()) << "mkdtemp failed";
    // Unsetting through env_ lets the fixture restore these later; with all four unset, only the
    // fixed hosts are allowed until a case sets one.
    for (const char* name :
         {"ALDREM_CONTROL_PLANE_URL", "ALDREM_AUTH_URL", "ALDREM_DOCS_URL", "ALDREM_ACCOUNT_URL"}) {
      env_.unset(name);
    }
    env_.set("HOME", home_.string());
    // The target is recorded before the failure check, so a failed open still shows what the
    // opener was given.
    platform::set_opener_seams_for_tests({.open = [this](const std::string& target) -> Status {
      opened_.push_back(target);
      if (opener_failure_) return Error{*opener_failure_};
      return {};
    }});
  }

  // The seam captures this, so it is reset here and no later test can call into a destroyed
  // fixture.
  void TearDown() override { platform::set_opener_seams_for_tests({}); }

  // These call setenv and unsetenv directly, not through env_, so each set_env in a case needs its
  // clear_env afterwards; clear_env uses only the names.
  static void set_env(const EnvList& env) {
    for (const auto& [name, value] : env) setenv(name, value, 1);
  }
  static void clear_env(const EnvList& env) {
    for (const auto& [name, value] : env) unsetenv(name);
  }

  // folder_ is declared before home_ because home_'s initialiser reads it, and members are built
  // in declaration order.
  test_support::TempFolder folder_{"corvane-links"};
  std::filesystem::path home_ = folder_.path();
  test_support::ScopedEnvironment env_;
  std::vector<std::string> opened_;
  // Left empty, every open succeeds; given a message, the seam answers an Error with that text.
  std::optional<std::string> opener_failure_;
};

// The host comes back in the parser's serialised form: lowercased, IDNA punycode, IPv4 shorthand
// expanded, and IPv6 compressed in brackets. Surrounding white space is trimmed, and an unknown
// scheme keeps its opaque host with its case. A value that is not valid UTF-8 gives nothing.
TEST_F(ExternalLinks, HostFromEnvIsTheSerialisedHostOrNothing) {
  struct Case {
    const char* value;  // nullptr: unset
    std::optional<std::string> host;
  };
  const Case cases[] = {
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"not a url", std::nullopt},
      {"/relative/path", std::nullopt},
      {"http://", std::nullopt},
      {"mailto:someone@aldremhq.com", std::nullopt},
      {"file:///tmp/x", std::nullopt},
      {"http://localhost:3000/auth", "localhost"},
      {"https://User:pw@Auth.Example.COM:8443/p?q=1#f", "auth.example.com"},
      {"  https://trimmed.example/\n", "trimmed.example"},
      {"https://b\xc3\xbc"
       "cher.example/",
       "xn--bcher-kva.example"},
      {"http://0x7f.1/", "127.0.0.1"},
      {"http://[0:0::1]:5/", "[::1]"},
      {"custom://Opaque.Host/x", "Opaque.Host"},
      // Would parse (the parser repairs the byte), but the value is not UTF-8.
      {"https://evil.example/\xff", std::nullopt},
      {"https://evil.example/\xc0\xaf", std::nullopt},
      {"https://evil.example/\xed\xa0\x80", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "<unset>");
    if (c.value) {
      setenv("ALDREM_DOCS_URL", c.value, 1);
    } else {
      unsetenv("ALDREM_DOCS_URL");
    }
    EXPECT_EQ(allowlist_host_from_env("ALDREM_DOCS_URL"), c.host);
  }
}

// The result is a set, and it is read afresh on each call. Junk is dropped, and a host that
// differs from a built-in only in case adds nothing, so just two hosts join the four.
TEST_F(ExternalLinks, AllowlistHoldsBuiltinsAndServiceHostsOnce) {
  const std::set<std::string> builtins = {"account.aldremhq.com", "docs.aldremhq.com",
                                          "corvane.aldremhq.com", "aldremhq.com"};
  EXPECT_EQ(external_allowlist(), builtins);

  set_env({{"ALDREM_CONTROL_PLANE_URL", "https://cp.example.org/v1"},
           {"ALDREM_AUTH_URL", "http://localhost:3000/callback"},
           {"ALDREM_DOCS_URL", "junk"},
           {"ALDREM_ACCOUNT_URL", "https://DOCS.aldremhq.com/"}});
  std::set<std::string> expected = builtins;
  expected.insert({"cp.example.org", "localhost"});
  EXPECT_EQ(external_allowlist(), expected);
}

TEST_F(ExternalLinks, OpensAdmittedAddressesInNormalisedForm) {
  struct Case {
    const char* url;
    EnvList env;
    const char* opened;  // nullptr: refused
  };
  const Case cases[] = {
      // Loopback over http, without the allow-list.
      {"http://localhost:3000/some/path?x=1#top", {}, "http://localhost:3000/some/path?x=1#top"},
      {"http://127.0.0.1:5102", {}, "http://127.0.0.1:5102/"},
      {"http://LOCALHOST", {}, "http://localhost/"},
      {"HTTP://user:pw@localhost:80/a/../b", {}, "http://user:pw@localhost/b"},
      {"http://127.1/", {}, "http://127.0.0.1/"},
      {"http://0x7f000001:8080/", {}, "http://127.0.0.1:8080/"},
      {"http://[::1]:3000/", {}, nullptr},
      {"http://localhost./", {}, nullptr},
      {"http://localhost./", {{"ALDREM_DOCS_URL", "http://localhost./"}}, "http://localhost./"},
      {"http://127.0.0.2/", {}, nullptr},
      {"http://sub.localhost/", {}, nullptr},
      // No loopback rule for https: only the allow-list admits it, for any port.
      {"https://localhost/", {}, nullptr},
      {"https://127.0.0.1/", {}, nullptr},
      {"https://localhost:8443/x",
       {{"ALDREM_AUTH_URL", "http://localhost:3000/cb"}},
       "https://localhost:8443/x"},
      // Built-in and configured hosts, over both schemes.
      {"https://docs.aldremhq.com/guide", {}, "https://docs.aldremhq.com/guide"},
      {"HTTPS://Docs.AldremHQ.com:443", {}, "https://docs.aldremhq.com/"},
      {"http://aldremhq.com/", {}, "http://aldremhq.com/"},
      {"https://cp.example.org/",
       {{"ALDREM_CONTROL_PLANE_URL", "https://cp.example.org/v1"}},
       "https://cp.example.org/"},
      {"https://acct.example.org/",
       {{"ALDREM_ACCOUNT_URL", "https://acct.example.org"}},
       "https://acct.example.org/"},
      {"https://evil.example/", {{"ALDREM_DOCS_URL", "not a url"}}, nullptr},
      // Look-alikes: only the parsed host decides.
      {"https://evil.example/", {}, nullptr},
      {"https://account.aldremhq.com.evil.example/", {}, nullptr},
      {"https://evilaldremhq.com/", {}, nullptr},
      {"https://docs.aldremhq.com@evil.example/", {}, nullptr},
      {"https://evil.example/?next=https://docs.aldremhq.com/", {}, nullptr},
      {"https://evil.example/#docs.aldremhq.com", {}, nullptr},
      // Other schemes, whatever the host.
      {"mailto:someone@aldremhq.com", {}, nullptr},
      {"file:///etc/passwd", {}, nullptr},
      {"file://localhost/etc/passwd", {}, nullptr},
      {"ftp://aldremhq.com/", {}, nullptr},
      {"ws://localhost:3000/", {}, nullptr},
      {"javascript:alert(1)", {}, nullptr},
      {"custom://localhost/", {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    set_env(c.env);
    opened_.clear();
    Status status = open_external_url(c.url);
    if (c.opened) {
      EXPECT_TRUE(status.ok()) << status.error();
      EXPECT_EQ(opened_, std::vector<std::string>{c.opened});
    } else {
      ASSERT_FALSE(status.ok());
      // Every refusal gives this one message, whether the scheme or the host is at fault, and the
      // opener is never called.
      EXPECT_EQ(status.error(), "URL host is not in the external allowlist");
      EXPECT_TRUE(opened_.empty());
    }
    clear_env(c.env);
  }
}

// The expected text is built from url::parse itself, so it follows the parser's wording; only the
// "Invalid URL: " prefix comes from the command.
TEST_F(ExternalLinks, TextThatIsNotAnAbsoluteUrlAnswersTheParsersMessage) {
  for (const char* text : {"not a url", "", "//docs.aldremhq.com/", "/path", "http://",
                           "https://exa mple.com/", "http://[::1/"}) {
    SCOPED_TRACE(text);
    auto parsed = url::parse(text);
    ASSERT_FALSE(parsed.ok());
    ASSERT_FALSE(parsed.error().empty());
    Status status = open_external_url(text);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Invalid URL: " + parsed.error());
    EXPECT_TRUE(opened_.empty());
  }
}

TEST_F(ExternalLinks, OpenerFailureIsReported) {
  opener_failure_ = "no default handler for https";
  Status status = open_external_url("https://docs.aldremhq.com/");
  ASSERT_FALSE(status.ok());
  // The opener's text follows a fixed prefix, and the opener was still called once with the
  // normalised address.
  EXPECT_EQ(status.error(), "Failed to open browser: no default handler for https");
  EXPECT_EQ(opened_, std::vector<std::string>{"https://docs.aldremhq.com/"});
}

}  // namespace
}  // namespace corvane_desktop::commands
