// Hand-written URL cases: form encoding, the parser's messages, and the host handling
// that the conformance tables do not reach.
#include "url/url.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "url/percent_encoding.hpp"

namespace corvane_desktop::url {
namespace {

// FormPairs keeps its pairs in order, and repeated names are allowed.
struct EncodeCase {
  FormPairs pairs;
  std::string expected;
};

// form_urlencode joins the pairs with & and = in their given order. A space becomes +, and other
// members of the form set become upper-case %XX. Letters, digits and *-._ are kept, while ~ and
// !'() are encoded. One empty pair gives "=" and no pairs give an empty string.
TEST(UrlForm, EncodesWithTheFormSet) {
  const EncodeCase cases[] = {
      {{{"a b", "c d"}}, "a+b=c+d"},
      {{{"&", "="}, {"x", "&y=z"}}, "%26=%3D&x=%26y%3Dz"},
      {{{"keep", "*-._azAZ09"}}, "keep=*-._azAZ09"},
      {{{"tilde", "~"}, {"marks", "!'()"}}, "tilde=%7E&marks=%21%27%28%29"},
      {{{"plus", "+"}, {"percent", "%"}}, "plus=%2B&percent=%25"},
      {{{"e", "\xC3\xA9"}}, "e=%C3%A9"},
      {{{"", ""}}, "="},
      {{}, ""},
      {{{"scheme", "aldrem-corvane"},
        {"redirect", "aldrem-corvane://auth/callback"},
        {"next", "/"}},
       "scheme=aldrem-corvane&redirect=aldrem-corvane%3A%2F%2Fauth%2Fcallback&next=%2F"},
  };
  // The custom scheme and its callback address get no special treatment: their ':' and '/' are
  // encoded like any value.
  for (const auto& c : cases) EXPECT_EQ(form_urlencode(c.pairs), c.expected);
}

struct DecodeCase {
  std::string input;
  FormPairs expected;
};

// form_urldecode splits on &, drops empty pieces, and splits each piece only at its first =, so
// a=b=c keeps "b=c". A piece without = gets an empty value. + becomes a space, yet %2B stays a
// plus. Bad escapes such as %zz and a cut-off %4 stay literal. Bytes that are not valid UTF-8,
// like a lone %FF or a cut-off %C3, become U+FFFD.
TEST(UrlForm, DecodesPlusPercentAndBadUtf8) {
  const DecodeCase cases[] = {
      {"a+b=c+d", {{"a b", "c d"}}},
      {"a=%2B&b=%26", {{"a", "+"}, {"b", "&"}}},
      {"%zz=1&x=%4", {{"%zz", "1"}, {"x", "%4"}}},
      {"&&a&b=&", {{"a", ""}, {"b", ""}}},
      {"a=b=c", {{"a", "b=c"}}},
      {"=v", {{"", "v"}}},
      {"%FF=%C3", {{"\xEF\xBF\xBD", "\xEF\xBF\xBD"}}},
      {"t=%C3%A9", {{"t", "\xC3\xA9"}}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(form_urldecode(c.input), c.expected) << c.input;
}

TEST(UrlForm, QueryPairsOfAParsedUrl) {
  // The query decodes %20 and + both to a space, and the repeated name keeps both values in order.
  auto with_query = parse("aldrem-corvane://auth/callback?token=a%20b+c&token=second");
  ASSERT_TRUE(with_query) << with_query.error();
  EXPECT_EQ(query_pairs(*with_query), (FormPairs{{"token", "a b c"}, {"token", "second"}}));

  // Text after # is the fragment, so this URL yields no query pairs at all.
  auto without = parse("https://example.com/path#token=x");
  ASSERT_TRUE(without) << without.error();
  EXPECT_TRUE(query_pairs(*without).empty());
}

struct FailureCase {
  std::string input;
  std::string message;
};

// The printable ASCII members of each set, in byte order; controls, DEL and bytes of 0x80 and
// above belong to every set.
TEST(UrlEncodeSet, EachSetHoldsTheStandardsCharacters) {
  // Examples of how the sets relate: kSpecialQuery is kQuery plus the apostrophe, kPath adds ?^`{}
  // to kQuery, and kFormUrlencoded is kComponent plus !'()~.
  const std::pair<EncodeSet, std::string> cases[] = {
      {EncodeSet::kC0Control, ""},
      {EncodeSet::kFragment, " \"<>`"},
      {EncodeSet::kQuery, " \"#<>"},
      {EncodeSet::kSpecialQuery, " \"#'<>"},
      {EncodeSet::kPath, " \"#<>?^`{}"},
      {EncodeSet::kUserinfo, " \"#/:;<=>?@[\\]^`{|}"},
      {EncodeSet::kComponent, " \"#$%&+,/:;<=>?@[\\]^`{|}"},
      {EncodeSet::kFormUrlencoded, " !\"#$%&'()+,/:;<=>?@[\\]^`{|}~"},
  };
  for (const auto& [set, printable] : cases) {
    SCOPED_TRACE(printable);
    std::string members;
    for (int b = 0x20; b <= 0x7E; ++b) {
      if (in_encode_set(static_cast<unsigned char>(b), set)) members += static_cast<char>(b);
    }
    EXPECT_EQ(members, printable);
    // Probes at both ends of the control range, DEL and the high bytes, which every set must
    // contain.
    for (const int b : {0x00, 0x1F, 0x7F, 0x80, 0xFF}) {
      EXPECT_TRUE(in_encode_set(static_cast<unsigned char>(b), set)) << b;
    }
  }
}

// Each failure must give exactly its short reason. Examples: %25 decodes to '%', which a domain
// may not hold; 0x100000000 needs more than 32 bits; 65536 is past the 16-bit port range; a lone
// %ff cannot be decoded as a domain name.
TEST(UrlParse, FailuresCarryAShortReason) {
  const FailureCase cases[] = {
      {"", "relative URL without a base"},
      {"/just/a/path", "relative URL without a base"},
      {"http://exa mple.com/", "invalid domain character"},
      {"http://a%25b/", "invalid domain character"},
      {"sc://a^b/", "invalid domain character"},
      {"http://1.2.3.256/", "invalid IPv4 address"},
      {"http://0x100000000/", "invalid IPv4 address"},
      {"http://[::1/", "invalid IPv6 address"},
      {"http://[1::2::3]/", "invalid IPv6 address"},
      {"http://a:65536/", "invalid port number"},
      {"http://a:8x/", "invalid port number"},
      {"http:///", "empty host"},
      {"http://user@/", "empty host"},
      {"http://\xEF\xBF\xBD.com/", "invalid international domain name"},
      {"http://%ff/", "invalid international domain name"},
  };
  for (const auto& c : cases) {
    auto result = parse(c.input);
    // The streamed href is only evaluated when the assertion fails, that is when parse succeeded,
    // so result holds a value then.
    ASSERT_FALSE(result) << c.input << " parsed as " << result->href();
    EXPECT_EQ(result.error(), c.message) << c.input;
  }
}

// An opaque base such as mailto: cannot resolve a relative path, so "other" fails. A fragment-only
// input still resolves, keeping the base and only setting the fragment.
TEST(UrlParse, RelativeInputNeedsAHierarchicalBase) {
  auto opaque = parse("mailto:someone@example.com");
  ASSERT_TRUE(opaque);
  EXPECT_FALSE(parse("other", &*opaque));
  auto fragment_only = parse("#top", &*opaque);
  ASSERT_TRUE(fragment_only);
  EXPECT_EQ(fragment_only->href(), "mailto:someone@example.com#top");
}

struct HostCase {
  std::string input;
  std::string href;
  std::string host;
};

// The normalised forms that host checks and the system opener see.
TEST(UrlParse, SerialisesHostsAndDefaults) {
  // The cases show that only special schemes lower-case the host: the custom scheme keeps AUTH. A
  // default port (80, 443) is dropped, a trailing dot is kept, and 127.1 and 0x7f parts expand to
  // dotted decimal. IPv6 compresses the longest zero run, so the three zeros in 1:0:0:2:0:0:0:3
  // become ::. Dot segments resolve, so a/../b becomes b. host() keeps a non-default port.
  const HostCase cases[] = {
      {"HTTP://LOCALHOST", "http://localhost/", "localhost"},
      {"http://localhost.:3000", "http://localhost.:3000/", "localhost.:3000"},
      {"http://127.1:80/x", "http://127.0.0.1/x", "127.0.0.1"},
      {"http://0x7f.0.0.1/", "http://127.0.0.1/", "127.0.0.1"},
      {"https://[0:0::1]:443/", "https://[::1]/", "[::1]"},
      {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/", "[1:0:0:2::3]"},
      {"aldrem-corvane://AUTH/callback", "aldrem-corvane://AUTH/callback", "AUTH"},
      {"https://user:pw@Example.COM:8443/a/../b?q#f", "https://user:pw@example.com:8443/b?q#f",
       "example.com:8443"},
  };
  for (const auto& c : cases) {
    auto result = parse(c.input);
    ASSERT_TRUE(result) << c.input << ": " << result.error();
    EXPECT_EQ(result->href(), c.href) << c.input;
    EXPECT_EQ(result->host(), c.host) << c.input;
  }
}

// A file URL's host is empty even when written as localhost. A non-special scheme with // gets an
// opaque host, and URLs without // have none.
TEST(UrlParse, HostKinds) {
  struct KindCase {
    std::string input;
    bool has_host;
    HostKind kind;
  };
  const KindCase cases[] = {
      {"http://example.com/", true, HostKind::kDomain},
      {"http://10.0.0.1/", true, HostKind::kIpv4},
      {"http://[::]/", true, HostKind::kIpv6},
      {"sc://Host/", true, HostKind::kOpaque},
      {"file:///etc/hosts", true, HostKind::kEmpty},
      {"file://localhost/etc/hosts", true, HostKind::kEmpty},
      {"mailto:a@b", false, HostKind::kEmpty},
      {"sc:/path", false, HostKind::kEmpty},
  };
  for (const auto& c : cases) {
    auto result = parse(c.input);
    ASSERT_TRUE(result) << c.input << ": " << result.error();
    EXPECT_EQ(result->has_host(), c.has_host) << c.input;
    // host_value is read only when a host exists.
    if (c.has_host) {
      EXPECT_EQ(result->host_value->kind, c.kind) << c.input;
    }
  }
}

// Internationalised domains where the URL rules differ from libidn2's defaults: hyphens
// anywhere, ASCII symbols, A-labels checked only in domains that need mapping.
TEST(UrlParse, InternationalDomains) {
  // Cases: hyphens at both ends or in the third and fourth places are allowed, and so is a '+'.
  // The three-byte character before com separates labels like a dot. An upper-case XN-- label is
  // lower-cased. A lone A-label that does not decode validly still passes unchecked, because
  // nothing in that domain needs mapping.
  const HostCase cases[] = {
      {"http://-\xC3\xA4-/", "http://xn-----via/", "xn-----via"},
      {"http://ab--\xC3\xA4/", "http://xn--ab---ooa/", "xn--ab---ooa"},
      {"http://\xC3\xA4+b/", "http://xn--+b-uia/", "xn--+b-uia"},
      {"http://\xC3\xA4\xE3\x80\x82"
       "com/",
       "http://xn--4ca.com/", "xn--4ca.com"},
      {"http://XN--TDA.\xC3\x9F/", "http://xn--tda.xn--zca/", "xn--tda.xn--zca"},
      {"http://xn--ab---ooa.\xC3\x9F/", "http://xn--ab---ooa.xn--zca/", "xn--ab---ooa.xn--zca"},
      {"http://xn--wca/", "http://xn--wca/", "xn--wca"},
  };
  for (const auto& c : cases) {
    auto result = parse(c.input);
    ASSERT_TRUE(result) << c.input << ": " << result.error();
    EXPECT_EQ(result->href(), c.href) << c.input;
    EXPECT_EQ(result->host(), c.host) << c.input;
  }
  // A-labels next to a label that needs mapping must decode to a valid, mapped label.
  const std::string refused[] = {
      "http://xn--wca.\xC3\x9F/",   // decodes to an upper-case letter
      "http://xn--1ug.\xC3\x9F/",   // a lone zero-width joiner
      "http://xn--.\xC3\x9F/",      // nothing to decode
      "http://xn--abc-.\xC3\x9F/",  // decodes to plain ASCII
  };
  for (const auto& input : refused) EXPECT_FALSE(parse(input)) << input;
}

TEST(UrlParse, InvalidUtf8BecomesReplacementCharacter) {
  // The literal is split so that the hex escape ends at \xFF and does not take in the following
  // 'b'.
  auto result = parse(
      "http://h/a\xFF"
      "b?\xC3");
  ASSERT_TRUE(result) << result.error();
  // Each invalid byte becomes U+FFFD and is then percent-encoded as its three UTF-8 bytes.
  EXPECT_EQ(result->pathname(), "/a%EF%BF%BDb");
  EXPECT_EQ(result->search(), "?%EF%BF%BD");
}

}  // namespace
}  // namespace corvane_desktop::url
