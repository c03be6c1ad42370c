// The stand-in Bridge's AI settings: the effective settings, the revision protocol of every
// write, the bounds of each setting, credential custody, endpoint reveal and the topology
// verdicts, driven over loopback against the real process.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "standin_process.hpp"

namespace {

using namespace corvane_desktop::test_support;
using nlohmann::json;

const std::regex kIsoTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
const std::regex kReasonCode("[a-z][a-z0-9-]{0,63}");

const std::vector<std::string> kProviders{
    "local", "openai-compatible", "openai", "anthropic", "openrouter", "azure", "gemini"};

std::optional<Answer> send(int port, const std::string& method, const std::string& target,
                           const std::optional<json>& body = std::nullopt) {
  Request request{method, target, {}, {}};
  if (body) {
    request.headers.push_back("Content-Type: application/json");
    request.body = body->dump();
  }
  return ask(port, request);
}

json effective(int port) { return data_of(send(port, "GET", "/api/ai/settings/effective")); }

std::string revision(int port) { return effective(port).value("revision", ""); }

// The setting entry with `key`, or null.
json setting(const json& settings, const std::string& key) {
  for (const auto& entry : settings.value("settings", json::array())) {
    if (entry.value("key", "") == key) return entry;
  }
  return nullptr;
}

json provider(const json& settings, const std::string& id) {
  for (const auto& entry : settings.value("providers", json::array())) {
    if (entry.value("id", "") == id) return entry;
  }
  return nullptr;
}

// A refusal names each field as the settings page labels it, never by its setting key.
void expect_no_setting_key(const std::string& message, const json& settings) {
  for (const auto& entry : settings.value("settings", json::array())) {
    const std::string key = entry.value("key", "");
    EXPECT_EQ(message.find(key), std::string::npos) << key << " in: " << message;
  }
}

// What a write may change: everything but the revision and the time of resolution.
json state_of(const json& settings) {
  return {{"settings", settings.value("settings", json())},
          {"providers", settings.value("providers", json())}};
}

std::set<std::string> keys_of(const json& object) {
  std::set<std::string> keys;
  if (object.is_object()) {
    for (const auto& item : object.items()) keys.insert(item.key());
  }
  return keys;
}

void expect_whole_settings(const json& data) {
  EXPECT_EQ(keys_of(data), (std::set<std::string>{"contractVersion", "revision", "resolvedAt",
                                                  "settings", "providers", "actions", "policy"}))
      << data.dump();
  EXPECT_EQ(data.value("contractVersion", 0), 1);
  EXPECT_TRUE(std::regex_match(data.value("resolvedAt", ""), kIsoTime)) << data.dump();
  EXPECT_EQ(data.value("providers", json::array()).size(), kProviders.size());
}

TEST(StandinAiSettings, EffectiveSettingsHoldEveryKeyWithItsAuthority) {
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  const json data = effective(bridge.port);
  expect_whole_settings(data);
  EXPECT_FALSE(data.value("revision", "").empty());

  for (const auto& entry : data["settings"]) {
    EXPECT_TRUE(
        entry["key"].is_string() && entry["valueType"].is_string() &&
        entry["effectiveScope"].is_string() && entry.contains("value") &&
        entry["provenance"]["kind"].is_string() &&
        entry["provenance"]["sourceReference"].is_string() &&
        entry["authority"]["writable"].is_boolean() && entry["authority"]["writer"].is_string() &&
        entry["authority"]["persistence"].is_string() && entry["redaction"]["class"].is_string() &&
        entry["redaction"]["masked"].is_boolean() &&
        entry["redaction"]["revealAllowed"].is_boolean() &&
        entry["enforcement"]["state"].is_string() && entry["enforcement"]["owner"].is_string())
        << entry.dump();
  }

  struct Case {
    std::string key;
    json value;
    bool writable;
    json allowed_values;  // null: none
    json allowed_range;   // null: none
  };
  const std::vector<Case> cases{
      {"provider.active", "local", true, kProviders, nullptr},
      {"agent.maxAutonomy",
       "read-only",
       true,
       {"advisory", "read-only", "approved-writes"},
       nullptr},
      {"agent.capabilityOverride", false, true, nullptr, nullptr},
      {"agent.run.maxSteps", 5, true, nullptr, {{"minimum", 1}, {"maximum", 20}}},
      {"agent.run.maxWallClockSeconds", 600, true, nullptr, {{"minimum", 30}, {"maximum", 1800}}},
      {"agent.run.maxConcurrentBackground", 1, true, nullptr, {{"minimum", 0}, {"maximum", 4}}},
      {"history.retentionDays", 30, true, {0, 7, 30, 90}, nullptr},
      {"history.maxThreads", 50, true, nullptr, {{"minimum", 0}, {"maximum", 200}}},
      {"provider.openai.credential", nullptr, true, nullptr, nullptr},
      {"provider.azure.endpoint", nullptr, true, nullptr, nullptr},
      {"provider.azure.deployment", nullptr, true, nullptr, nullptr},
      {"provider.openai-compatible.model", nullptr, true, nullptr, nullptr},
      {"provider.local.model", nullptr, true, nullptr, nullptr},
      {"hostedInference.environment", "local-development", false, nullptr, nullptr},
      {"hostedInference.activationState", "disabled", false, nullptr, nullptr},
      {"hostedInference.enabled", false, false, nullptr, nullptr},
      {"hostedInference.model", "automatic", false, nullptr, nullptr},
      {"hostedInference.workspaceAdminAuthorized", false, false, nullptr, nullptr},
      {"hostedInference.monthlyAllowanceCredits", 300, false, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const json entry = setting(data, c.key);
    ASSERT_TRUE(entry.is_object()) << c.key;
    EXPECT_EQ(entry["value"], c.value) << c.key;
    EXPECT_EQ(entry["authority"]["writable"], c.writable) << c.key;
    EXPECT_EQ(entry["authority"].value("allowedValues", json()), c.allowed_values) << c.key;
    EXPECT_EQ(entry["authority"].value("allowedRange", json()), c.allowed_range) << c.key;
    if (!c.writable) {
      EXPECT_FALSE(entry["authority"].value("lockReason", "").empty()) << c.key;
    }
  }
  EXPECT_EQ(setting(data, "provider.anthropic.credential")["redaction"],
            json({{"class", "secret"}, {"masked", true}, {"revealAllowed", false}}));
  EXPECT_EQ(setting(data, "provider.openai-compatible.endpoint")["redaction"]["revealAllowed"],
            true);

  std::vector<std::string> ids;
  for (const auto& entry : data["providers"]) {
    ids.push_back(entry.value("id", ""));
    EXPECT_EQ(keys_of(entry),
              (std::set<std::string>{"id", "active", "model", "endpointSummary", "locus",
                                     "deployment", "configured", "isLocal"}))
        << entry.dump();
    EXPECT_EQ(entry["active"], entry["id"] == "local") << entry.dump();
  }
  EXPECT_EQ(ids, kProviders);

  const json actions = data["actions"];
  const auto managed = std::find_if(actions.begin(), actions.end(), [](const json& action) {
    return action.value("id", "") == "managed-inference";
  });
  ASSERT_NE(managed, actions.end()) << actions.dump();
  EXPECT_EQ((*managed)["available"], false);
  EXPECT_FALSE(managed->value("reason", "").empty());
  EXPECT_EQ(data["policy"]["present"], false);
  EXPECT_EQ(data["policy"]["invalid"], false);
  EXPECT_EQ(data["policy"]["managementMode"], "standalone");
}

// Every revision-carrying write: stale, empty and absent revisions against the current one.
TEST(StandinAiSettings, AWriteOnAnOldRevisionConflictsAndChangesNothing) {
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  const int port = bridge.port;

  struct Write {
    std::string name;
    std::string method;
    std::string target;  // a DELETE carries its revision in the query
    json body;           // null for none
  };
  const std::vector<Write> writes{
      {"configure",
       "PUT",
       "/api/ai/config",
       {{"provider", "anthropic"},
        {"apiKey", "sk-ant-test"},
        {"model", "claude-test"},
        {"locus", "in-network"}}},
      {"remove credential", "DELETE", "/api/ai/config/providers/anthropic/credential", nullptr},
      {"probe", "POST", "/api/ai/config/probe", {{"provider", "local"}}},
      {"autonomy", "PUT", "/api/ai/config/autonomy", {{"maxAutonomy", "advisory"}}},
      {"override", "PUT", "/api/ai/config/agent-override", {{"enabled", true}}},
      {"operations",
       "PUT",
       "/api/ai/config/operations",
       {{"maxSteps", 3},
        {"maxWallClockSeconds", 120},
        {"maxConcurrentBackground", 2},
        {"retentionDays", 7},
        {"maxThreads", 100}}},
      {"hosted",
       "PUT",
       "/api/ai/settings/hosted-inference",
       {{"model", "automatic"}, {"workspaceId", ""}, {"workspaceAdminAuthorized", false}}},
  };
  // nullopt: the key is left out.
  const auto send_with = [port](const Write& write, const std::optional<std::string>& revision) {
    if (write.body.is_null()) {
      const std::string query = revision ? "?expectedRevision=" + *revision : "";
      return send(port, write.method, write.target + query);
    }
    json body = write.body;
    if (revision) body["expectedRevision"] = *revision;
    return send(port, write.method, write.target, body);
  };

  for (const auto& write : writes) {
    SCOPED_TRACE(write.name);
    const json before = effective(port);
    const std::string stale = before.value("revision", "");
    const std::string bumped =
        data_of(send(port, "POST", "/control/ai/settings/bump")).value("revision", "");
    ASSERT_NE(bumped, stale);

    for (const std::string& old : {stale, std::string()}) {
      const std::string message =
          expect_error(send_with(write, old), 409, "SETTINGS_REVISION_CONFLICT");
      EXPECT_NE(message.find("changed elsewhere"), std::string::npos) << message;
      EXPECT_NE(message.find("Reload"), std::string::npos) << message;
    }
    if (write.name != "configure") {
      expect_error(send_with(write, std::nullopt), 400, "VALIDATION_ERROR");
    }
    const json after = effective(port);
    EXPECT_EQ(state_of(after), state_of(before));
    EXPECT_EQ(after.value("revision", ""), bumped);

    const json written = data_of(send_with(write, bumped));
    expect_whole_settings(written);
    EXPECT_NE(written.value("revision", ""), bumped);
    EXPECT_EQ(written.value("revision", ""), revision(port));
  }

  // Only the provider configuration may leave the revision out.
  const std::string current = revision(port);
  const json configured = data_of(send_with(writes[0], std::nullopt));
  EXPECT_NE(configured.value("revision", ""), current);
  EXPECT_EQ(setting(configured, "provider.anthropic.credential")["value"], "present");
  EXPECT_EQ(setting(configured, "provider.active")["value"], "anthropic");
}

TEST(StandinAiSettings, TheBumpControlAnswersTheNewRevision) {
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  const json before = effective(bridge.port);
  std::set<std::string> seen{before.value("revision", "")};
  for (int round = 0; round < 2; ++round) {
    const json bumped = data_of(send(bridge.port, "POST", "/control/ai/settings/bump"));
    const std::string next = bumped.value("revision", "");
    EXPECT_TRUE(seen.insert(next).second) << next;
    const json now = effective(bridge.port);
    EXPECT_EQ(now.value("revision", ""), next);
    EXPECT_EQ(state_of(now), state_of(before));
  }
}

// A body of PUT /api/ai/config/operations that every profile accepts.
json operations_body() {
  return {{"maxSteps", 3},
          {"maxWallClockSeconds", 120},
          {"maxConcurrentBackground", 2},
          {"retentionDays", 7},
          {"maxThreads", 100}};
}

TEST(StandinAiSettings, AValueOutsideItsBoundsIsRefusedNamingTheSetting) {
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  const int port = bridge.port;
  const json operations = operations_body();
  const auto with = [](json body, const std::string& key, json value) {
    if (value.is_null()) {
      body.erase(key);
    } else {
      body[key] = std::move(value);
    }
    return body;
  };
  struct Case {
    std::string method;
    std::string target;
    json body;
    std::string code;
    std::string message;  // its start
  };
  const std::vector<Case> cases{
      {"PUT",
       "/api/ai/config/autonomy",
       {{"maxAutonomy", "full"}},
       "VALIDATION_ERROR",
       "Maximum Vantry autonomy must be one of Advisory, Read-only tools, Approved changes"},
      {"PUT", "/api/ai/config/autonomy", json::object(), "VALIDATION_ERROR",
       "Maximum Vantry autonomy must be one of"},
      {"PUT",
       "/api/ai/config/agent-override",
       {{"enabled", "yes"}},
       "VALIDATION_ERROR",
       "Capability override must be true or false"},
      {"PUT", "/api/ai/config/operations", with(operations, "retentionDays", 14),
       "VALIDATION_ERROR",
       "Keep history must be one of This session only, 7 days, 30 days, 90 days"},
      {"PUT", "/api/ai/config/operations", with(operations, "maxThreads", 201), "VALIDATION_ERROR",
       "Maximum conversations must be a whole number from 0 to 200"},
      {"PUT", "/api/ai/config/operations", with(operations, "maxSteps", 0), "VALIDATION_ERROR",
       "Maximum steps must be a whole number from 1 to 20"},
      {"PUT", "/api/ai/config/operations", with(operations, "maxConcurrentBackground", -1),
       "VALIDATION_ERROR", "Background concurrency must be a whole number from 0 to 4"},
      {"PUT", "/api/ai/config/operations", with(operations, "maxWallClockSeconds", 90.5),
       "VALIDATION_ERROR", "Wall-clock limit must be a whole number of seconds from 30 to 1800"},
      {"PUT", "/api/ai/config/operations", with(operations, "maxThreads", nullptr),
       "VALIDATION_ERROR", "Maximum conversations must be a whole number from 0 to 200"},
      {"PUT",
       "/api/ai/config",
       {{"provider", "ollama"}},
       "VALIDATION_ERROR",
       "Provider must be one of On-device, Your infrastructure, OpenAI, Anthropic, OpenRouter, "
       "Azure OpenAI, Gemini"},
      {"PUT",
       "/api/ai/config",
       {{"provider", "openai-compatible"}, {"model", "bad\tmodel"}},
       "VALIDATION_ERROR",
       "Model must be text of 1 to 256 characters, without control characters"},
      {"PUT",
       "/api/ai/config",
       {{"provider", "local"}, {"model", ""}},
       "VALIDATION_ERROR",
       "On-device model must be text of 1 to 256 characters, without control characters"},
      {"PUT",
       "/api/ai/config",
       {{"provider", "anthropic"}, {"apiKey", std::string(4097, 'k')}},
       "VALIDATION_ERROR",
       "Credential must be 1 to 4096 characters, without control characters"},
      {"PUT",
       "/api/ai/config",
       {{"provider", "azure"}, {"deployment", 7}},
       "VALIDATION_ERROR",
       "Deployment must be text of 1 to 256 characters, without control characters"},
      {"PUT",
       "/api/ai/config",
       {{"provider", "openai"}, {"endpoint", "https://api.example/v1"}},
       "VALIDATION_ERROR",
       "OpenAI takes no endpoint"},
      {"PUT",
       "/api/ai/config",
       {{"provider", "openai-compatible"}, {"endpoint", "ftp://gpu.example/v1"}},
       "VALIDATION_ERROR",
       "Endpoint must be an http or https address"},
      {"PUT",
       "/api/ai/config",
       {{"provider", "azure"}, {"locus", "moon"}},
       "VALIDATION_ERROR",
       "Declared location must be one of Inside your network, Cloud-hosted"},
      {"PUT",
       "/api/ai/config",
       {{"provider", "local"}, {"apiKey", "sk-local"}},
       "VALIDATION_ERROR",
       "On-device takes no credential"},
      {"PUT",
       "/api/ai/settings/hosted-inference",
       {{"model", "gpt-hosted"}, {"workspaceId", ""}, {"workspaceAdminAuthorized", false}},
       "VALIDATION_ERROR",
       "Hosted model key is not writable: Hosted inference is disabled in the local development "
       "environment."},
      {"PUT",
       "/api/ai/settings/hosted-inference",
       {{"model", "automatic"}, {"workspaceId", ""}, {"workspaceAdminAuthorized", true}},
       "VALIDATION_ERROR",
       "Workspace administrator authorization is not writable"},
      {"POST",
       "/api/ai/config/probe",
       {{"provider", "openai"}},
       "PROVIDER_NOT_CONFIGURED",
       "OpenAI is not configured"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target + " " + c.body.dump());
    const json before = effective(port);
    json body = c.body;
    body["expectedRevision"] = before.value("revision", "");
    const std::string message = expect_error(send(port, c.method, c.target, body), 400, c.code);
    EXPECT_TRUE(message.starts_with(c.message)) << message;
    expect_no_setting_key(message, before);
    const json after = effective(port);
    EXPECT_EQ(state_of(after), state_of(before));
    EXPECT_EQ(after.value("revision", ""), before.value("revision", ""));
  }
}

TEST(StandinAiSettings, ACredentialNeverLeavesTheBridge) {
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  const int port = bridge.port;
  const std::string key = "sk-test-7f3a9c-credential-never-shown";
  const std::string host = "gpu.internal.example";
  const std::string endpoint = "https://" + host + ":8443/v1";
  std::vector<std::string> answers;
  const auto keep = [&answers](const std::optional<Answer>& answer) {
    if (answer) answers.push_back(answer->body);
    return answer;
  };

  json data =
      data_of(keep(send(port, "PUT", "/api/ai/config",
                        json{{"provider", "openai"}, {"apiKey", key}, {"model", "gpt-t"}})));
  EXPECT_EQ(setting(data, "provider.openai.credential")["value"], "present");
  EXPECT_EQ(provider(data, "openai")["configured"], true);
  EXPECT_EQ(provider(data, "openai")["active"], true);
  data_of(keep(send(port, "POST", "/api/ai/config/providers/openai/test-connection")));

  data = data_of(keep(send(port, "PUT", "/api/ai/config",
                           json{{"provider", "openai-compatible"},
                                {"apiKey", key},
                                {"model", "llama-t"},
                                {"endpoint", endpoint},
                                {"locus", "cloud"}})));
  EXPECT_EQ(setting(data, "provider.openai-compatible.endpoint")["value"], "https://***");
  EXPECT_EQ(provider(data, "openai-compatible")["endpointSummary"], "https://***");
  EXPECT_EQ(provider(data, "openai-compatible")["locus"], "cloud");

  // Refusals that carry the key do not quote it.
  keep(send(port, "PUT", "/api/ai/config",
            json{{"provider", "openai"}, {"apiKey", key}, {"endpoint", "ftp://x"}}));
  keep(send(port, "PUT", "/api/ai/config", json{{"provider", "local"}, {"apiKey", key}}));
  keep(send(port, "PUT", "/api/ai/config",
            json{{"provider", "openai"}, {"apiKey", key + "\n"}, {"expectedRevision", "old"}}));
  keep(send(port, "PUT", "/api/ai/config", json{{"provider", key}}));

  keep(send(port, "GET", "/api/ai/settings/effective"));
  const json bundle = data_of(keep(send(port, "POST", "/api/ai/settings/support-bundle")));
  EXPECT_FALSE(bundle.value("versions", json::object()).value("bridge", "").empty())
      << bundle.dump();
  EXPECT_EQ(setting(bundle, "provider.openai.credential")["value"], "present");
  keep(send(port, "POST", "/api/ai/topology/verdict",
            json{{"product", "corvane"},
                 {"dataClass", "D0"},
                 {"requiredContextTokens", 0},
                 {"reservedContextTokens", 2048},
                 {"approvalGranted", false},
                 {"backgroundRequested", false},
                 {"capabilityId", "shared.vantry-run"}}));
  for (const auto& body : answers) {
    EXPECT_EQ(body.find(key), std::string::npos) << body;
    EXPECT_EQ(body.find(host), std::string::npos) << body;
  }

  data = data_of(
      send(port, "DELETE",
           "/api/ai/config/providers/openai/credential?expectedRevision=" + revision(port)));
  EXPECT_EQ(setting(data, "provider.openai.credential")["value"], nullptr);
  EXPECT_EQ(provider(data, "openai")["configured"], false);
  EXPECT_EQ(expect_error(send(port, "POST", "/api/ai/config/providers/openai/test-connection"), 400,
                         "PROVIDER_NOT_CONFIGURED"),
            "OpenAI is not configured");

  bridge.standin->signal(SIGTERM);
  ASSERT_TRUE(bridge.standin->exited_within(std::chrono::seconds(5)));
  const std::string log = bridge.standin->output() + bridge.standin->errors();
  EXPECT_NE(log.find("PUT /api/ai/config"), std::string::npos) << log;
  EXPECT_EQ(log.find(key), std::string::npos) << log;
  EXPECT_EQ(log.find(host), std::string::npos) << log;
}

TEST(StandinAiSettings, RevealingATargetNeedsTheAcknowledgement) {
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  const int port = bridge.port;
  const std::string endpoint = "https://inference.example.net/openai";
  data_of(send(port, "PUT", "/api/ai/config",
               json{{"provider", "azure"}, {"endpoint", endpoint}, {"deployment", "gpt-d"}}));
  const std::string current = revision(port);
  const std::string reveal = "/api/ai/config/providers/azure/target/reveal";

  for (const json& body :
       {json::object(), json{{"acknowledgePrivateTarget", false}},
        json{{"acknowledgePrivateTarget", "true"}}, json{{"acknowledgePrivateTarget", 1}}}) {
    const std::optional<Answer> answer = send(port, "POST", reveal, body);
    expect_error(answer, 400, "VALIDATION_ERROR");
    EXPECT_EQ(answer->body.find("inference.example.net"), std::string::npos) << answer->body;
  }
  const json yes{{"acknowledgePrivateTarget", true}};
  EXPECT_EQ(data_of(send(port, "POST", reveal, yes)), json({{"endpoint", endpoint}}));
  EXPECT_EQ(expect_error(send(port, "POST", "/api/ai/config/providers/openai/target/reveal", yes),
                         404, "NOT_FOUND"),
            "OpenAI has no private target");
  expect_error(send(port, "POST", "/api/ai/config/providers/nope/target/reveal", yes), 404,
               "NOT_FOUND");
  EXPECT_EQ(revision(port), current);
}

// Every key the strict verdict schema names, and no other.
void expect_strict_verdict(const json& verdict) {
  EXPECT_EQ(keys_of(verdict), (std::set<std::string>{"schemaVersion", "capabilityId", "admitted",
                                                     "band", "topology", "reasons", "evidence"}));
  EXPECT_EQ(verdict.value("schemaVersion", ""), "1.0");
  const std::set<std::string> bands{"engine-only", "explain-only", "guided", "agent-background",
                                    "agent-interactive"};
  EXPECT_TRUE(bands.contains(verdict.value("band", ""))) << verdict.dump();
  EXPECT_TRUE(std::regex_match(verdict.value("topology", ""), std::regex("C[0-5]")));
  for (const auto& reason : verdict.value("reasons", json::array())) {
    EXPECT_EQ(keys_of(reason), (std::set<std::string>{"code", "message", "remedy"}));
    EXPECT_TRUE(std::regex_match(reason.value("code", ""), kReasonCode)) << reason.dump();
    EXPECT_FALSE(reason.value("message", "").empty());
    const json remedy = reason.value("remedy", json());
    EXPECT_EQ(keys_of(remedy), (std::set<std::string>{"code", "label", "target"}));
    EXPECT_TRUE(std::regex_match(remedy.value("code", ""), kReasonCode)) << remedy.dump();
  }
  const json evidence = verdict.value("evidence", json());
  EXPECT_EQ(keys_of(evidence),
            (std::set<std::string>{"configuredTopology", "effectiveTopology", "aiEnabled",
                                   "provider", "resources", "capturedAt"}));
  EXPECT_TRUE(std::regex_match(evidence.value("capturedAt", ""), kIsoTime));
  EXPECT_EQ(
      keys_of(evidence.value("provider", json())),
      (std::set<std::string>{"providerId", "model", "source", "completionHealthy", "chatCompletion",
                             "structuredOutput", "nativeToolCalling", "multiStep", "isStale",
                             "multiStepCanaryPasses", "multiStepCanaryRequired",
                             "servedContextTokens", "timeToFirstTokenMilliseconds",
                             "sustainedTokensPerSecond", "observedAt", "staleAfter", "detail"}));
  EXPECT_GE(evidence["provider"].value("multiStepCanaryRequired", 0), 1);
  EXPECT_EQ(keys_of(evidence.value("resources", json())),
            (std::set<std::string>{"memoryPressure", "thermalPressure", "totalMemoryBytes",
                                   "availableMemoryBytes", "batteryPolicy", "hardwareAcceleration",
                                   "observedAt", "evidenceSource"}));
}

TEST(StandinAiSettings, VerdictsAreStrictAndFollowTheApprovalCeiling) {
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  const int port = bridge.port;
  const auto check = [](const std::string& capability) {
    return json{{"product", "corvane"},       {"dataClass", "D0"},
                {"requiredContextTokens", 0}, {"reservedContextTokens", 2048},
                {"approvalGranted", false},   {"backgroundRequested", false},
                {"capabilityId", capability}};
  };
  const auto verdict = [port](const json& body) {
    const json data = data_of(send(port, "POST", "/api/ai/topology/verdict", body));
    expect_strict_verdict(data);
    return data;
  };
  const json interpretation = check("shared.vantry-interpretation");
  const json run = check("shared.vantry-run");

  struct Case {
    std::string ceiling;
    bool run_admitted;
  };
  for (const auto& [ceiling, run_admitted] :
       {Case{"read-only", true}, Case{"advisory", false}, Case{"approved-writes", true}}) {
    SCOPED_TRACE(ceiling);
    data_of(send(port, "PUT", "/api/ai/config/autonomy",
                 json{{"maxAutonomy", ceiling}, {"expectedRevision", revision(port)}}));
    const json explained = verdict(interpretation);
    EXPECT_EQ(explained["admitted"], true);
    EXPECT_EQ(explained["capabilityId"], "shared.vantry-interpretation");
    const json ran = verdict(run);
    EXPECT_EQ(ran["admitted"], run_admitted);
    EXPECT_EQ(ran["reasons"].size(), run_admitted ? 0u : 1u) << ran.dump();
  }

  const auto with = [](json body, const std::string& key, json value) {
    body[key] = std::move(value);
    return body;
  };
  json missing = run;
  missing.erase("capabilityId");
  for (const json& body :
       {json::array(), json::object(), missing, with(run, "capabilityId", "shared.other"),
        with(run, "requiredContextTokens", -1), with(run, "approvalGranted", "false"),
        with(run, "product", "")}) {
    expect_error(send(port, "POST", "/api/ai/topology/verdict", body), 400, "VALIDATION_ERROR");
  }
  Request not_json{"POST", "/api/ai/topology/verdict", {"Content-Type: application/json"}, "{"};
  expect_error(ask(port, not_json), 400, "VALIDATION_ERROR");
}

TEST(StandinAiSettings, OperationsAndHostedWritesAnswerTheNewSettings) {
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  const int port = bridge.port;
  const json operations = data_of(send(port, "PUT", "/api/ai/config/operations",
                                       json{{"maxSteps", 10},
                                            {"maxWallClockSeconds", 1800},
                                            {"maxConcurrentBackground", 0},
                                            {"retentionDays", 90},
                                            {"maxThreads", 200},
                                            {"expectedRevision", revision(port)}}));
  expect_whole_settings(operations);
  const std::vector<std::pair<std::string, int>> values{{"agent.run.maxSteps", 10},
                                                        {"agent.run.maxWallClockSeconds", 1800},
                                                        {"agent.run.maxConcurrentBackground", 0},
                                                        {"history.retentionDays", 90},
                                                        {"history.maxThreads", 200}};
  for (const auto& [key, value] : values) {
    EXPECT_EQ(setting(operations, key)["value"], value) << key;
    EXPECT_EQ(setting(operations, key)["provenance"]["kind"], "user") << key;
  }
  EXPECT_EQ(state_of(effective(port)), state_of(operations));

  const json hosted = data_of(send(port, "PUT", "/api/ai/settings/hosted-inference",
                                   json{{"model", "automatic"},
                                        {"workspaceId", ""},
                                        {"workspaceAdminAuthorized", false},
                                        {"expectedRevision", operations["revision"]}}));
  expect_whole_settings(hosted);
  EXPECT_NE(hosted["revision"], operations["revision"]);
  EXPECT_EQ(setting(hosted, "hostedInference.activationState")["value"], "disabled");
}

json set_profile(int port, const json& body) {
  return data_of(send(port, "POST", "/control/ai/settings/profile", body));
}

// One field of a setting entry, by JSON pointer; null expects it absent.
struct EntryField {
  std::string key;
  std::string pointer;
  json value;
};

TEST(StandinAiSettings, EachProfileGivesTheSettingsItsAuthorityAndPolicy) {
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  const int port = bridge.port;
  const json today = effective(port);

  const json none;
  const std::vector<EntryField> device_fields{
      {"agent.maxAutonomy", "/effectiveScope", "device"},
      {"agent.maxAutonomy",
       "/authority/allowedValues",
       {"advisory", "read-only", "approved-writes"}},
      {"agent.maxAutonomy", "/authority/lockReason", none},
      {"agent.run.maxSteps", "/authority/writable", true},
      {"agent.run.maxSteps", "/value", 5},
      {"history.maxThreads", "/authority/allowedRange", {{"minimum", 0}, {"maximum", 200}}},
      {"provider.active", "/authority/allowedValues", kProviders},
      {"provider.openai.credential", "/value", none},
      {"provider.openai.credential", "/provenance/kind", "default"},
      {"provider.openai.credential", "/authority/writable", true},
  };
  const std::vector<EntryField> managed_fields{
      {"provider.active", "/effectiveScope", "organization"},
      {"provider.active", "/authority/writable", true},
      {"provider.active", "/authority/allowedValues", {"local", "openai"}},
      {"agent.maxAutonomy", "/effectiveScope", "organization"},
      {"agent.maxAutonomy", "/authority/writable", true},
      {"agent.maxAutonomy", "/authority/allowedValues", {"advisory", "read-only"}},
      {"agent.maxAutonomy", "/authority/lockReason",
       "Your organization allows Vantry at most read-only tools."},
      {"agent.maxAutonomy", "/value", "read-only"},
      {"agent.run.maxSteps", "/effectiveScope", "organization"},
      {"agent.run.maxSteps", "/authority/writable", false},
      {"agent.run.maxSteps", "/authority/lockReason",
       "Your organization sets how many steps a run may take."},
      {"agent.run.maxSteps", "/value", 3},
      {"history.maxThreads", "/authority/allowedRange", {{"minimum", 0}, {"maximum", 100}}},
      {"history.retentionDays", "/effectiveScope", "device"},
      {"provider.openai.credential", "/value", "present"},
      {"provider.openai.credential", "/provenance/kind", "environment"},
      {"provider.openai.credential", "/authority/writable", false},
      {"provider.openai.credential", "/authority/lockReason",
       "This key is provided by the device's environment. Change it there."},
  };
  const std::vector<EntryField> hosted_off{
      {"hostedInference.enabled", "/value", false},
      {"hostedInference.model", "/authority/writable", false},
  };
  const std::vector<EntryField> hosted_on{
      {"hostedInference.activationState", "/value", "enabled"},
      {"hostedInference.enabled", "/value", true},
      {"hostedInference.callReady", "/value", true},
      {"hostedInference.model", "/authority/writable", true},
      {"hostedInference.workspaceId", "/authority/writable", true},
      {"hostedInference.workspaceAdminAuthorized", "/authority/writable", true},
      {"hostedInference.provider", "/authority/writable", false},
      {"hostedInference.monthlyAllowanceCredits", "/authority/writable", false},
  };
  const json standalone{
      {"present", false},          {"invalid", false},  {"managementMode", "standalone"},
      {"freshness", "local-only"}, {"issuer", nullptr}, {"error", nullptr}};
  const json managed{{"present", true},
                     {"invalid", false},
                     {"managementMode", "managed"},
                     {"freshness", "fresh"},
                     {"issuer", "account.aldremhq.com"},
                     {"revision", "2026.12.3"},
                     {"deviceStatus", "Enrolled"},
                     {"signature", "verified"},
                     {"managedAiAvailable", true},
                     {"error", nullptr}};
  const json invalid{{"present", true}, {"invalid", true}, {"managedAiAvailable", false}};

  struct Case {
    json body;  // the control's body; a key left out keeps that part
    std::string profile;
    std::string hosted;
    std::vector<std::vector<EntryField>> fields;
    json policy;  // the fields the policy record must hold
  };
  const std::vector<Case> cases{
      {json::object(), "device", "disabled", {device_fields, hosted_off}, standalone},
      {{{"profile", "managed"}}, "managed", "disabled", {managed_fields, hosted_off}, managed},
      {{{"hosted", "enabled"}}, "managed", "enabled", {managed_fields, hosted_on}, managed},
      {{{"profile", "invalid-policy"}, {"hosted", "absent"}},
       "invalid-policy",
       "absent",
       {device_fields},
       invalid},
      {{{"profile", "device"}, {"hosted", "disabled"}},
       "device",
       "disabled",
       {device_fields, hosted_off},
       standalone},
  };
  std::string previous = today.value("revision", "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.dump());
    const json answer = set_profile(port, c.body);
    EXPECT_EQ(answer.value("profile", ""), c.profile);
    EXPECT_EQ(answer.value("hosted", ""), c.hosted);
    const json data = effective(port);
    expect_whole_settings(data);
    EXPECT_EQ(answer.value("revision", ""), data.value("revision", ""));
    EXPECT_NE(data.value("revision", ""), previous);
    previous = data.value("revision", "");

    for (const auto& group : c.fields) {
      for (const auto& [key, pointer, value] : group) {
        const json entry = setting(data, key);
        ASSERT_TRUE(entry.is_object()) << key;
        EXPECT_EQ(entry.value(json::json_pointer(pointer), json()), value) << key << pointer;
      }
    }
    for (const auto& [field, value] : c.policy.items()) {
      EXPECT_EQ(data["policy"].value(field, json("absent")), value) << field;
    }
    if (c.policy.value("invalid", false)) {
      EXPECT_FALSE(data["policy"].value("error", "").empty()) << data["policy"].dump();
    }
    const bool hosted_listed = std::any_of(
        data["settings"].begin(), data["settings"].end(),
        [](const json& entry) { return entry.value("key", "").starts_with("hostedInference."); });
    EXPECT_EQ(hosted_listed, c.hosted != "absent");
    EXPECT_EQ(provider(data, "openai")["configured"], c.profile == "managed");
  }
  EXPECT_EQ(state_of(effective(port)), state_of(today));
}

TEST(StandinAiSettings, WritesObeyTheAuthorityOfTheProfile) {
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  const int port = bridge.port;
  set_profile(port, {{"profile", "managed"}, {"hosted", "enabled"}});
  const json operations = operations_body();
  const auto with = [](json body, const std::string& key, json value) {
    body[key] = std::move(value);
    return body;
  };

  struct Refused {
    std::string method;
    std::string target;  // a DELETE carries its revision in the query
    json body;           // null for none
    std::string message;
  };
  const std::vector<Refused> refused{
      {"PUT",
       "/api/ai/config/autonomy",
       {{"maxAutonomy", "approved-writes"}},
       "Maximum Vantry autonomy must be one of Advisory, Read-only tools"},
      {"PUT", "/api/ai/config/operations", with(operations, "maxSteps", 5),
       "Maximum steps is not writable: Your organization sets how many steps a run may take."},
      {"PUT", "/api/ai/config/operations", with(operations, "maxThreads", 200),
       "Maximum conversations must be a whole number from 0 to 100"},
      {"PUT",
       "/api/ai/config",
       {{"provider", "anthropic"}, {"apiKey", "sk-ant-test"}},
       "Provider must be one of On-device, OpenAI"},
      {"PUT",
       "/api/ai/config",
       {{"provider", "openai"}, {"apiKey", "sk-user-key"}},
       "Credential is not writable: This key is provided by the device's environment. Change it "
       "there."},
      {"DELETE", "/api/ai/config/providers/openai/credential", nullptr,
       "Credential is not writable"},
      {"PUT",
       "/api/ai/settings/hosted-inference",
       {{"model", "automatic"}, {"workspaceId", "ws-1"}, {"workspaceAdminAuthorized", "yes"}},
       "Workspace administrator authorization must be true or false"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.method + " " + c.target + " " + c.body.dump());
    const json before = effective(port);
    const std::string current = before.value("revision", "");
    std::optional<Answer> answer;
    if (c.body.is_null()) {
      answer = send(port, c.method, c.target + "?expectedRevision=" + current);
    } else {
      answer = send(port, c.method, c.target, with(c.body, "expectedRevision", current));
    }
    const std::string message = expect_error(answer, 400, "VALIDATION_ERROR");
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_EQ(message.find("sk-"), std::string::npos) << message;
    expect_no_setting_key(message, before);
    const json after = effective(port);
    EXPECT_EQ(state_of(after), state_of(before));
    EXPECT_EQ(after.value("revision", ""), current);
  }

  json data =
      data_of(send(port, "PUT", "/api/ai/config/autonomy",
                   json{{"maxAutonomy", "advisory"}, {"expectedRevision", revision(port)}}));
  EXPECT_EQ(setting(data, "agent.maxAutonomy")["value"], "advisory");
  data = data_of(send(port, "PUT", "/api/ai/config/operations",
                      with(operations, "expectedRevision", revision(port))));
  EXPECT_EQ(setting(data, "history.maxThreads")["value"], 100);
  EXPECT_EQ(setting(data, "agent.run.maxSteps")["value"], 3);
  EXPECT_EQ(setting(data, "agent.run.maxSteps")["provenance"]["kind"], "organization-policy");
  data = data_of(
      send(port, "PUT", "/api/ai/config", json{{"provider", "openai"}, {"model", "gpt-org"}}));
  EXPECT_EQ(setting(data, "provider.active")["value"], "openai");
  EXPECT_EQ(setting(data, "provider.openai.credential")["value"], "present");
  data = data_of(send(port, "PUT", "/api/ai/settings/hosted-inference",
                      json{{"model", "automatic-2"},
                           {"workspaceId", "workspace:qualification-01"},
                           {"workspaceAdminAuthorized", true},
                           {"expectedRevision", revision(port)}}));
  EXPECT_EQ(setting(data, "hostedInference.workspaceId")["value"], "workspace:qualification-01");
  EXPECT_EQ(setting(data, "hostedInference.workspaceAdminAuthorized")["value"], true);

  set_profile(port, {{"hosted", "absent"}});
  const std::string message = expect_error(send(port, "PUT", "/api/ai/settings/hosted-inference",
                                                json{{"model", "automatic"},
                                                     {"workspaceId", "ws-1"},
                                                     {"workspaceAdminAuthorized", false},
                                                     {"expectedRevision", revision(port)}}),
                                           400, "VALIDATION_ERROR");
  EXPECT_EQ(message, "Hosted inference is not offered in this environment");
}

// A value stays across a switch only where its setting stays writable and accepts it.
TEST(StandinAiSettings, ASwitchOfProfileKeepsOnlyWhatTheNewAuthorityAccepts) {
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  const int port = bridge.port;
  const std::string user_key = "sk-user-0b41d2-stays-here";
  std::vector<std::string> answers;
  const auto keep = [&answers](const std::optional<Answer>& answer) {
    if (answer) answers.push_back(answer->body);
    return data_of(answer);
  };
  keep(send(port, "PUT", "/api/ai/config/autonomy",
            json{{"maxAutonomy", "approved-writes"}, {"expectedRevision", revision(port)}}));
  keep(send(port, "PUT", "/api/ai/config/operations",
            json{{"maxSteps", 10},
                 {"maxWallClockSeconds", 1800},
                 {"maxConcurrentBackground", 2},
                 {"retentionDays", 90},
                 {"maxThreads", 200},
                 {"expectedRevision", revision(port)}}));
  keep(send(port, "PUT", "/api/ai/config", json{{"provider", "openai"}, {"apiKey", user_key}}));
  keep(send(port, "PUT", "/api/ai/config", json{{"provider", "anthropic"}, {"apiKey", user_key}}));

  struct Case {
    std::string profile;
    std::vector<std::pair<std::string, json>> values;
    std::vector<std::pair<std::string, std::string>> provenance;
  };
  const std::vector<Case> cases{
      {"managed",
       {{"agent.maxAutonomy", "read-only"},
        {"agent.run.maxSteps", 3},
        {"agent.run.maxWallClockSeconds", 1800},
        {"history.retentionDays", 90},
        {"history.maxThreads", 50},
        {"provider.active", "local"},
        {"provider.openai.credential", "present"},
        {"provider.anthropic.credential", "present"}},
       {{"agent.maxAutonomy", "organization-policy"},
        {"agent.run.maxWallClockSeconds", "user"},
        {"provider.openai.credential", "environment"},
        {"provider.anthropic.credential", "user"}}},
      {"device",
       {{"agent.maxAutonomy", "read-only"},
        {"agent.run.maxSteps", 5},
        {"agent.run.maxWallClockSeconds", 1800},
        {"history.maxThreads", 50},
        {"provider.openai.credential", nullptr},
        {"provider.anthropic.credential", "present"}},
       {{"agent.run.maxSteps", "default"}, {"provider.openai.credential", "default"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    set_profile(port, {{"profile", c.profile}});
    const json data = keep(send(port, "GET", "/api/ai/settings/effective"));
    for (const auto& [key, value] : c.values) EXPECT_EQ(setting(data, key)["value"], value) << key;
    for (const auto& [key, kind] : c.provenance) {
      EXPECT_EQ(setting(data, key)["provenance"]["kind"], kind) << key;
    }
    keep(send(port, "POST", "/api/ai/settings/support-bundle"));
  }
  for (const auto& body : answers) EXPECT_EQ(body.find(user_key), std::string::npos) << body;
}

TEST(StandinAiSettings, TheProfileControlRefusesUnknownNames) {
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  const int port = bridge.port;
  const std::string current = revision(port);
  struct Case {
    std::string body;
    std::string named;
  };
  for (const auto& [body, named] :
       {Case{R"({"profile":"org"})",
             "profile must be one of \"device\", \"managed\", "
             "\"invalid-policy\""},
        Case{R"({"hosted":true})",
             "hosted must be one of \"absent\", \"disabled\", "
             "\"enabled\""},
        Case{R"({"profile":"managed","hosted":"on"})", "hosted must be one of"}, Case{"[]", ""},
        Case{"{", ""}}) {
    SCOPED_TRACE(body);
    Request request{
        "POST", "/control/ai/settings/profile", {"Content-Type: application/json"}, body};
    const std::string message = expect_error(ask(port, request), 400, "VALIDATION_ERROR");
    EXPECT_NE(message.find(named), std::string::npos) << message;
  }
  EXPECT_EQ(revision(port), current);
  EXPECT_EQ(effective(port)["policy"]["present"], false);
}

}  // namespace
