// What the stand-in Bridge keeps in its data folder besides its jobs: the current schema, the
// learned profiles, the saved configurations and the AI settings come back when the stand-in
// is started again on the same folder, credentials excepted, and a kept file that cannot be
// read is moved aside and reported while the rest comes back.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "standin_process.hpp"
#include "test_env.hpp"

namespace {

using namespace corvane_desktop::test_support;
using nlohmann::json;
namespace fs = std::filesystem;

const fs::path kDdlFixtures = fs::path(__FILE__).parent_path().parent_path() / "fixtures" / "ddl";

constexpr const char* kCredential = "sk-never-on-disk-4242";

std::optional<Answer> send(int port, const std::string& method, const std::string& target,
                           const std::optional<json>& body = std::nullopt) {
  Request request{method, target, {}, {}};
  if (body) {
    request.headers.push_back("Content-Type: application/json");
    request.body = body->dump();
  }
  return ask(port, request);
}

json get(int port, const std::string& target) { return data_of(send(port, "GET", target)); }

json post(int port, const std::string& target, const json& body) {
  return data_of(send(port, "POST", target, body));
}

std::string revision(int port) { return get(port, "/api/ai/settings/effective")["revision"]; }

json setting(int port, const std::string& key) {
  const json settings = get(port, "/api/ai/settings/effective");
  for (const auto& entry : settings.value("settings", json::array())) {
    if (entry.value("key", "") == key) return entry;
  }
  return nullptr;
}

// A stand-in on the data folder `data`, with jobs that are not paced.
Running start_on(const fs::path& data) {
  ScopedEnvironment environment;
  environment.set("ALDREM_STANDIN_DATA_DIR", data.string());
  environment.set("ALDREM_STANDIN_JOB_MS", "0");
  return start_ready();
}

// Stops it as the host does; answers what it wrote on its output and error.
std::string stop(Running& bridge) {
  bridge.standin->signal(SIGTERM);
  EXPECT_TRUE(bridge.standin->exited_within(std::chrono::seconds(5)));
  return bridge.standin->output() + bridge.standin->errors();
}

// The files of the job that `request` starts, once it is complete.
json generated_files(int port, const json& request) {
  const std::string id = post(port, "/api/corvane/generate", request).value("jobId", "");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (get(port, "/api/corvane/generate/" + id).value("status", "") != "complete") {
    if (std::chrono::steady_clock::now() > deadline || testing::Test::HasFailure()) {
      ADD_FAILURE() << "job " << id << " did not complete";
      return nullptr;
    }
  }
  return get(port, "/api/corvane/generate/" + id + "/download?format=sql");
}

bool folder_holds(const fs::path& folder, const std::string& text) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && read_file(entry.path()).find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// What a run of the stand-in holds, as its endpoints answer it.
struct Held {
  json schema;
  json profiles;
  json configs;
  json ceiling;
};

// The schema is null when the stand-in answers that it holds none.
Held held_by(int port) {
  const auto schema = send(port, "GET", "/api/corvane/schema");
  const bool none = schema && schema->status == 404;
  if (none) expect_error(schema, 404, "NOT_FOUND");
  return {none ? json(nullptr) : data_of(schema), get(port, "/api/corvane/profiles"),
          get(port, "/api/corvane/config"), setting(port, "agent.maxAutonomy")["value"]};
}

// An uploaded schema, two learned profiles, two saved configurations, the approval ceiling
// lowered and a provider configured with a credential.
void fill(int port) {
  post(port, "/api/corvane/schema/upload",
       {{"ddl", read_file(kDdlFixtures / "postgres_dump.sql")}, {"provider", "postgres"}});
  post(port, "/api/corvane/learn", {{"sampleSize", 10}});
  post(port, "/api/corvane/learn", {{"sampleSize", 20}});
  post(port, "/api/corvane/config",
       {{"name", "nightly"},
        {"count", 40},
        {"format", "csv"},
        {"seed", 3},
        {"profileRef", "uploaded-profile-2"}});
  post(port, "/api/corvane/config", {{"name", "small"}, {"count", 5}, {"format", "fhir"}});
  data_of(send(port, "PUT", "/api/ai/config/autonomy",
               json{{"maxAutonomy", "advisory"}, {"expectedRevision", revision(port)}}));
  data_of(send(port, "PUT", "/api/ai/config",
               json{{"provider", "anthropic"},
                    {"apiKey", kCredential},
                    {"model", "claude-kept"},
                    {"expectedRevision", revision(port)}}));
}

TEST(StandinState, WhatTheBridgeHoldsOutlivesARestart) {
  TempFolder data("corvane-standin-state");
  ASSERT_FALSE(data.path().empty());
  const json request = {
      {"count", 12}, {"format", "sql"}, {"seed", 7}, {"profile", "uploaded-profile-2"}};
  Held before;
  json files;
  {
    Running bridge = start_on(data.path());
    ASSERT_FALSE(testing::Test::HasFailure());
    fill(bridge.port);
    before = held_by(bridge.port);
    files = generated_files(bridge.port, request);
    stop(bridge);
  }
  ASSERT_FALSE(testing::Test::HasFailure());
  EXPECT_EQ(before.profiles.size(), 2u) << before.profiles.dump();
  EXPECT_EQ(before.ceiling, "advisory");
  EXPECT_FALSE(folder_holds(data.path(), kCredential));

  Running again = start_on(data.path());
  ASSERT_FALSE(testing::Test::HasFailure());
  const Held after = held_by(again.port);
  EXPECT_EQ(after.schema, before.schema);
  EXPECT_EQ(after.profiles, before.profiles);
  EXPECT_EQ(after.configs, before.configs);
  EXPECT_EQ(after.ceiling, "advisory");
  EXPECT_EQ(setting(again.port, "agent.maxAutonomy")["provenance"]["kind"], "user");
  EXPECT_EQ(setting(again.port, "provider.anthropic.model")["value"], "claude-kept");
  EXPECT_EQ(setting(again.port, "provider.active")["value"], "anthropic");
  // The credential stayed in the memory of the run that was given it.
  EXPECT_EQ(setting(again.port, "provider.anthropic.credential")["value"], nullptr);
  // The assistant obeys the kept ceiling.
  const json verdict = post(again.port, "/api/ai/topology/verdict",
                            {{"product", "corvane"},
                             {"dataClass", "D0"},
                             {"requiredContextTokens", 0},
                             {"reservedContextTokens", 2048},
                             {"approvalGranted", false},
                             {"backgroundRequested", false},
                             {"capabilityId", "shared.vantry-run"}});
  EXPECT_EQ(verdict.value("admitted", true), false) << verdict.dump();
  // The kept schema is whole: the same request draws the same population from it, with the kept
  // profile, without loading anything again.
  EXPECT_EQ(generated_files(again.port, request), files);
  // Profiles made after the restart are named on from the kept ones.
  EXPECT_EQ(post(again.port, "/api/corvane/learn", {{"sampleSize", 5}})["profile"]["name"],
            "uploaded-profile-3");
}

TEST(StandinState, AKeptFileThatCannotBeReadIsMovedAsideAndTheRestComesBack) {
  TempFolder kept("corvane-standin-kept");
  ASSERT_FALSE(kept.path().empty());
  Held full;
  {
    Running bridge = start_on(kept.path());
    ASSERT_FALSE(testing::Test::HasFailure());
    fill(bridge.port);
    full = held_by(bridge.port);
    stop(bridge);
  }
  ASSERT_FALSE(testing::Test::HasFailure());
  const fs::path state = kept.path() / "state";

  struct Case {
    std::string file;
    std::string text;
    // What the stand-in holds when the file is set aside.
    std::function<void(Held&)> without;
  };
  const auto no_schema = [](Held& held) { held.schema = nullptr; };
  const auto no_profiles = [](Held& held) { held.profiles = json::array(); };
  const auto no_configs = [](Held& held) { held.configs = json::array(); };
  const auto default_ceiling = [](Held& held) { held.ceiling = "read-only"; };
  const std::vector<Case> cases{
      {"schema.json", R"({"version": 1, "source": "uploaded")", no_schema},
      {"schema.json", R"({"version": 2, "source": "uploaded", "schema": {}})", no_schema},
      {"schema.json", std::string(200000, '['), no_schema},
      {"profiles.json", R"({"version": 1, "learned": 1, "profiles": [{"name": 7}]})", no_profiles},
      {"profiles.json", R"({"version": 1, "learned": 0, "profiles": [{"name": "a",
         "tableCount": 1, "rowCount": 1, "createdAt": "x"}]})",
       no_profiles},
      {"configs.json", R"({"version": 1, "configs": [{"name": "x", "count": 0,
         "format": "csv"}]})",
       no_configs},
      {"configs.json", "", no_configs},
      {"ai-settings.json", R"({"version": 1, "settings": {"agent.maxAutonomy": "unbounded"}})",
       default_ceiling},
      // A credential is never read from the folder.
      {"ai-settings.json",
       R"({"version": 1, "settings": {"provider.anthropic.credential": "sk-planted"}})",
       default_ceiling},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + ": " + c.text.substr(0, 60));
    TempFolder data("corvane-standin-unreadable");
    ASSERT_FALSE(data.path().empty());
    fs::copy(kept.path(), data.path(), fs::copy_options::recursive);
    std::ofstream(data.path() / "state" / c.file, std::ios::trunc) << c.text;

    Running bridge = start_on(data.path());
    ASSERT_FALSE(testing::Test::HasFailure());
    Held expected = full;
    c.without(expected);
    const Held held = held_by(bridge.port);
    EXPECT_EQ(held.schema, expected.schema);
    EXPECT_EQ(held.profiles, expected.profiles);
    EXPECT_EQ(held.configs, expected.configs);
    EXPECT_EQ(held.ceiling, expected.ceiling);
    const std::string output = stop(bridge);
    EXPECT_NE(output.find("cannot read " + (data.path() / "state" / c.file).string()),
              std::string::npos)
        << output;
    EXPECT_FALSE(fs::exists(data.path() / "state" / c.file));
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(data.path() / "state")) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(c.file + ".unreadable-")) aside.push_back(name);
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_file(data.path() / "state" / aside.front()), c.text);
    EXPECT_NE(output.find(aside.front()), std::string::npos) << output;
  }
  EXPECT_TRUE(fs::exists(state / "schema.json"));
}

}  // namespace
