#pragma once
// Key-value store files for page script: one JSON object per file, kept in the per-application
// folder. A store is opened by "load" and then addressed by its resource id (rid).
//
// Commands ("plugin:store|<name>"), arguments and answers:
//   load      {path, defaults?: object}  -> rid (number); the same rid while the file is open.
//             A missing file starts from `defaults` (or empty); an unreadable one is an error.
//   get_store {path}                     -> rid of the open store, or null
//   set       {rid, key, value}          -> null
//   get       {rid, key}                 -> [value, exists]  (value null when missing)
//   has       {rid, key}                 -> bool
//   delete    {rid, key}                 -> bool, whether the key existed
//   clear     {rid}                      -> null: no entries
//   reset     {rid}                      -> null: back to the defaults given to load
//   keys / values / entries {rid}        -> [key...] / [value...] / [[key, value]...]
//   length    {rid}                      -> number of entries
//   reload    {rid}                      -> null: the file's contents again (defaults if missing)
//   save      {rid}                      -> null: written now
// "plugin:resources|close" {rid} saves a changed store and closes it -> null.
// `path` must be a plain file name (no folder parts, not hidden: names beginning with "." are
// the shell's own files). Changes are written on "save", on close and by save_all_stores().
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "errors/result.hpp"
#include "webview/plugin_table.hpp"

namespace corvane_desktop::shell {

// The file of store `name` inside `folder`, or an error text when `name` is not a plain file
// name there.
Result<std::filesystem::path> store_file_path(const std::filesystem::path& folder,
                                              std::string_view name);

// The open stores. Main thread only.
class StoreSet {
 public:
  struct Store {
    std::filesystem::path file;
    nlohmann::ordered_json defaults = nlohmann::ordered_json::object();
    nlohmann::ordered_json entries = nlohmann::ordered_json::object();
    bool dirty = false;
  };

  Result<int> load(const std::filesystem::path& folder, std::string_view name,
                   nlohmann::ordered_json defaults);
  std::optional<int> find(const std::filesystem::path& folder, std::string_view name) const;
  Store* get(int rid);
  Status reload(int rid);
  Status save(int rid);
  Status close(int rid);
  // Saves every changed store; the first failure is answered, the others are still tried.
  Status save_all();

 private:
  std::map<int, Store> stores_;
  int next_rid_ = 1;
};

// Answers one store command (`name` without the prefix) against `stores`, with the store files
// in `folder`.
Answer run_store_command(StoreSet& stores, const std::filesystem::path& folder,
                         std::string_view name, const nlohmann::json& args);

// Removes what store writes cut short left in `folder`: the temporary files of store files.
void remove_store_write_leftovers(const std::filesystem::path& folder);

// The process's stores, in the per-application folder. Called once at start, when it also
// removes the leftovers of the last run's store writes.
void register_store_commands(webview::PluginTable& table);
// At exit: writes every changed store of the process.
void save_all_stores();

}  // namespace corvane_desktop::shell
