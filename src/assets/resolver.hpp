#pragma once
// Answers the web view's requests for the shell's own origin from the embedded asset tables.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "assets/asset_table.hpp"
#include "config/app_config.hpp"
#include "errors/result.hpp"

namespace corvane_desktop::assets {

struct ServedAsset {
  int status = 200;  // 404 only for a table without "/index.html", 500 for a corrupt entry
  std::string path;  // the asset served; empty when none
  std::string body;
  std::string content_type;
  std::optional<std::string> content_security_policy;  // set on page and script answers
};

// Answers a request URL of the origin (e.g. "corvane://localhost/settings?x#y"). A path without
// an asset of its own is answered with "/index.html".
ServedAsset serve_asset(const AssetTables& tables, std::string_view request_url,
                        std::string_view origin, std::span<const config::CspDirective> policy);

// The request's lookup path, without a leading "/": query and fragment cut, origin prefix and
// one trailing "/" removed, percent-decoded as UTF-8 (invalid sequences become U+FFFD), and
// "index.html" for an empty path.
std::string request_path(std::string_view request_url, std::string_view origin);

// The policy header: directives in the given order separated by "; ", sources by single spaces;
// script-src gains the global and then the page's script hashes after its own sources.
std::string content_security_policy(std::span<const config::CspDirective> policy,
                                    std::span<const std::string_view> global_hashes,
                                    std::span<const std::string_view> page_hashes);

// The asset with exactly this path, or null.
const EmbeddedAsset* find_asset(const AssetTables& tables, std::string_view path);

// The inline-script hashes of a page; empty when it has none.
std::span<const std::string_view> page_script_hashes(const AssetTables& tables,
                                                     std::string_view page);

std::string_view content_type_for(std::string_view asset_path);

Result<std::string> decompress(std::string_view brotli);

}  // namespace corvane_desktop::assets
