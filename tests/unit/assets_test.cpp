// Embedded assets: request resolution, the policy header, decompression, the inline-script
// scanner and the build-time embedder.
#include <brotli/encode.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "assets/inline_scripts.hpp"
#include "assets/resolver.hpp"
#include "config/app_config.hpp"

extern char** environ;

namespace corvane_desktop::assets {
namespace {

namespace fs = std::filesystem;

// Origin handed to every resolver call. The cases give requests both as full URLs that start with
// it and as bare paths. A URL whose host only begins with the same text, as in the "localhostile"
// case, is expected to count as unknown and get the home page.
constexpr std::string_view kOrigin = "corvane://localhost";

// Brotli-compresses at quality 5 with the default window. The output buffer is sized by
// BrotliEncoderMaxCompressedSize, so the encoder cannot run out of room. EXPECT_TRUE is used
// because gtest's ASSERT macros only work in functions returning void.
std::string compress(std::string_view bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                    reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  // size went in as the buffer's capacity and came out as the bytes actually written, so this
  // trims the unused tail.
  out.resize(size);
  return out;
}

// An asset table built at test time; the views point into this object, so it stays put.
class FakeAssets {
 public:
  FakeAssets() = default;
  // Copying is deleted so one FakeAssets stays the sole owner of the strings its returned tables
  // view.
  FakeAssets(const FakeAssets&) = delete;
  FakeAssets& operator=(const FakeAssets&) = delete;

  // Stores the content Brotli-compressed, as a real asset is stored; raw keeps bytes untouched,
  // which lets a test plant data that is no valid stream. Giving a path twice keeps only the last
  // content.
  FakeAssets& file(const std::string& path, std::string_view content) {
    return raw(path, compress(content));
  }
  FakeAssets& raw(const std::string& path, std::string stored) {
    stored_[path] = std::move(stored);
    return *this;
  }
  // Hashes are kept in call order, duplicates included.
  FakeAssets& global_hash(std::string hash) {
    global_.push_back(std::move(hash));
    return *this;
  }
  // Setting a page again replaces its whole list instead of adding to it.
  FakeAssets& page(const std::string& page, std::vector<std::string> hashes) {
    pages_[page] = std::move(hashes);
    return *this;
  }

  // Rebuilds every view vector from the maps on each call, so entries added after an earlier call
  // show up in the next table. A table returned earlier must not be used after another call,
  // because the vectors it views are cleared and refilled.
  AssetTables tables() {
    assets_.clear();
    for (const auto& [path, stored] : stored_) assets_.push_back({path, stored});
    global_views_.assign(global_.begin(), global_.end());
    page_views_.clear();
    for (const auto& [page, hashes] : pages_)
      page_views_.emplace_back(hashes.begin(), hashes.end());
    page_entries_.clear();
    std::size_t i = 0;
    // Both loops walk pages_ in the same sorted order, so index i pairs each page with its own
    // hash views built above.
    for (const auto& [page, hashes] : pages_) page_entries_.push_back({page, page_views_[i++]});
    return {assets_, global_views_, page_entries_};
  }

 private:
  std::map<std::string, std::string> stored_;  // sorted by path, as the generated table is
  std::vector<std::string> global_;
  std::map<std::string, std::vector<std::string>> pages_;
  std::vector<EmbeddedAsset> assets_;
  std::vector<std::string_view> global_views_;
  std::vector<std::vector<std::string_view>> page_views_;
  std::vector<PageScriptHashes> page_entries_;
};

// Every test starts from the same table. It holds pages with and without their own inline-script
// hashes, a .txt payload beside two pages, a folder index, binary, empty, space-named and
// non-ASCII files, a worker script and a stylesheet.
class AssetResolverTest : public ::testing::Test {
 protected:
  AssetResolverTest() {
    // The name holding "\xEF\xBF\xBD", the UTF-8 replacement character, sits beside a properly
    // accented one. Which body comes back then shows whether a request's escape was decoded as
    // valid or invalid UTF-8.
    fake_.file("/index.html", "<html>home</html>")
        .file("/index.txt", "home payload")
        .file("/settings.html", "<html>settings</html>")
        .file("/settings.txt", "settings payload")
        .file("/seed.html", "<html>seed</html>")
        .file("/analytics/_.html", "<html>analytics detail</html>")
        .file("/docs/index.html", "<html>docs</html>")
        .file("/icon.png", "\x89PNG\r\n\x1a\n")
        .file("/a b.txt", "spaced")
        .file("/caf\xEF\xBF\xBD.txt", "replaced")
        .file("/caf\xC3\xA9.txt", "accented")
        .file("/empty.txt", "")
        .file("/assets/exportWorker-x.js", "self.onmessage = () => {};")
        .file("/assets/index-x.css", "body{}")
        .global_hash("'sha256-G1'")
        .global_hash("'sha256-G2'")
        .page("/index.html", {"'sha256-H1'", "'sha256-H2'"})
        .page("/seed.html", {"'sha256-S1'", "'sha256-S2'"});
    // Taken once, after every addition, and fake_ is not changed again, so the views in tables_
    // stay valid for the fixture's whole life.
    tables_ = fake_.tables();
  }

  // Uses the shipped directive list, so the header checks compare against the real policy.
  ServedAsset serve(std::string_view url) {
    return serve_asset(tables_, url, kOrigin, config::kContentSecurityPolicy);
  }

  FakeAssets fake_;
  AssetTables tables_;
};

// Query and fragment are expected to be cut at the first "?" or "#" and one trailing "/" dropped.
// An extensionless name then gains ".html" and a folder gives its index.html. For example
// "/settings/?a=b" loses "?a=b", then "/", then finds "/settings.html". Matching is exact and
// case-sensitive, so "/Settings", a doubled slash or an escaped "/" find nothing, and anything not
// found gets the home page.
TEST_F(AssetResolverTest, RequestsFindTheirAsset) {
  struct Case {
    std::string_view url;
    std::string_view path;
    std::string_view body;
  };
  const Case cases[] = {
      {"corvane://localhost/", "/index.html", "<html>home</html>"},
      {"corvane://localhost", "/index.html", "<html>home</html>"},
      {"/", "/index.html", "<html>home</html>"},
      {"/index.html", "/index.html", "<html>home</html>"},
      {"/index.html?x=1#y", "/index.html", "<html>home</html>"},
      {"/index.txt?_rsc=1", "/index.txt", "home payload"},
      {"/settings", "/settings.html", "<html>settings</html>"},
      {"/settings/", "/settings.html", "<html>settings</html>"},
      {"corvane://localhost/settings/?a=b", "/settings.html", "<html>settings</html>"},
      {"/settings.txt?_rsc=abc", "/settings.txt", "settings payload"},
      {"/settings.txt/", "/settings.txt", "settings payload"},
      {"/seed#x?y", "/seed.html", "<html>seed</html>"},
      {"corvane://localhost/seed", "/seed.html", "<html>seed</html>"},
      {"/analytics/_", "/analytics/_.html", "<html>analytics detail</html>"},
      {"/docs", "/docs/index.html", "<html>docs</html>"},
      {"/docs/", "/docs/index.html", "<html>docs</html>"},
      {"/icon.png?v=2", "/icon.png", "\x89PNG\r\n\x1a\n"},
      {"/a%20b.txt", "/a b.txt", "spaced"},
      {"/caf%C3%A9.txt", "/caf\xC3\xA9.txt", "accented"},
      {"/caf%E9.txt", "/caf\xEF\xBF\xBD.txt", "replaced"},
      {"/empty.txt", "/empty.txt", ""},
      // No asset of their own: the home page.
      {"/does-not-exist", "/index.html", "<html>home</html>"},
      {"/analytics/42", "/index.html", "<html>home</html>"},
      {"/analytics/42.txt?_rsc=x", "/index.html", "<html>home</html>"},
      {"/Settings", "/index.html", "<html>home</html>"},
      {"/settings//", "/index.html", "<html>home</html>"},
      {"//", "/index.html", "<html>home</html>"},
      {"/%2Fsettings", "/index.html", "<html>home</html>"},
      {"corvane://localhostile/seed", "/index.html", "<html>home</html>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const ServedAsset served = serve(c.url);
    // Fallbacks also answer 200, not 404, as long as the home page exists.
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.path, c.path);
    EXPECT_EQ(served.body, c.body);
  }
}

// Type and policy follow the path actually served, not the one asked for: "/does-not-exist.png"
// gets the home page, so it is text/html with a policy. Only HTML pages and the worker script
// carry a policy; the .txt payload, image and stylesheet do not.
TEST_F(AssetResolverTest, ContentTypeAndPolicyFollowTheServedAsset) {
  struct Case {
    std::string_view url;
    std::string_view content_type;
    bool has_policy;
  };
  const Case cases[] = {
      {"/settings", "text/html", true},
      {"/settings.txt?_rsc=abc", "text/plain", false},
      {"/icon.png?v=2", "image/png", false},
      {"/assets/index-x.css", "text/css", false},
      // A worker's script carries the policy the worker runs under.
      {"/assets/exportWorker-x.js", "text/javascript", true},
      {"/does-not-exist.png", "text/html", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const ServedAsset served = serve(c.url);
    EXPECT_EQ(served.content_type, c.content_type);
    EXPECT_EQ(served.content_security_policy.has_value(), c.has_policy);
  }
}

TEST_F(AssetResolverTest, PagePolicyListsSelfThenGlobalThenPageHashes) {
  // Must match the connect-src of config::kContentSecurityPolicy word for word, since each check
  // compares the whole header string.
  const std::string connect =
      "connect-src 'self' http://localhost:* http://127.0.0.1:* http://localhost:5102 "
      "http://localhost:5050 http://localhost:5000 https://account.aldremhq.com "
      "https://*.supabase.co";
  const auto header = [&](std::string_view script_src) {
    return "default-src 'self'; " + connect + "; script-src " + std::string(script_src) +
           "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:";
  };
  // script-src is 'self', then the global hashes in the order added, then the served page's own.
  // Unknown URLs carry the home page's hashes because that is the page they get. /settings, which
  // has no list of its own, gets only the global ones.
  const std::string home = header("'self' 'sha256-G1' 'sha256-G2' 'sha256-H1' 'sha256-H2'");
  EXPECT_EQ(serve("/").content_security_policy, home);
  EXPECT_EQ(serve("/does-not-exist").content_security_policy, home);
  EXPECT_EQ(serve("/analytics/42").content_security_policy, home);
  EXPECT_EQ(serve("/seed").content_security_policy,
            header("'self' 'sha256-G1' 'sha256-G2' 'sha256-S1' 'sha256-S2'"));
  EXPECT_EQ(serve("/settings").content_security_policy, header("'self' 'sha256-G1' 'sha256-G2'"));
  // A script is no page: it reaches what a page reaches, with no page's inline hashes.
  EXPECT_EQ(serve("/assets/exportWorker-x.js?v=1").content_security_policy,
            header("'self' 'sha256-G1' 'sha256-G2'"));
}

// Runs of spaces and tabs inside a value collapse to one space and the ends are trimmed. An empty
// value leaves the directive's bare name, and directives keep their given order, joined by "; ".
TEST(AssetPolicy, BuilderNormalisesSpacingAndKeepsOrder) {
  const std::string_view global[] = {"'sha256-G'"};
  const std::string_view page[] = {"'sha256-P1'", "'sha256-P2'"};
  const config::CspDirective dev[] = {{"script-src", "'self' 'unsafe-inline'"},
                                      {"img-src", "  'self'\t data:  "},
                                      {"upgrade-insecure-requests", ""}};
  EXPECT_EQ(content_security_policy(dev, global, page),
            "script-src 'self' 'unsafe-inline' 'sha256-G' 'sha256-P1' 'sha256-P2'; "
            "img-src 'self' data:; upgrade-insecure-requests");
  // Without a script-src the hashes have nowhere to go; default-src is left as it is.
  const config::CspDirective no_script_src[] = {{"default-src", "'self'"}};
  EXPECT_EQ(content_security_policy(no_script_src, global, page), "default-src 'self'");
}

// request_path answers the path without its leading "/", and "index.html" for an empty one.
// Escapes are decoded in a single pass, so "%2541" gives "%41", and malformed escapes stay as
// written. Invalid UTF-8 becomes U+FFFD, one per broken part: the cut-short "%E2%82" gives one.
// The overlong "%C0%AF", the surrogate "%ED%A0%80" and the out-of-range "%F4%90%80%80" give one
// per byte, that is 2, 3 and 4.
TEST(AssetRequestPath, DecodesPercentEscapesAsUtf8) {
  struct Case {
    std::string_view url;
    std::string_view path;
  };
  const Case cases[] = {
      {"", "index.html"},
      {"corvane://localhost/", "index.html"},
      {"/%41b", "Ab"},
      {"/%25", "%"},
      {"/%2541", "%41"},  // decoded once only
      {"/%zz%4", "%zz%4"},
      {"/a%2F", "a/"},  // the trailing "/" is dropped before decoding
      {"/%C3%A9", "\xC3\xA9"},
      {"/%F0%9F%98%80", "\xF0\x9F\x98\x80"},
      {"/%E2%82", "\xEF\xBF\xBD"},
      {"/%E2%82%41",
       "\xEF\xBF\xBD"
       "A"},
      {"/%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"/%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"/%F4%90%80%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"/%FF", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(request_path(c.url, kOrigin), c.path);
  }
}

// The type comes from the text after the last "." of the last path segment, compared without
// regard to case. So "m.js.map" counts as .map, and the dot in "v1.2/readme" is ignored. An
// unknown extension such as .gz, like none at all, gives application/octet-stream.
TEST(AssetContentType, ByExtensionOfTheLastSegment) {
  struct Case {
    std::string_view path;
    std::string_view type;
  };
  const Case cases[] = {
      {"/index.html", "text/html"},
      {"/index.txt", "text/plain"},
      {"/_next/static/chunks/main.js", "text/javascript"},
      {"/worker.mjs", "text/javascript"},
      {"/a.css", "text/css"},
      {"/f.woff2", "font/woff2"},
      {"/f.woff", "font/woff"},
      {"/i.PNG", "image/png"},
      {"/i.svg", "image/svg+xml"},
      {"/m.json", "application/json"},
      {"/m.js.map", "application/json"},
      {"/favicon.ico", "image/x-icon"},
      {"/p.jpg", "image/jpeg"},
      {"/p.jpeg", "image/jpeg"},
      {"/p.webp", "image/webp"},
      {"/LICENSE", "application/octet-stream"},
      {"/v1.2/readme", "application/octet-stream"},
      {"/archive.tar.gz", "application/octet-stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(content_type_for(c.path), c.type);
  }
}

// Without a home page, an unknown path has nothing to fall back to and gets 404, as does any
// request against an empty table. A stored body that fails to decompress gets 500. Neither error
// carries a policy.
TEST(AssetBrokenTable, AnswersWithAnErrorInsteadOfCrashing) {
  FakeAssets no_home;
  no_home.file("/settings.html", "<html>settings</html>");
  const AssetTables without_home = no_home.tables();
  const ServedAsset missing =
      serve_asset(without_home, "/elsewhere", kOrigin, config::kContentSecurityPolicy);
  EXPECT_EQ(missing.status, 404);
  EXPECT_FALSE(missing.content_security_policy);
  EXPECT_EQ(serve_asset(AssetTables{}, "/", kOrigin, config::kContentSecurityPolicy).status, 404);

  const std::string good = compress("<html>home page text</html>");
  struct Case {
    std::string_view name;
    std::string stored;
  };
  // Each case breaks the stream a different way: not Brotli at all, cut in half, complete but
  // followed by extra bytes, and nothing stored.
  const Case cases[] = {
      {"garbage", "not brotli at all"},
      {"truncated", good.substr(0, good.size() / 2)},
      {"trailing bytes", good + "xyz"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAssets broken;
    broken.raw("/index.html", c.stored);
    const ServedAsset served =
        serve_asset(broken.tables(), "/", kOrigin, config::kContentSecurityPolicy);
    EXPECT_EQ(served.status, 500);
    EXPECT_FALSE(served.content_security_policy);
  }
}

TEST(AssetDecompress, RoundTripsLargeBodies) {
  std::string text;  // larger than the decoder's output window, poorly compressible
  uint32_t state = 12345;
  while (text.size() < 3'000'000) {
    // A fixed-seed linear congruential step whose top byte is taken each round, so the text is the
    // same on every run yet barely compresses. Unsigned arithmetic wraps modulo 2^32.
    state = state * 1664525u + 1013904223u;
    text += static_cast<char>(state >> 24);
  }
  const Result<std::string> body = decompress(compress(text));
  ASSERT_TRUE(body.ok()) << body.error();
  // EXPECT_TRUE on == instead of EXPECT_EQ keeps a failure from printing two 3 MB strings.
  EXPECT_TRUE(*body == text);
}

// Every script element without a src attribute is expected to give its text, in any letter case,
// with a bare src also counting as src. The text runs up to the first "</script" followed by white
// space or ">", and quoted attribute values may hold ">" or "</script>". Scripts inside comments,
// title, noscript or an attribute value are skipped, "<!-->" closes its comment at once, and
// "<scripty>" is not a script.
TEST(AssetInlineScripts, FindsScriptsWithoutSrcInDocumentOrder) {
  using Texts = std::vector<std::string>;
  struct Case {
    std::string_view html;
    Texts scripts;
  };
  const Case cases[] = {
      {"<script>a()</script><script src=\"/x.js\"></script><script type=module>b()</script>",
       Texts{"a()", "b()"}},
      {"<script></script>", Texts{""}},
      {"<SCRIPT>x</SCRIPT >", Texts{"x"}},
      {"<script>x</script\t>", Texts{"x"}},
      {"<script SRC=/x.js></script>", Texts{}},
      {"<script src></script>", Texts{}},
      {"<script async src='/x.js' />", Texts{}},
      {"<script data-src=\"x\">y</script>", Texts{"y"}},
      {"<script data-x=\"a>b\" data-y='</script>'>c()</script>", Texts{"c()"}},
      {"<script>a=\"</scripts>\"</script>", Texts{"a=\"</scripts>\""}},
      {"<script>\n  if (a < b) x();\n</script>", Texts{"\n  if (a < b) x();\n"}},
      {"<scripty>x</scripty><noscript><script>n()</script></noscript>", Texts{}},
      {"<!-- <script>c()</script> --><script>d()</script>", Texts{"d()"}},
      {"<!--><script>e()</script>", Texts{"e()"}},
      {"<title><script>t()</script></title><script>u()</script>", Texts{"u()"}},
      {"<div title=\"<script>v()</script>\"></div>", Texts{}},
      // The browser hashes the text after newline normalisation.
      {"<script>a\r\nb\rc</script>", Texts{"a\nb\nc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(inline_script_texts(c.html), c.scripts);
  }
}

// The built tool, run on a fixture folder.
class AssetEmbedderTest : public ::testing::Test {
 protected:
  // The folder name carries the process id, so test binaries running at the same time do not share
  // it. Removing it first clears whatever an earlier run left behind when it stopped before
  // TearDown.
  void SetUp() override {
    work_ = fs::temp_directory_path() / ("corvane-embed-" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_);
  }
  void TearDown() override { fs::remove_all(work_); }

  // Runs the tool and answers its exit code; its standard error goes to stderr_.
  int embed(const fs::path& input, const fs::path& output) {
    const std::string tool = std::string(CORVANE_BINARY_DIR) + "/embed_assets";
    // A missing tool fails the test rather than skipping it, and -1 also makes the caller's own
    // check fail.
    if (!fs::exists(tool)) {
      ADD_FAILURE() << tool << " is missing; build the embed_assets target first";
      return -1;
    }
    const std::string err = (work_ / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's descriptor 2 is opened on a file that is truncated each run, so stderr_ holds
    // only this run's messages.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string in = input.string(), out = output.string();
    // The tool gets the input folder and output file as its two arguments; const_cast is needed
    // because posix_spawn takes non-const argument strings.
    char* argv[] = {const_cast<char*>(tool.c_str()), in.data(), out.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn reports failure through its return value, not through errno.
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // Read only after waitpid returns, so the child has finished writing it.
    stderr_ = read(work_ / "stderr");
    // A child ended by a signal has no exit status, so it counts as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Two levels up from this source file's folder, then fixtures/assets.
  fs::path fixture_ = fs::path(__FILE__).parent_path().parent_path() / "fixtures" / "assets";
  fs::path work_;
  std::string stderr_;
};

// Entries are expected sorted by path, with kDataN numbered in that order; "sizeof - 1" leaves out
// the NUL that ends each string literal. The global hash covers the script file and the page hash
// its one inline script.
TEST_F(AssetEmbedderTest, WritesPathsAndScriptHashes) {
  const fs::path output = work_ / "generated" / "embedded_assets.cpp";
  ASSERT_EQ(embed(fixture_, output), 0) << stderr_;
  const std::string source = read(output);
  const std::string_view expected[] = {
      "{\"/assets/app.js\", {kData0, sizeof(kData0) - 1}}",
      "{\"/index.html\", {kData1, sizeof(kData1) - 1}}",
      "{\"/sub/notes.txt\", {kData2, sizeof(kData2) - 1}}",
      // the script file
      "kGlobalScriptHashes[] = {\n    "
      "\"'sha256-AYnqifDYHCEOZJUc1LFGMP9pi/CdZyUKJsxrCQggXeQ='\",\n};",
      // the page's one inline script
      "kPageHashes0[] = {\n    \"'sha256-rYMK9sQzYiVw4t1Kbst6R4aiSwP50su9ACS8eqhtkwU='\",\n};",
      "{\"/index.html\", kPageHashes0}",
      "const AssetTables& embedded_asset_tables()",
  };
  for (std::string_view text : expected) {
    EXPECT_NE(source.find(text), std::string::npos) << text;
  }

  // An unchanged result leaves the file alone.
  const auto written = fs::last_write_time(output);
  ASSERT_EQ(embed(fixture_, output), 0) << stderr_;
  EXPECT_EQ(fs::last_write_time(output), written);
}

TEST_F(AssetEmbedderTest, FailsClearlyOnIoErrors) {
  // A missing input folder must fail, name the path in the message and create no output. An output
  // path that is an existing folder must fail and name it too.
  EXPECT_NE(embed(work_ / "missing", work_ / "out.cpp"), 0);
  EXPECT_NE(stderr_.find("missing"), std::string::npos) << stderr_;
  EXPECT_FALSE(fs::exists(work_ / "out.cpp"));

  fs::create_directories(work_ / "taken");
  EXPECT_NE(embed(fixture_, work_ / "taken"), 0);
  EXPECT_NE(stderr_.find("taken"), std::string::npos) << stderr_;
}

}  // namespace
}  // namespace corvane_desktop::assets
