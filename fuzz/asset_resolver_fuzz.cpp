// The asset resolver on arbitrary request URLs, and the brotli reader on arbitrary bytes; every
// error text is UTF-8. Input: the first byte picks the reader, the rest is its input.
#include <brotli/encode.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "assets/resolver.hpp"
#include "config/app_config.hpp"
#include "utf8_check.hpp"

namespace {

using namespace corvane_desktop::assets;

constexpr std::string_view kOrigin = "corvane://localhost";

std::string compress(std::string_view bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    std::abort();
  out.resize(size);
  return out;
}

// A small table shaped like the embedded one: pages, a nested index, a script and a corrupt
// entry. Built once; the views point into the static storage.
struct Table {
  std::map<std::string, std::string> plain = {
      {"/index.html", "<html>home</html>"},      {"/settings.html", "<html>settings</html>"},
      {"/docs/index.html", "<html>docs</html>"}, {"/assets/app.js", "console.log(1)"},
      {"/caf\xC3\xA9.txt", "accented"},
  };
  std::map<std::string, std::string> stored;
  std::vector<EmbeddedAsset> assets;
  std::vector<std::string_view> global_hashes = {"'sha256-G'"};
  std::vector<std::string_view> index_hashes = {"'sha256-H'"};
  std::vector<PageScriptHashes> pages;
  AssetTables tables;

  Table() {
    for (const auto& [path, body] : plain) stored[path] = compress(body);
    stored["/broken.txt"] = "not brotli";
    for (const auto& [path, bytes] : stored) assets.push_back({path, bytes});
    pages.push_back({"/index.html", index_hashes});
    tables = {assets, global_hashes, pages};
  }
};

const Table& table() {
  static const Table kTable;
  return kTable;
}

void check_request(std::string_view url) {
  (void)request_path(url, kOrigin);
  const Table& t = table();
  const ServedAsset answer =
      serve_asset(t.tables, url, kOrigin, corvane_desktop::config::kContentSecurityPolicy);
  // The table has a home page, so every request gets one of its assets.
  if (t.stored.find(answer.path) == t.stored.end()) std::abort();
  if (answer.path == "/broken.txt") {
    if (answer.status != 500) std::abort();
    corvane_fuzz::require_utf8("asset resolver", answer.body);
    return;
  }
  if (answer.status != 200 || answer.body != t.plain.at(answer.path)) std::abort();
  // Pages and scripts (a worker's among them) carry the policy, nothing else does.
  const bool governs = answer.path.ends_with(".html") || answer.path.ends_with(".js");
  if (governs != answer.content_security_policy.has_value()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    check_request(rest);
  } else {
    // Corrupt, truncated or trailing bytes are errors, never a crash.
    const auto body = decompress(rest);
    if (!body) corvane_fuzz::require_utf8("brotli reader", body.error());
  }
  return 0;
}
