#pragma once
// The embedded front end: brotli-compressed files and the script hashes that the content
// security policy admits. The tables are generated at build time by tools/embed_assets.
#include <span>
#include <string_view>

namespace corvane_desktop::assets {

struct EmbeddedAsset {
  std::string_view path;    // with a leading "/", e.g. "/index.html"
  std::string_view brotli;  // the file's bytes, brotli-compressed
};

struct PageScriptHashes {
  std::string_view page;                     // asset path of the page
  std::span<const std::string_view> hashes;  // its inline scripts, in document order
};

struct AssetTables {
  std::span<const EmbeddedAsset> assets;                   // sorted by path
  std::span<const std::string_view> global_script_hashes;  // one per ".js" file
  std::span<const PageScriptHashes> page_script_hashes;    // sorted by page
};

// Defined by the generated embedded_assets.cpp, linked into the program only.
const AssetTables& embedded_asset_tables();

}  // namespace corvane_desktop::assets
