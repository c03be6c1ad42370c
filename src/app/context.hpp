#pragma once
// The application context: configuration, package information, embedded assets, the resolved
// command permissions and the injected global script. Built once, on a thread of its own.
#include <optional>
#include <string>

#include "assets/asset_table.hpp"
#include "errors/result.hpp"

namespace corvane_desktop {

struct SemanticVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;
  std::string pre_release;
};

struct AppContext {
  SemanticVersion version;
  assets::AssetTables assets;
  // Guards the command channel: only the injected script knows it.
  std::string channel_key;
  std::string global_api_script;
  // Where the window's page comes from: the embedded assets or the development server.
  std::string page_url;
  std::string page_origin;
  bool development = false;
};

Result<SemanticVersion> parse_semantic_version(std::string_view text);

// Builds the context on a thread with an 8 MiB stack and joins it at once. A thread that
// cannot be created, or a compiled-in value that does not parse, ends the process.
AppContext build_context_on_thread(const assets::AssetTables& assets);

}  // namespace corvane_desktop
