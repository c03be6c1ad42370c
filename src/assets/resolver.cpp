/*
 * Serves the web view's requests from the embedded asset tables. serve_asset turns the request URL
 * into a lookup path, tries a fixed list of candidate asset paths by binary search, and
 * brotli-decompresses the first hit. It picks a content type from the extension and, for HTML and
 * JavaScript answers, builds the content security policy from the configured directives plus the
 * global and per-page script hashes. Lookup failures and corrupt entries become plain-text answers
 * with status 404 or 500 rather than errors. The lookups rely on both tables being sorted.
 */
#include "assets/resolver.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "url/percent_encoding.hpp"

namespace corvane_desktop::assets {
namespace {

// Only the last path segment is searched for a dot, so "/v1.2/readme" has no extension and
// "/a/B.Tar.GZ" gives "gz"; a trailing dot gives an empty extension.
std::string lower_extension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// Error answers carry a plain-text body and no policy header.
ServedAsset failure(int status, std::string path, std::string text) {
  ServedAsset answer;
  answer.status = status;
  answer.path = std::move(path);
  answer.body = std::move(text);
  answer.content_type = "text/plain";
  return answer;
}

}  // namespace

std::string request_path(std::string_view request_url, std::string_view origin) {
  std::string_view url = request_url.substr(0, request_url.find_first_of("?#"));
  if (url.starts_with(origin) && (url.size() == origin.size() || url[origin.size()] == '/')) {
    url.remove_prefix(origin.size());
  }
  // Only one trailing slash goes: "/docs/" becomes "docs", while "/" becomes empty and so
  // "index.html".
  if (url.ends_with('/')) url.remove_suffix(1);
  std::string path = url::repair_utf8(url::percent_decode(url));
  if (path.empty()) return "index.html";
  if (path.front() == '/') path.erase(0, 1);
  return path;
}

std::string content_security_policy(std::span<const config::CspDirective> policy,
                                    std::span<const std::string_view> global_hashes,
                                    std::span<const std::string_view> page_hashes) {
  std::string header;
  for (const config::CspDirective& directive : policy) {
    if (!header.empty()) header += "; ";
    header += directive.name;
    std::string_view sources = directive.sources;
    // Sources are split on HTML whitespace and rejoined with single spaces, so " 'self'\n  data: "
    // yields " 'self' data:". A blank source list leaves just the directive name.
    while (!sources.empty()) {
      const std::size_t start = sources.find_first_not_of(" \t\n\f\r");
      if (start == std::string_view::npos) break;
      sources.remove_prefix(start);
      const std::size_t end = std::min(sources.find_first_of(" \t\n\f\r"), sources.size());
      header += ' ';
      header += sources.substr(0, end);
      sources.remove_prefix(end);
    }
    // Hashes are appended only to a directive named exactly "script-src", the global ones before
    // the page's.
    if (directive.name == "script-src") {
      for (std::string_view hash : global_hashes) (header += ' ') += hash;
      for (std::string_view hash : page_hashes) (header += ' ') += hash;
    }
  }
  return header;
}

const EmbeddedAsset* find_asset(const AssetTables& tables, std::string_view path) {
  // Binary search in plain string order, which needs the table sorted by path in that same order.
  const auto it = std::lower_bound(
      tables.assets.begin(), tables.assets.end(), path,
      [](const EmbeddedAsset& asset, std::string_view key) { return asset.path < key; });
  return it != tables.assets.end() && it->path == path ? &*it : nullptr;
}

std::span<const std::string_view> page_script_hashes(const AssetTables& tables,
                                                     std::string_view page) {
  const auto it = std::lower_bound(
      tables.page_script_hashes.begin(), tables.page_script_hashes.end(), page,
      [](const PageScriptHashes& entry, std::string_view key) { return entry.page < key; });
  if (it != tables.page_script_hashes.end() && it->page == page) return it->hashes;
  return {};
}

std::string_view content_type_for(std::string_view asset_path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kTypes = {{
      {"html", "text/html"},
      {"txt", "text/plain"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"png", "image/png"},
      {"svg", "image/svg+xml"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"ico", "image/x-icon"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},
  }};
  const std::string extension = lower_extension(asset_path);
  for (const auto& [known, type] : kTypes) {
    if (extension == known) return type;
  }
  // An unknown or missing extension falls back to a generic byte-stream type.
  return "application/octet-stream";
}

Result<std::string> decompress(std::string_view brotli) {
  const std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return Error{"brotli decoder could not be created"};
  std::string out;
  std::size_t available_in = brotli.size();
  auto next_in = reinterpret_cast<const uint8_t*>(brotli.data());
  for (;;) {
    // No output buffer is passed, so each step decodes into the decoder's own buffer, which is
    // then drained with TakeOutput until empty.
    std::size_t available_out = 0;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, nullptr, nullptr);
    while (BrotliDecoderHasMoreOutput(decoder.get())) {
      std::size_t size = 0;
      const uint8_t* chunk = BrotliDecoderTakeOutput(decoder.get(), &size);
      out.append(reinterpret_cast<const char*>(chunk), size);
    }
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Success with input left over is refused, so bytes appended after a complete stream are
        // not silently ignored.
        if (available_in != 0) return Error{"brotli data has trailing bytes"};
        return out;
      // The whole input was given at once, so needing more output just means another round, while
      // needing more input can only mean the data ends early.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        return Error{"brotli data is truncated"};
      case BROTLI_DECODER_RESULT_ERROR:
        break;
    }
    return Error{std::string("brotli data is corrupt: ") +
                 BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get()))};
  }
}

ServedAsset serve_asset(const AssetTables& tables, std::string_view request_url,
                        std::string_view origin, std::span<const config::CspDirective> policy) {
  const std::string path = "/" + request_path(request_url, origin);
  const EmbeddedAsset* asset = nullptr;
  for (const std::string& candidate :
       {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    if ((asset = find_asset(tables, candidate)) != nullptr) break;
  }
  if (asset == nullptr) return failure(404, {}, "no embedded asset answers this request");

  Result<std::string> body = decompress(asset->brotli);
  if (!body) {
    return failure(500, std::string(asset->path),
                   "embedded asset " + std::string(asset->path) + ": " + body.error());
  }
  ServedAsset answer;
  answer.path = std::string(asset->path);
  answer.body = std::move(body.value());
  answer.content_type = std::string(content_type_for(asset->path));
  // A page and a worker take their policy from their own answer; other answers ignore it.
  if (answer.content_type == "text/html" || answer.content_type == "text/javascript") {
    // Page hashes are looked up by the served asset's path, so a route answered by "/index.html"
    // gets that page's hashes.
    answer.content_security_policy = content_security_policy(
        policy, tables.global_script_hashes, page_script_hashes(tables, asset->path));
  }
  return answer;
}

}  // namespace corvane_desktop::assets
