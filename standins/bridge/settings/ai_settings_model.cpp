/*
 * Holds one process's AI settings behind a single mutex and turns them into the JSON clients read:
 * the effective settings, capability verdicts and a support bundle. Values start from the
 * definitions' first values, then take whatever the settings file kept. written_ records which
 * keys a client set, and only those are saved. Each method other than the constructor takes the
 * mutex and then calls only the *_locked helpers, which assume it is held. Each write, probe,
 * profile switch or bump advances a counter. A client must send back the matching revision, the
 * per-process prefix plus that counter, to write or probe.
 */
#include "settings/ai_settings_model.hpp"

#include <cstdio>
#include <random>
#include <utility>

#include "common/utc_clock.hpp"
#include "settings/ai_settings_file.hpp"

namespace corvane_standins::bridge {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr int kContractVersion = 1;
constexpr const char* kInterpretation = "shared.vantry-interpretation";
constexpr const char* kRun = "shared.vantry-run";
// The account service that signs an organisation's policy.
constexpr const char* kPolicyIssuer = "account.aldremhq.com";

// Distinct per process, so that a revision from before a restart never matches.
std::string new_revision_prefix() {
  // Only the low 24 bits of one draw are used, printed as six hex digits: a draw of 0x12ab34cd
  // gives "rev-ab34cd-". The 16-byte buffer holds those 11 characters and the terminator.
  std::random_device random;
  char text[16];
  std::snprintf(text, sizeof(text), "rev-%06x-", static_cast<unsigned>(random() & 0xffffff));
  return text;
}

// For example, provider "azure" and field "endpoint" give "provider.azure.endpoint"; every
// per-provider value is read through this key.
std::string setting_key(const std::string& provider, const char* field) {
  return "provider." + provider + "." + field;
}

// An empty string counts as unset, so a cleared model or deployment shows as null and does not
// count toward configured.
json text_or_null(const json& value) {
  return value.is_string() && !value.get_ref<const std::string&>().empty() ? value : json();
}

// A stored locus string wins; otherwise "local" defaults to in-network and any other provider to
// cloud.
std::string locus_of(const std::string& provider, const json& stored) {
  if (stored.is_string()) return stored.get<std::string>();
  return provider == "local" ? "in-network" : "cloud";
}

// "local" is C1 whatever its locus; any other provider is C2 when in-network and C3 otherwise.
std::string topology_of(const std::string& provider, const std::string& locus) {
  if (provider == "local") return "C1";
  return locus == "in-network" ? "C2" : "C3";
}

ordered_json actions_json() {
  ordered_json managed;
  managed["id"] = "managed-inference";
  managed["label"] = "Aldrem-managed inference";
  managed["available"] = false;
  managed["reason"] =
      "Aldrem-managed inference is unavailable until hard quota and cost ceilings are enforced.";
  return ordered_json::array({std::move(managed)});
}

// The block depends on the profile alone. Device gives standalone with null details. Managed gives
// a fresh, verified policy. InvalidPolicy keeps the details but reports expired freshness, an
// invalid signature and an error. Managed AI is reported available only under Managed.
ordered_json policy_json(PolicyProfile profile) {
  const bool present = profile != PolicyProfile::Device;
  const bool invalid = profile == PolicyProfile::InvalidPolicy;
  const auto when = [present](json value) { return present ? value : json(); };
  ordered_json policy;
  policy["present"] = present;
  policy["invalid"] = invalid;
  policy["managementMode"] = present ? "managed" : "standalone";
  policy["freshness"] = invalid ? "expired" : present ? "fresh" : "local-only";
  policy["sourcePath"] = when("/etc/aldrem/policy.d/organization.json");
  policy["issuer"] = when(kPolicyIssuer);
  policy["revision"] = when("2026.12.3");
  policy["deviceStatus"] = when("Enrolled");
  policy["signature"] = invalid ? json("invalid") : when("verified");
  policy["managedAiAvailable"] = profile == PolicyProfile::Managed;
  policy["error"] =
      invalid ? json("The policy's signature does not match its issuer's key.") : json();
  return policy;
}

// Only a refusal for advisory autonomy produces a reason; every other verdict gets an empty array.
ordered_json refusal_reasons(bool advisory) {
  if (!advisory) return ordered_json::array();
  ordered_json reason;
  reason["code"] = "approval-ceiling-advisory";
  reason["message"] =
      "The approval ceiling is Advisory: Vantry answers and proposes plans without using tools.";
  reason["remedy"] = {{"code", "raise-approval-ceiling"},
                      {"label", "Open approval settings"},
                      {"target", "/settings?tab=ai"}};
  return ordered_json::array({std::move(reason)});
}

ordered_json resource_evidence(const std::string& now) {
  ordered_json resources;
  resources["memoryPressure"] = "nominal";
  resources["thermalPressure"] = "nominal";
  resources["totalMemoryBytes"] = nullptr;
  resources["availableMemoryBytes"] = nullptr;
  resources["batteryPolicy"] = "ac-power";
  resources["hardwareAcceleration"] = "unknown";
  resources["observedAt"] = now;
  resources["evidenceSource"] = "stand-in";
  return resources;
}

}  // namespace

// Every defined key is seeded from the default profile first, so value_locked finds each one
// before any write. Kept values then override these and are marked written, so they are saved
// again. An empty path turns off both loading and saving.
AiSettingsModel::AiSettingsModel(std::filesystem::path file)
    : file_(std::move(file)), revision_prefix_(new_revision_prefix()) {
  for (const auto& definition : setting_definitions()) {
    values_[definition.key] = definition.initial;
  }
  if (file_.empty()) return;
  for (auto& [key, value] : load_ai_settings(file_)) {
    values_[key] = std::move(value);
    written_.insert(key);
  }
}

// Rebuilds the written map from current values on each save. A failed save is only logged, so the
// change stays in memory and the calling write still succeeds.
void AiSettingsModel::keep_locked() const {
  if (file_.empty()) return;
  std::map<std::string, json> written;
  for (const auto& key : written_) written.emplace(key, value_locked(key));
  if (!save_ai_settings(file_, written)) {
    std::fprintf(stderr, "Aldrem.Bridge: cannot keep the AI settings in %s\n",
                 file_.string().c_str());
    std::fflush(stderr);
  }
}

// An unknown key yields a shared null instead of inserting into values_, which keeps this usable
// from const methods.
const json& AiSettingsModel::value_locked(const std::string& key) const {
  static const json kNone;
  const auto found = values_.find(key);
  return found == values_.end() ? kNone : found->second;
}

// "local" needs nothing. openai-compatible needs endpoint and model, azure needs endpoint,
// deployment and credential, and any other id only a credential. Each must be a non-empty string.
bool AiSettingsModel::configured_locked(const std::string& provider) const {
  const auto present = [&](const char* field) {
    return !text_or_null(value_locked(setting_key(provider, field))).is_null();
  };
  if (provider == "local") return true;
  if (provider == "openai-compatible") return present("endpoint") && present("model");
  if (provider == "azure")
    return present("endpoint") && present("deployment") && present("credential");
  return present("credential");
}

// Entries follow the definitions of the current profile, so a held value whose key is not defined
// there is left out. Providers follow ai_provider_ids, with the endpoint masked and a non-string
// endpoint shown as null.
ordered_json AiSettingsModel::effective_locked() const {
  ordered_json settings = ordered_json::array();
  for (const auto& definition : setting_definitions(profile_)) {
    settings.push_back(
        entry_json(definition, value_locked(definition.key), written_.contains(definition.key)));
  }
  const json& active = value_locked("provider.active");
  ordered_json providers = ordered_json::array();
  for (const auto& id : ai_provider_ids()) {
    const json& endpoint = value_locked(setting_key(id, "endpoint"));
    ordered_json provider;
    provider["id"] = id;
    provider["active"] = active == id;
    provider["model"] = text_or_null(value_locked(setting_key(id, "model")));
    provider["endpointSummary"] =
        endpoint.is_string() ? json(masked_endpoint(endpoint.get<std::string>())) : json();
    provider["locus"] = locus_of(id, value_locked(setting_key(id, "locus")));
    provider["deployment"] = text_or_null(value_locked(setting_key(id, "deployment")));
    provider["configured"] = configured_locked(id);
    provider["isLocal"] = id == "local";
    providers.push_back(std::move(provider));
  }
  ordered_json out;
  out["contractVersion"] = kContractVersion;
  out["revision"] = revision_locked();
  out["resolvedAt"] = utc_now();
  out["settings"] = std::move(settings);
  out["providers"] = std::move(providers);
  out["actions"] = actions_json();
  out["policy"] = policy_json(profile_.policy);
  return out;
}

ordered_json AiSettingsModel::effective() const {
  std::lock_guard lock(mutex_);
  return effective_locked();
}

AssistantPolicy AiSettingsModel::assistant_policy() const {
  std::lock_guard lock(mutex_);
  AssistantPolicy policy;
  policy.max_autonomy = value_locked("agent.maxAutonomy").get<std::string>();
  policy.capability_override = value_locked("agent.capabilityOverride").get<bool>();
  policy.active_provider = value_locked("provider.active").get<std::string>();
  // An unset or empty model for the active provider becomes an empty string.
  const json model = text_or_null(value_locked(setting_key(policy.active_provider, "model")));
  policy.active_model = model.is_null() ? "" : model.get<std::string>();
  policy.max_steps = value_locked("agent.run.maxSteps").get<int>();
  policy.max_wall_clock_seconds = value_locked("agent.run.maxWallClockSeconds").get<int>();
  policy.max_concurrent_background = value_locked("agent.run.maxConcurrentBackground").get<int>();
  return policy;
}

// Without an expected revision the check is skipped. Any mismatch is a Conflict, including a
// revision from before a restart, whose prefix differs.
std::optional<Refusal> AiSettingsModel::check_revision_locked(
    const std::optional<std::string>& expected) const {
  if (!expected || *expected == revision_locked()) return std::nullopt;
  return Refusal{RefusalKind::Conflict,
                 "The AI settings changed elsewhere since they were loaded. Reload them and try "
                 "again."};
}

std::string AiSettingsModel::revision_locked() const {
  return revision_prefix_ + std::to_string(counter_);
}

void AiSettingsModel::advance_locked() { ++counter_; }

// All changes are checked before any is applied, so one refused change leaves every value as it
// was. A locked setting passes only when sent back unchanged, and is then dropped rather than
// stored. Keys are looked up under the current profile, so a key that exists only under another
// profile is refused as unknown.
Expected<ordered_json, Refusal> AiSettingsModel::write(
    const std::optional<std::string>& expected_revision,
    const std::vector<SettingChange>& changes) {
  std::lock_guard lock(mutex_);
  if (auto conflict = check_revision_locked(expected_revision)) return *conflict;
  // Only writable settings change; a locked one may only be sent back as it is.
  std::vector<std::pair<std::string, json>> accepted;
  for (const auto& change : changes) {
    const SettingDefinition* definition = find_definition(change.key, profile_);
    if (definition == nullptr) {
      return Refusal{RefusalKind::Invalid, unknown_setting_text(change.key)};
    }
    auto value = checked_value(*definition, change.value, value_locked(change.key));
    if (!value) return Refusal{RefusalKind::Invalid, value.error()};
    if (definition->writable) accepted.emplace_back(change.key, std::move(value.value()));
  }
  for (auto& [key, value] : accepted) {
    values_[key] = std::move(value);
    written_.insert(key);
  }
  // The revision advances even when every change was to a locked setting and nothing was stored.
  advance_locked();
  keep_locked();
  return effective_locked();
}

// Only records when the provider was probed; later verdicts use that time as their evidence
// source. The timestamp is held in memory and never saved. An unconfigured provider is refused
// before the revision advances.
Expected<ordered_json, Refusal> AiSettingsModel::probe(
    const std::optional<std::string>& expected_revision, const std::string& provider) {
  std::lock_guard lock(mutex_);
  if (auto conflict = check_revision_locked(expected_revision)) return *conflict;
  if (!configured_locked(provider)) {
    return Refusal{RefusalKind::NotConfigured, ai_provider_label(provider) + " is not configured"};
  }
  probed_at_[provider] = utc_now();
  advance_locked();
  return effective_locked();
}

// The answer comes from configured_locked alone. It changes nothing, so it takes no revision and
// advances none.
Expected<ordered_json, Refusal> AiSettingsModel::test_connection(
    const std::string& provider) const {
  std::lock_guard lock(mutex_);
  if (!configured_locked(provider)) {
    return Refusal{RefusalKind::NotConfigured, ai_provider_label(provider) + " is not configured"};
  }
  ordered_json out;
  out["provider"] = provider;
  out["ready"] = true;
  out["checkedAt"] = utc_now();
  return out;
}

// Returns the endpoint unmasked, unlike the effective settings. A provider whose endpoint is not a
// string, including an unknown id, is NotFound.
Expected<std::string, Refusal> AiSettingsModel::reveal_endpoint(const std::string& provider) const {
  std::lock_guard lock(mutex_);
  const json& endpoint = value_locked(setting_key(provider, "endpoint"));
  if (!endpoint.is_string()) {
    return Refusal{RefusalKind::NotFound, ai_provider_label(provider) + " has no private target"};
  }
  return endpoint.get<std::string>();
}

// Only the run capability can be refused, and only when maxAutonomy is advisory; any other
// capability id is answered as interpretation. Run with advisory gives explain-only. Run otherwise
// gives agent-background when background is requested, else agent-interactive. Interpretation
// always gives explain-only.
ordered_json AiSettingsModel::verdict(const CapabilityCheck& check) const {
  std::lock_guard lock(mutex_);
  const std::string now = utc_now();
  const std::string provider = value_locked("provider.active").get<std::string>();
  const std::string topology =
      topology_of(provider, locus_of(provider, value_locked(setting_key(provider, "locus"))));
  const bool run = check.capability_id == kRun;
  const bool refused = run && value_locked("agent.maxAutonomy") == "advisory";
  const auto probed = probed_at_.find(provider);

  ordered_json evidence_provider;
  evidence_provider["providerId"] = provider;
  evidence_provider["model"] = text_or_null(value_locked(setting_key(provider, "model")));
  // Source and observedAt come from the active provider's last probe when there is one; otherwise
  // observedAt is the current time.
  evidence_provider["source"] = probed != probed_at_.end() ? "probe" : "provider-contract";
  for (const char* flag : {"completionHealthy", "chatCompletion", "structuredOutput",
                           "nativeToolCalling", "multiStep"}) {
    evidence_provider[flag] = true;
  }
  evidence_provider["isStale"] = false;
  evidence_provider["multiStepCanaryPasses"] = nullptr;
  evidence_provider["multiStepCanaryRequired"] = 1;
  evidence_provider["servedContextTokens"] = 8192;
  evidence_provider["timeToFirstTokenMilliseconds"] = nullptr;
  evidence_provider["sustainedTokensPerSecond"] = nullptr;
  evidence_provider["observedAt"] = probed != probed_at_.end() ? probed->second : now;
  evidence_provider["staleAfter"] = nullptr;
  evidence_provider["detail"] = "Scripted stand-in assistant; no model runs.";

  ordered_json evidence;
  evidence["configuredTopology"] = topology;
  evidence["effectiveTopology"] = topology;
  evidence["aiEnabled"] = true;
  evidence["provider"] = std::move(evidence_provider);
  evidence["resources"] = resource_evidence(now);
  evidence["capturedAt"] = now;

  ordered_json out;
  out["schemaVersion"] = "1.0";
  out["capabilityId"] = run ? kRun : kInterpretation;
  out["admitted"] = !refused;
  out["band"] = !run || refused              ? "explain-only"
                : check.background_requested ? "agent-background"
                                             : "agent-interactive";
  out["topology"] = topology;
  out["reasons"] = refusal_reasons(refused);
  out["evidence"] = std::move(evidence);
  return out;
}

// All sections come from one effective_locked call under the same lock, so revision, settings and
// policy agree.
ordered_json AiSettingsModel::support_bundle(std::string_view bridge_version) const {
  std::lock_guard lock(mutex_);
  ordered_json effective = effective_locked();
  ordered_json out;
  out["kind"] = "aldrem-vantry-support-bundle";
  out["createdAt"] = utc_now();
  out["versions"] = {{"bridge", bridge_version}, {"settingsContract", kContractVersion}};
  out["revision"] = effective["revision"];
  out["settings"] = std::move(effective["settings"]);
  out["providers"] = std::move(effective["providers"]);
  out["actions"] = std::move(effective["actions"]);
  out["policy"] = std::move(effective["policy"]);
  return out;
}

// Advances the revision without changing a value, so every revision handed out earlier becomes
// stale.
std::string AiSettingsModel::bump() {
  std::lock_guard lock(mutex_);
  advance_locked();
  return revision_locked();
}

// A value survives the switch only if its key was writable before and is writable under the new
// profile, and its current value passes the new definition. Otherwise it resets to the new first
// value and loses its written mark, so it is no longer saved. Keys not defined under the new
// profile leave values_.
std::string AiSettingsModel::set_profile(const SettingsProfile& profile) {
  std::lock_guard lock(mutex_);
  std::map<std::string, json> values;
  for (const auto& definition : setting_definitions(profile)) {
    const SettingDefinition* before = find_definition(definition.key, profile_);
    const json& current = value_locked(definition.key);
    // current is passed as both the value and the current value, so the check compares the setting
    // against itself.
    auto kept = checked_value(definition, current, current);
    if (before != nullptr && before->writable && definition.writable && kept) {
      values[definition.key] = std::move(kept.value());
    } else {
      values[definition.key] = definition.initial;
      written_.erase(definition.key);
    }
  }
  values_ = std::move(values);
  profile_ = profile;
  advance_locked();
  keep_locked();
  return revision_locked();
}

SettingsProfile AiSettingsModel::profile() const {
  std::lock_guard lock(mutex_);
  return profile_;
}

}  // namespace corvane_standins::bridge
