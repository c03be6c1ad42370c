/*
 * Tests the key-value stores behind the "plugin:store|" commands. store_file_path limits names to
 * plain files in the per-application folder. Each command is run through a PluginTable with a
 * Reply that captures the Answer, either a json value or an error string. A load gives an integer
 * rid that later commands use, and changes stay in memory until save, a close through
 * "plugin:resources|close", or save_all_stores, which writes only changed stores. Further tests
 * cover depth limits on values from files and commands, the layout of saved files, how
 * atomic_write_target maps temporary names back to their file, and the removal of leftover
 * temporaries when the commands are registered.
 */
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "shell/app_folder.hpp"
#include "shell/store.hpp"
#include "shell_temp_env.hpp"

namespace corvane_desktop::shell {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Accepted names resolve directly inside the folder. Separators, "." and "..", a leading dot and
// an embedded NUL are all refused with an error mentioning "plain file name". Dots elsewhere, as
// in "a..json", and non-ASCII bytes are accepted.
TEST(StorePath, OnlyPlainFileNamesInsideTheFolderAreAccepted) {
  const std::filesystem::path folder = "/data/app";
  struct Case {
    std::string name;
    bool accepted;
  };
  const Case cases[] = {
      {"a.json", true},
      {"aldrem-layout.json", true},
      {"a..json", true},
      {"\xc3\xbc.json", true},
      {"", false},
      {".", false},
      {"..", false},
      {"../x", false},
      {"/etc/passwd", false},
      {"sub/../../x", false},
      {"sub/a.json", false},
      {"a.json/", false},
      {".window-state.json", false},  // the shell's own files are hidden ones
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = store_file_path(folder, c.name);
    // Prints the resolved path or the error message, whichever the result holds.
    ASSERT_EQ(path.ok(), c.accepted) << (path ? path->string() : path.error());
    if (path) {
      EXPECT_EQ(path->parent_path(), folder);
    } else {
      EXPECT_NE(path.error().find("plain file name"), std::string::npos);
    }
  }
}

class StoreCommandTest : public test::TempEnvTest {
 protected:
  void SetUp() override {
    test::TempEnvTest::SetUp();
    register_store_commands(table_);
  }
  void TearDown() override {
    save_all_stores();  // the process's stores outlive the test: leave none changed
    test::TempEnvTest::TearDown();
  }

  // Tries the store prefix first and falls back to the full name, so "plugin:resources|close" can
  // be called too. The "<no answer>" string makes an unanswered call look like an error.
  Answer call(const std::string& command, json args) {
    Answer answer = std::string("<no answer>");
    webview::PluginCall plugin_call{std::move(args),
                                    Reply([&](Answer a) { answer = std::move(a); })};
    auto it = table_.find("plugin:store|" + command);
    if (it == table_.end()) it = table_.find(command);
    EXPECT_NE(it, table_.end()) << command;
    if (it != table_.end()) it->second(plugin_call);
    return answer;
  }
  // Expects a success and returns its value, or null on failure so that the caller's comparison
  // fails too.
  ordered_json ok(const std::string& command, json args) {
    Answer answer = call(command, std::move(args));
    EXPECT_EQ(answer.index(), 0u) << command << ": " << std::get<1>(answer);
    return answer.index() == 0 ? std::get<0>(answer) : ordered_json();
  }
  std::string error(const std::string& command, json args) {
    Answer answer = call(command, std::move(args));
    EXPECT_EQ(answer.index(), 1u) << command;
    return answer.index() == 1 ? std::get<1>(answer) : "";
  }
  // Parsing without exceptions yields a discarded value for a missing or invalid file, which the
  // tests use to tell that a file was not written.
  json file(const std::string& name) {
    std::ifstream in(per_application_folder() / name);
    return json::parse(in, nullptr, false);
  }

  webview::PluginTable table_;
};

TEST_F(StoreCommandTest, EntriesRoundTripThroughTheFile) {
  // Loading an open path again and get_store both give the same rid; get_store gives null for a
  // path that was never loaded.
  auto rid = ok("load", {{"path", "prefs.json"}});
  ASSERT_TRUE(rid.is_number_integer());
  EXPECT_EQ(ok("load", {{"path", "prefs.json"}}), rid);  // the open store again
  EXPECT_EQ(ok("get_store", {{"path", "prefs.json"}}), rid);
  EXPECT_EQ(ok("get_store", {{"path", "other.json"}}), nullptr);

  EXPECT_EQ(ok("set", {{"rid", rid}, {"key", "theme"}, {"value", "dark"}}), nullptr);
  EXPECT_EQ(ok("set", {{"rid", rid}, {"key", "layout"}, {"value", {{"w", 3}}}}), nullptr);
  // get answers [value, found], so a missing key gives [null, false].
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "layout"}}), ordered_json::parse(R"([{"w":3},true])"));
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "none"}}), ordered_json::parse("[null,false]"));
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "theme"}}), true);
  // keys, values and entries keep insertion order, with theme before layout.
  EXPECT_EQ(ok("keys", {{"rid", rid}}), ordered_json::parse(R"(["theme","layout"])"));
  EXPECT_EQ(ok("values", {{"rid", rid}}), ordered_json::parse(R"(["dark",{"w":3}])"));
  EXPECT_EQ(ok("entries", {{"rid", rid}}),
            ordered_json::parse(R"([["theme","dark"],["layout",{"w":3}]])"));
  EXPECT_EQ(ok("length", {{"rid", rid}}), 2);
  EXPECT_TRUE(file("prefs.json").is_discarded());  // not written before save

  EXPECT_EQ(ok("save", {{"rid", rid}}), nullptr);
  EXPECT_EQ(file("prefs.json"), json::parse(R"({"theme":"dark","layout":{"w":3}})"));

  // Unsaved changes are dropped by reload.
  ok("set", {{"rid", rid}, {"key", "theme"}, {"value", "light"}});
  // delete answers whether the key was there.
  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "layout"}}), true);
  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "layout"}}), false);
  // reload reads the file again: theme goes back to dark and the deleted layout returns, so length
  // is 2 again.
  EXPECT_EQ(ok("reload", {{"rid", rid}}), nullptr);
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "theme"}}), ordered_json::parse(R"(["dark",true])"));
  EXPECT_EQ(ok("length", {{"rid", rid}}), 2);
}

// clear empties the store, defaults included. reset brings back only the defaults given at load,
// so m is gone.
TEST_F(StoreCommandTest, ClearResetAndDefaults) {
  auto rid = ok("load", {{"path", "d.json"}, {"defaults", {{"n", 1}}}});
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "n"}}), ordered_json::parse("[1,true]"));
  ok("set", {{"rid", rid}, {"key", "m"}, {"value", 2}});
  EXPECT_EQ(ok("clear", {{"rid", rid}}), nullptr);
  EXPECT_EQ(ok("length", {{"rid", rid}}), 0);
  EXPECT_EQ(ok("reset", {{"rid", rid}}), nullptr);
  EXPECT_EQ(ok("entries", {{"rid", rid}}), ordered_json::parse(R"([["n",1]])"));
}

TEST_F(StoreCommandTest, ChangedStoresAreWrittenAtExitAndOnClose) {
  auto a = ok("load", {{"path", "a.json"}});
  auto b = ok("load", {{"path", "b.json"}});
  ok("set", {{"rid", a}, {"key", "k"}, {"value", true}});
  // Only the changed store a is written; b, untouched, gets no file.
  save_all_stores();
  EXPECT_EQ(file("a.json"), json::parse(R"({"k":true})"));
  EXPECT_FALSE(std::filesystem::exists(per_application_folder() / "b.json"));  // unchanged

  ok("set", {{"rid", b}, {"key", "k"}, {"value", 1}});
  // Closing the resource writes b's change, and afterwards its rid no longer names a store.
  EXPECT_EQ(ok("plugin:resources|close", {{"rid", b}}), nullptr);
  EXPECT_EQ(file("b.json"), json::parse(R"({"k":1})"));
  EXPECT_NE(error("get", {{"rid", b}, {"key", "k"}}).find("store not found"), std::string::npos);
}

TEST_F(StoreCommandTest, BadArgumentsAndFilesAreAnsweredWithErrors) {
  // A file that is not a JSON object is refused and left as it was, not overwritten.
  std::ofstream(per_application_folder() / "corrupt.json") << "{not json";
  EXPECT_NE(error("load", {{"path", "corrupt.json"}}).find("JSON object"), std::string::npos);
  EXPECT_EQ(file("corrupt.json").is_discarded(), true);  // left as it was
  std::filesystem::create_directory(per_application_folder() / "dir.json");
  EXPECT_NE(error("load", {{"path", "dir.json"}}).find("not a regular file"), std::string::npos);

  EXPECT_NE(error("load", {{"path", "../escape.json"}}).find("plain file name"), std::string::npos);
  // root_/config is XDG_CONFIG_HOME, the folder that "../escape.json" would reach from the
  // per-application folder.
  EXPECT_FALSE(std::filesystem::exists(root_ / "config" / "escape.json"));
  EXPECT_NE(error("load", json::object()).find("`path`"), std::string::npos);
  // rid must be a number, so the string "1" is refused with an error naming the field.
  EXPECT_NE(error("get", {{"rid", "1"}, {"key", "k"}}).find("`rid`"), std::string::npos);
  EXPECT_NE(error("get", {{"rid", 987654}, {"key", "k"}}).find("store not found"),
            std::string::npos);
  auto rid = ok("load", {{"path", "x.json"}});
  EXPECT_NE(error("get", {{"rid", rid}}).find("`key`"), std::string::npos);
  EXPECT_NE(error("set", {{"rid", rid}, {"key", "k"}}).find("`value`"), std::string::npos);
  EXPECT_NE(error("keys", json::array()).find("object"), std::string::npos);
}

// `levels` arrays, one inside the other, around a number; parsed, since building it by copy would
// recurse.
json nested(int levels) {
  // For example, nested(2) parses "[[1]]".
  return json::parse(std::string(levels, '[') + "1" + std::string(levels, ']'));
}

// Saved files put each top-level key on its own line with a two-space indent and write each value
// compactly on that line. So 255 nested arrays add 510 bracket bytes and no indentation. A cleared
// store saves as an empty object.
TEST_F(StoreCommandTest, FileGrowsWithTheValuesNotWithTheirDepth) {
  auto rid = ok("load", {{"path", "deep.json"}});
  json args = {{"rid", rid}, {"key", "deep"}};
  args["value"] = nested(255);
  EXPECT_EQ(ok("set", std::move(args)), nullptr);
  ok("set", {{"rid", rid}, {"key", "flat"}, {"value", {{"a", 1}, {"b", {true, nullptr}}}}});
  ASSERT_EQ(ok("save", {{"rid", rid}}), nullptr);

  std::ifstream in(per_application_folder() / "deep.json");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "{\n  \"deep\": " + nested(255).dump() +
                            ",\n  \"flat\": {\"a\":1,\"b\":[true,null]}\n}\n");

  // It reads back whole.
  ASSERT_EQ(ok("reload", {{"rid", rid}}), nullptr);
  // Reading back the file gives the same 255-level value.
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "deep"}}), ordered_json::array({nested(255), true}));

  ok("clear", {{"rid", rid}});
  ok("save", {{"rid", rid}});
  EXPECT_EQ(file("deep.json"), json::object());
}

// From a file, an object holding 255 nested arrays is accepted, while 256 or 100000 are refused. A
// value given to set or as a default may hold 255 levels, not 256. Each refusal leaves k as it
// was, which the last get confirms.
TEST_F(StoreCommandTest, ValuesNestedTooDeepAreRefusedFromFilesAndCommands) {
  // A file's object counts as one level: 255 nested arrays inside it fit, 256 do not.
  for (int levels : {256, 100000}) {
    SCOPED_TRACE(levels);
    std::ofstream(per_application_folder() / "deep.json", std::ios::trunc)
        << "{\"k\":" << std::string(levels, '[') << std::string(levels, ']') << "}";
    EXPECT_NE(error("load", {{"path", "deep.json"}}).find("nests deeper than 256 levels"),
              std::string::npos);
  }
  std::ofstream(per_application_folder() / "deep.json", std::ios::trunc)
      << "{\"k\":" << nested(255).dump() << "}";
  auto rid = ok("load", {{"path", "deep.json"}});
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "k"}}), ordered_json::array({nested(255), true}));

  for (int levels : {256, 100000}) {
    SCOPED_TRACE(levels);
    json args = {{"rid", rid}, {"key", "k"}};
    args["value"] = nested(levels);
    EXPECT_NE(error("set", std::move(args)).find("nests deeper than 255 levels"),
              std::string::npos);
    // A defaults object is checked the same way, through the nested value under "d".
    json load_args = {{"path", "other.json"}};
    load_args["defaults"] = {{"k", 1}};
    load_args["defaults"]["d"] = nested(levels);
    EXPECT_NE(error("load", std::move(load_args)).find("`defaults` nests deeper"),
              std::string::npos);
  }
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "k"}}), ordered_json::array({nested(255), true}));
}

// A temporary name is "." + file name + "." + six ASCII letters or digits, and a hidden file name
// still works. Wrong suffix lengths, a '-' in the suffix or as separator, a missing leading dot,
// an empty or "." file name, and a four-letter suffix all give no target.
TEST(AtomicWrite, TemporaryNamesLeadBackToTheirFile) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {".aldrem-layout.json.W9FU03", "aldrem-layout.json"},
      {"..window-state.json.a1B2c3", ".window-state.json"},
      {".a.000000", "a"},
      {".aldrem-layout.json.W9FU0", std::nullopt},    // five letters
      {".aldrem-layout.json.W9FU03x", std::nullopt},  // seven
      {".aldrem-layout.json.W9-U03", std::nullopt},
      {".aldrem-layout.json-W9FU03", std::nullopt},
      {"aldrem-layout.json.W9FU03", std::nullopt},  // not hidden
      {"..W9FU03", std::nullopt},                   // no file name
      {"...W9FU03", std::nullopt},
      {".com.aldremhq.corvane.sock", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, target] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(atomic_write_target(name), target);
  }
}

// What a kill between creating and renaming a temporary file leaves, and what lies beside it.
class WriteLeftoversTest : public test::TempEnvTest {
 protected:
  // Sets one real file among store temporaries, temporaries of hidden files and near-miss names.
  // It adds a directory and a symlink that look like temporaries, and one such file inside a
  // subfolder. outside_ is the symlink's target, outside the folder.
  void SetUp() override {
    test::TempEnvTest::SetUp();
    folder_ = per_application_folder();
    outside_ = root_ / "outside.json";
    std::ofstream(outside_) << "{}";
    for (const char* name :
         {"aldrem-layout.json", ".aldrem-layout.json.W9FU03", ".prefs.json.abc123",
          ".window-state.json", "..window-state.json.Q7xk2P", ".aldrem-layout.json.W9FU0",
          "aldrem-layout.json.W9FU03", ".com.aldremhq.corvane.sock", ".notes.txt.tmp123x"}) {
      std::ofstream(folder_ / name) << "{}";
    }
    std::filesystem::create_directories(folder_ / ".cache.json.ABCDEF");
    std::filesystem::create_directories(folder_ / "webview");
    std::ofstream(folder_ / "webview" / ".data.json.ABCDEF") << "{}";
    std::filesystem::create_symlink(outside_, folder_ / ".linked.json.ABCDEF");
  }

  // Lists only the folder's own entries, not those of its subfolders.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }

  std::filesystem::path folder_;
  std::filesystem::path outside_;
};

// Only the two temporaries whose file names are plain store names are removed.
// "..window-state.json.Q7xk2P" stays because its file is hidden, and so do names with five- or
// seven-character suffixes.
TEST_F(WriteLeftoversTest, AtStartTheStoresRemoveOnlyTheTemporariesOfStoreFiles) {
  std::set<std::string> expected = names();
  expected.erase(".aldrem-layout.json.W9FU03");
  expected.erase(".prefs.json.abc123");

  webview::PluginTable table;
  // Registering the commands is what sweeps the folder.
  register_store_commands(table);
  EXPECT_EQ(names(), expected);
  // Never below the folder, never a folder, never through a link.
  EXPECT_TRUE(std::filesystem::exists(folder_ / "webview" / ".data.json.ABCDEF"));
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / ".cache.json.ABCDEF"));
  EXPECT_TRUE(std::filesystem::exists(outside_));
}

}  // namespace
}  // namespace corvane_desktop::shell
