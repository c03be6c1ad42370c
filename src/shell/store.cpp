/*
 * Keeps JSON key-value stores for page script, each backed by a file holding one JSON object in
 * the per-application folder. StoreSet maps resource ids to loaded stores: load reads a file or
 * starts from defaults and hands out an id, the store_ops table edits the in-memory entries and
 * marks them dirty, and save, close and save_all write dirty stores back with
 * write_file_atomically. run_store_command checks arguments, dispatches by command name and turns
 * every outcome into an Answer. register_store_commands binds it to the "plugin:store|..."
 * commands and "plugin:resources|close" over one process-wide StoreSet. Depth is bounded both when
 * a file is read and on every incoming value.
 */
#include "shell/store.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

#include "json/read.hpp"
#include "shell/app_folder.hpp"

namespace corvane_desktop::shell {
namespace {

using Json = nlohmann::ordered_json;  // store contents keep their order
using Args = nlohmann::json;

// The deepest nesting of containers in a store file, its object counting as level 1. Copying,
// comparing and writing values recurse, so nothing deeper is ever held.
constexpr int kMaxStoreDepth = 256;

// The nesting of containers in `value` (0 for a scalar), found without recursion.
template <class J>
int nesting_depth(const J& value) {
  int deepest = 0;
  // An explicit stack replaces recursion. For {"a":[1]} the object counts 1, the array 2 and the
  // scalar is skipped, giving 2.
  std::vector<std::pair<const J*, int>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [item, depth] = pending.back();
    pending.pop_back();
    if (!item->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const auto& child : *item) pending.emplace_back(&child, depth + 1);
  }
  return deepest;
}

std::string too_deep(const std::string& what, int levels) {
  return what + " nests deeper than " + std::to_string(levels) + " levels";
}

// One entry per line, each value on its one line: the file grows with the values, not with
// their depth.
std::string store_text(const Json& entries) {
  constexpr auto kReplace = Json::error_handler_t::replace;
  std::string text = "{";
  const char* separator = "\n  ";
  for (const auto& [key, value] : entries.items()) {
    text += separator;
    // Keys are dumped through Json so that quotes and control characters in them are escaped.
    text += Json(key).dump(-1, ' ', false, kReplace);
    text += ": ";
    text += value.dump(-1, ' ', false, kReplace);
    separator = ",\n  ";
  }
  // An empty store gives "{}\n"; {"a":1} gives "{\n  \"a\": 1\n}\n".
  text += entries.empty() ? "}\n" : "\n}\n";
  return text;
}

// The file's object; nullopt when there is no file.
Result<std::optional<Json>> read_store_file(const std::filesystem::path& file) {
  std::error_code error;
  // If status cannot be read, the type is not a regular file, so the check below reports it as
  // such.
  auto status = std::filesystem::status(file, error);
  if (status.type() == std::filesystem::file_type::not_found) return std::optional<Json>();
  if (!std::filesystem::is_regular_file(status)) {
    return Error{"store file is not a regular file: " + file.filename().string()};
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) return Error{"cannot read store file: " + file.filename().string()};
  // Containers deeper than the limit are discarded as they start: none is ever built.
  auto parsed = json_read::parse_bounded<Json>(text.str(), kMaxStoreDepth - 1);
  if (parsed.too_deep) {
    return Error{too_deep("store file " + file.filename().string(), kMaxStoreDepth)};
  }
  // Covers both text that does not parse and a top level that is not an object.
  if (!parsed.value || !parsed.value->is_object()) {
    return Error{"store file does not hold a JSON object: " + file.filename().string()};
  }
  return std::optional<Json>(std::move(parsed.value).value());
}

std::string store_not_found(std::int64_t rid) {
  return "store not found: resource id " + std::to_string(rid);
}

Result<int> rid_arg(const Args& args) {
  auto it = args.find("rid");
  if (it == args.end() || !it->is_number_integer()) {
    return Error{"invalid argument `rid`: expected a resource id number"};
  }
  auto rid = it->get<std::int64_t>();
  // Ids outside 1..INT_MAX can name no store, so they are answered as a missing store rather than
  // a bad argument.
  if (rid <= 0 || rid > std::numeric_limits<int>::max()) {
    return Error{store_not_found(rid)};
  }
  return static_cast<int>(rid);
}

Result<std::string> text_arg(const Args& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || !it->is_string()) {
    return Error{std::string("invalid argument `") + name + "`: expected a string"};
  }
  return it->get<std::string>();
}

// An error answer (a bare text would also convert to a JSON string).
Answer failure(std::string message) { return Answer(std::in_place_index<1>, std::move(message)); }

using StoreOp = std::function<Answer(StoreSet::Store&, const Args& args)>;

Answer with_key(const Args& args, const std::function<Answer(const std::string&)>& op) {
  auto key = text_arg(args, "key");
  if (!key) return failure(key.error());
  return op(*key);
}

const std::map<std::string, StoreOp, std::less<>>& store_ops() {
  static const std::map<std::string, StoreOp, std::less<>> ops = {
      {"set",
       [](StoreSet::Store& store, const Args& args) -> Answer {
         auto value = args.find("value");
         // A missing value is reported before a bad key.
         if (value == args.end()) return failure("missing argument `value`");
         // The value sits one level below the store's object, so a depth up to 255 keeps the file
         // within 256 levels.
         if (nesting_depth(*value) >= kMaxStoreDepth) {
           return failure(too_deep("argument `value`", kMaxStoreDepth - 1));
         }
         return with_key(args, [&](const std::string& key) -> Answer {
           store.entries[key] = Json(*value);
           store.dirty = true;
           return Json(nullptr);
         });
       }},
      {"get",
       [](StoreSet::Store& store, const Args& args) {
         return with_key(args, [&](const std::string& key) -> Answer {
           auto it = store.entries.find(key);
           // The answer is a pair [value, found], so a stored null ([null, true]) is told apart
           // from a missing key ([null, false]).
           if (it == store.entries.end()) return Json::array({nullptr, false});
           return Json::array({*it, true});
         });
       }},
      {"has",
       [](StoreSet::Store& store, const Args& args) {
         return with_key(args, [&](const std::string& key) -> Answer {
           return Json(store.entries.contains(key));
         });
       }},
      {"delete",
       [](StoreSet::Store& store, const Args& args) {
         return with_key(args, [&](const std::string& key) -> Answer {
           bool existed = store.entries.erase(key) > 0;
           // Only an actual removal marks the store dirty.
           store.dirty = store.dirty || existed;
           return Json(existed);
         });
       }},
      {"clear",
       [](StoreSet::Store& store, const Args&) -> Answer {
         store.entries = Json::object();
         store.dirty = true;
         return Json(nullptr);
       }},
      {"reset",
       [](StoreSet::Store& store, const Args&) -> Answer {
         // The store is marked dirty even when the defaults equal the current entries.
         store.entries = store.defaults;
         store.dirty = true;
         return Json(nullptr);
       }},
      {"keys",
       [](StoreSet::Store& store, const Args&) -> Answer {
         Json keys = Json::array();
         for (const auto& [key, value] : store.entries.items()) keys.push_back(key);
         return keys;
       }},
      {"values",
       [](StoreSet::Store& store, const Args&) -> Answer {
         Json values = Json::array();
         for (const auto& [key, value] : store.entries.items()) values.push_back(value);
         return values;
       }},
      {"entries",
       [](StoreSet::Store& store, const Args&) -> Answer {
         Json entries = Json::array();
         for (const auto& [key, value] : store.entries.items()) {
           entries.push_back(Json::array({key, value}));
         }
         return entries;
       }},
      {"length",
       [](StoreSet::Store& store, const Args&) -> Answer { return Json(store.entries.size()); }},
  };
  return ops;
}

Answer from_status(const Status& status) {
  if (!status) return failure(status.error());
  return Json(nullptr);
}

StoreSet& process_stores() {
  static StoreSet stores;
  return stores;
}

}  // namespace

Result<std::filesystem::path> store_file_path(const std::filesystem::path& folder,
                                              std::string_view name) {
  // A plain name is non-empty, does not start with '.' and holds no '/' or NUL, so "..", ".hidden"
  // and "a/b" are all rejected.
  bool plain = !name.empty() && name.front() != '.' &&
               name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
  if (!plain) {
    return Error{"store path must be a plain file name inside the application folder: \"" +
                 std::string(name) + "\""};
  }
  return folder / std::string(name);
}

Result<int> StoreSet::load(const std::filesystem::path& folder, std::string_view name,
                           Json defaults) {
  auto file = store_file_path(folder, name);
  if (!file) return Error{file.error()};
  // A file that is already loaded returns its existing id; it is not read again and the new
  // defaults are ignored.
  if (auto rid = find(folder, name)) return *rid;
  auto contents = read_store_file(*file);
  if (!contents) return Error{contents.error()};
  Store store{*file, std::move(defaults), Json::object(), false};
  // A missing file starts from the defaults, and the store is not dirty, so nothing is written
  // until something changes.
  store.entries = contents->has_value() ? std::move(**contents) : store.defaults;
  // next_rid_ only increases, so a closed store's id is not handed out again.
  int rid = next_rid_++;
  stores_.emplace(rid, std::move(store));
  return rid;
}

std::optional<int> StoreSet::find(const std::filesystem::path& folder,
                                  std::string_view name) const {
  auto file = store_file_path(folder, name);
  if (!file) return std::nullopt;
  for (const auto& [rid, store] : stores_) {
    if (store.file == *file) return rid;
  }
  return std::nullopt;
}

StoreSet::Store* StoreSet::get(int rid) {
  auto it = stores_.find(rid);
  return it == stores_.end() ? nullptr : &it->second;
}

Status StoreSet::reload(int rid) {
  Store* store = get(rid);
  if (store == nullptr) return Error{store_not_found(rid)};
  auto contents = read_store_file(store->file);
  if (!contents) return Error{contents.error()};
  // Reloading discards unsaved changes, so the store is clean afterwards.
  store->entries = contents->has_value() ? std::move(**contents) : store->defaults;
  store->dirty = false;
  return {};
}

Status StoreSet::save(int rid) {
  Store* store = get(rid);
  if (store == nullptr) return Error{store_not_found(rid)};
  Status written = write_file_atomically(store->file, store_text(store->entries));
  // dirty stays set when the write fails, so a later close or save_all tries again.
  if (written) store->dirty = false;
  return written;
}

Status StoreSet::close(int rid) {
  Store* store = get(rid);
  if (store == nullptr) return Error{store_not_found(rid)};
  if (store->dirty) {
    // A failed save keeps the store loaded, so its changes remain in memory; a clean store closes
    // without writing.
    if (Status saved = save(rid); !saved) return saved;
  }
  stores_.erase(rid);
  return {};
}

Status StoreSet::save_all() {
  Status first;
  for (auto& [rid, store] : stores_) {
    if (!store.dirty) continue;
    // Keeps saving after a failure and reports only the first error.
    if (Status saved = save(rid); !saved && first) first = saved;
  }
  return first;
}

Answer run_store_command(StoreSet& stores, const std::filesystem::path& folder,
                         std::string_view name, const Args& args) {
  if (!args.is_object()) return failure("invalid arguments: expected an object");
  // These two take a `path`; every other command takes a `rid`.
  if (name == "load" || name == "get_store") {
    auto path = text_arg(args, "path");
    if (!path) return failure(path.error());
    if (name == "get_store") {
      // The name is validated first, so a bad name is an error rather than a null answer.
      if (auto file = store_file_path(folder, *path); !file) return failure(file.error());
      auto rid = stores.find(folder, *path);
      return rid ? Json(*rid) : Json(nullptr);
    }
    Json defaults = Json::object();
    // A null `defaults` is treated like an absent one.
    if (auto it = args.find("defaults"); it != args.end() && !it->is_null()) {
      if (!it->is_object()) return failure("invalid argument `defaults`: expected an object");
      // The defaults are an object like the file itself, so up to 256 levels are allowed here.
      if (nesting_depth(*it) > kMaxStoreDepth) {
        return failure(too_deep("argument `defaults`", kMaxStoreDepth));
      }
      defaults = Json(*it);
    }
    auto rid = stores.load(folder, *path, std::move(defaults));
    if (!rid) return failure(rid.error());
    return Json(*rid);
  }
  // A bad `rid` is reported before an unknown command, which in turn is reported before a missing
  // store.
  auto rid = rid_arg(args);
  if (!rid) return failure(rid.error());
  // These three work on the file rather than the entries, so they are not in store_ops.
  if (name == "reload") return from_status(stores.reload(*rid));
  if (name == "save") return from_status(stores.save(*rid));
  if (name == "close") return from_status(stores.close(*rid));
  auto op = store_ops().find(name);
  if (op == store_ops().end()) return failure("unknown store command: " + std::string(name));
  StoreSet::Store* store = stores.get(*rid);
  if (store == nullptr) return failure(store_not_found(*rid));
  return op->second(*store, args);
}

void remove_store_write_leftovers(const std::filesystem::path& folder) {
  remove_atomic_write_leftovers(
      folder, [&folder](std::string_view target) { return store_file_path(folder, target).ok(); });
}

void register_store_commands(webview::PluginTable& table) {
  // Runs at registration, before any store can be loaded.
  remove_store_write_leftovers(per_application_folder());
  static constexpr std::string_view kCommands[] = {
      "load",  "get_store", "set",    "get",     "has",    "delete", "clear",
      "reset", "keys",      "values", "entries", "length", "reload", "save"};
  for (std::string_view command : kCommands) {
    // `command` views an entry of the static array, so it stays valid for as long as the handler
    // lives.
    table["plugin:store|" + std::string(command)] = [command](webview::PluginCall& call) {
      call.reply.answer(
          run_store_command(process_stores(), per_application_folder(), command, call.args));
    };
  }
  // Resource ids here name only stores, so closing a resource closes its store.
  table["plugin:resources|close"] = [](webview::PluginCall& call) {
    call.reply.answer(
        run_store_command(process_stores(), per_application_folder(), "close", call.args));
  };
}

void save_all_stores() {
  // Failures are printed to stderr only; the caller gets no status.
  if (Status saved = process_stores().save_all(); !saved) {
    std::fprintf(stderr, "%s\n", saved.error().c_str());
  }
}

}  // namespace corvane_desktop::shell
