/*
 * Turns HTTP calls on the assistant's settings into calls on one AiSettingsModel. Each handler
 * first checks the path segment, query or JSON body and answers a validation error before the
 * model is touched. Otherwise it builds a list of SettingChange values or a CapabilityCheck and
 * passes it to the model. A Refusal from the model goes back through answer and refusal_reply as
 * an HTTP error, and a success becomes an ordered JSON reply. add_ai_settings_routes binds every
 * handler to the same model by reference, so every route sees the one revision that model keeps.
 */
#include "settings/ai_settings_routes.hpp"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/text_quote.hpp"
#include "routes/request_body.hpp"

namespace corvane_standins::bridge {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A body field and the setting it writes.
struct FieldSetting {
  const char* field;
  std::string key;
};

// Conflict, NotConfigured and NotFound each get their own status and code; Invalid leaves the
// switch and shares the generic validation_error answer below it.
Reply refusal_reply(const Refusal& refusal) {
  switch (refusal.kind) {
    case RefusalKind::Conflict:
      return error_reply(409, "SETTINGS_REVISION_CONFLICT", refusal.message);
    case RefusalKind::NotConfigured:
      return error_reply(400, "PROVIDER_NOT_CONFIGURED", refusal.message);
    case RefusalKind::NotFound:
      return error_reply(404, "NOT_FOUND", refusal.message);
    case RefusalKind::Invalid:
      break;
  }
  return validation_error(refusal.message);
}

// The result is taken by value so the successful JSON can be moved into the reply rather than
// copied.
Reply answer(Expected<ordered_json, Refusal> result) {
  if (!result) return refusal_reply(result.error());
  return ordered_reply(std::move(result.value()));
}

// The body's expectedRevision: nullopt when absent or null.
Expected<std::optional<std::string>, Reply> body_revision(const json& body, bool required) {
  // An explicit null counts as absent, so {"expectedRevision": null} on a route that needs a
  // revision is refused just like a body without the field.
  const auto found = body.find("expectedRevision");
  if (found == body.end() || found->is_null()) {
    if (!required) return std::optional<std::string>();
    return validation_error("expectedRevision is required: the revision the change is based on");
  }
  // A number such as 7 is refused here rather than turned into the text "7".
  if (!found->is_string()) return validation_error("expectedRevision must be text");
  return std::optional<std::string>(found->get<std::string>());
}

// The fields as changes of their settings: a field that is absent or null is left out, or,
// when every field is `required`, sent as null (which its setting refuses).
std::vector<SettingChange> changes_from(const json& body, const std::vector<FieldSetting>& fields,
                                        bool required) {
  // Example: fields maxSteps and retentionDays with body {"maxSteps": 5}. With required false this
  // gives one change, for agent.run.maxSteps. With required true a second change for
  // history.retentionDays holding null follows, and the model then refuses the whole write.
  std::vector<SettingChange> changes;
  for (const auto& [field, key] : fields) {
    const auto found = body.find(field);
    const bool given = found != body.end() && !found->is_null();
    if (given || required) changes.push_back(SettingChange{key, given ? *found : json()});
  }
  return changes;
}

// The provider id of the path, decoded.
Expected<std::string, Reply> path_provider(const Call& call) {
  // groups[1] is the segment caught by ([^/]+) in the provider routes; it is decoded here before
  // the id is looked up.
  const std::string segment = call.groups[1].str();
  const auto id = percent_decode(segment);
  // A segment that fails to decode, or decodes to an unknown id, answers 404 rather than a
  // validation error. The message quotes the decoded id when there is one and the raw segment
  // otherwise.
  if (id && is_ai_provider(*id)) return *id;
  return error_reply(404, "NOT_FOUND", "No AI provider " + quote_text(id.value_or(segment)));
}

// The body's `provider`, one of the provider ids.
Expected<std::string, Reply> body_provider(const json& body) {
  // A missing field, a non-string and an unknown id all get the same message listing the provider
  // labels.
  const auto found = body.find("provider");
  if (found != body.end() && found->is_string() &&
      is_ai_provider(found->get_ref<const std::string&>())) {
    return found->get<std::string>();
  }
  return validation_error("Provider must be one of " + ai_provider_labels());
}

// A write of every one of `fields`, based on the revision the body names.
Reply field_write(const Call& call, AiSettingsModel& model,
                  const std::vector<FieldSetting>& fields) {
  // Checks run in a fixed order: a body that is not an object is refused first, then a missing or
  // non-text revision, and only then does the model judge the values.
  const auto body = object_body(call.request);
  if (!body) return body.error();
  const auto revision = body_revision(body.value(), /*required=*/true);
  if (!revision) return revision.error();
  // Every field is sent, null when absent, so these routes replace their whole group of settings
  // at once rather than patching part of it.
  return answer(
      model.write(revision.value(), changes_from(body.value(), fields, /*required=*/true)));
}

Reply configure_provider(const Call& call, AiSettingsModel& model) {
  const auto body = object_body(call.request);
  if (!body) return body.error();
  // Unlike the other writes, the revision is optional here; when it is absent the model does not
  // check it.
  const auto revision = body_revision(body.value(), /*required=*/false);
  if (!revision) return revision.error();
  const auto provider = body_provider(body.value());
  if (!provider) return provider.error();
  // Example: provider "x" gives the keys "provider.x.credential", "provider.x.model",
  // "provider.x.endpoint" and "provider.x.deployment".
  const std::string prefix = "provider." + provider.value() + ".";
  std::vector<FieldSetting> fields{{"apiKey", prefix + "credential"},
                                   {"model", prefix + "model"},
                                   {"endpoint", prefix + "endpoint"},
                                   {"deployment", prefix + "deployment"}};
  // Only the endpoint providers declare where they run; the others are cloud services.
  if (find_definition(prefix + "locus") != nullptr) fields.push_back({"locus", prefix + "locus"});
  // Absent fields are left out, so only what the body names changes. The switch of provider.active
  // travels in the same all-or-none write, so a refused field also leaves the active provider as
  // it was.
  std::vector<SettingChange> changes = changes_from(body.value(), fields, /*required=*/false);
  changes.push_back(SettingChange{"provider.active", provider.value()});
  return answer(model.write(revision.value(), changes));
}

Reply remove_credential(const Call& call, AiSettingsModel& model) {
  const auto provider = path_provider(call);
  if (!provider) return provider.error();
  // This route reads its revision from the query string, not from a body. The parameter must be
  // present, and even an empty value is passed on for the model to judge.
  if (!call.request.has_param("expectedRevision")) {
    return validation_error("expectedRevision is required: the revision the change is based on");
  }
  const std::string revision = call.request.get_param_value("expectedRevision");
  // A null value is what clears a credential, so removal uses the same revision check and
  // all-or-none write as every other change.
  return answer(model.write(revision, {{"provider." + provider.value() + ".credential", nullptr}}));
}

// No revision is involved, because test_connection is const on the model and records nothing.
Reply test_connection(const Call& call, AiSettingsModel& model) {
  const auto provider = path_provider(call);
  if (!provider) return provider.error();
  return answer(model.test_connection(provider.value()));
}

Reply probe(const Call& call, AiSettingsModel& model) {
  const auto body = object_body(call.request);
  if (!body) return body.error();
  // The provider is checked before the revision, so a body where both are wrong gets the provider
  // message.
  const auto provider = body_provider(body.value());
  if (!provider) return provider.error();
  const auto revision = body_revision(body.value(), /*required=*/true);
  if (!revision) return revision.error();
  return answer(model.probe(revision.value(), provider.value()));
}

Reply reveal_target(const Call& call, AiSettingsModel& model) {
  // An unknown provider answers 404 before any body check. An empty body then counts as an empty
  // object, so it reaches the acknowledgement check and gets that validation error.
  const auto provider = path_provider(call);
  if (!provider) return provider.error();
  const auto body = object_body(call.request, /*empty_is_object=*/true);
  if (!body) return body.error();
  const auto acknowledged = body.value().find("acknowledgePrivateTarget");
  // Only the JSON literal true passes; the string "true" or a missing field is refused.
  if (acknowledged == body.value().end() || *acknowledged != true) {
    return validation_error("acknowledgePrivateTarget must be true to reveal a private target");
  }
  const auto endpoint = model.reveal_endpoint(provider.value());
  // A refusal from the model keeps its own status through refusal_reply, and on success the
  // endpoint is answered unmasked.
  if (!endpoint) return refusal_reply(endpoint.error());
  return ordered_reply(ordered_json{{"endpoint", endpoint.value()}});
}

// The capability check request, or the VALIDATION_ERROR answer.
Expected<CapabilityCheck, Reply> read_check(const json& body) {
  // has is false when the key is missing, so every one of the seven fields must be present and
  // pass its own test.
  const auto has = [&body](const char* key, auto&& test) {
    const auto found = body.find(key);
    return found != body.end() && test(*found);
  };
  const auto text = [](const json& value) {
    return value.is_string() && !value.get_ref<const std::string&>().empty();
  };
  // count accepts what whole_number takes between 0 and 1u << 30, that is 1073741824.
  const auto count = [](const json& value) { return whole_number(value, 0, 1u << 30).has_value(); };
  const auto flag = [](const json& value) { return value.is_boolean(); };
  // The value is compared as JSON, so a capabilityId that is not a string never matches.
  const auto capability = [](const json& value) {
    return value == "shared.vantry-interpretation" || value == "shared.vantry-run";
  };
  // All seven fields are checked, but only capabilityId and backgroundRequested reach the model;
  // the others are validated and then dropped.
  if (!has("product", text) || !has("dataClass", text) || !has("requiredContextTokens", count) ||
      !has("reservedContextTokens", count) || !has("approvalGranted", flag) ||
      !has("backgroundRequested", flag) || !has("capabilityId", capability)) {
    return validation_error(
        "The body must be a capability check request: product, dataClass, "
        "requiredContextTokens, reservedContextTokens, approvalGranted, backgroundRequested and "
        "capabilityId (\"shared.vantry-interpretation\" or \"shared.vantry-run\")");
  }
  // Both keys passed the checks above, so these lookups read values known to be a string and a
  // boolean.
  return CapabilityCheck{body["capabilityId"].get<std::string>(),
                         body["backgroundRequested"].get<bool>()};
}

// verdict always answers, so once the body is valid the reply is a success.
Reply topology_verdict(const Call& call, const AiSettingsModel& model) {
  const auto body = object_body(call.request);
  if (!body) return body.error();
  const auto check = read_check(body.value());
  if (!check) return check.error();
  return ordered_reply(model.verdict(check.value()));
}

// The wire names of a profile's two parts, in the order the refusal lists them.
template <class Part>
struct PartName {
  Part part;
  const char* name;
};
constexpr PartName<PolicyProfile> kPolicyNames[]{{PolicyProfile::Device, "device"},
                                                 {PolicyProfile::Managed, "managed"},
                                                 {PolicyProfile::InvalidPolicy, "invalid-policy"}};
constexpr PartName<HostedState> kHostedNames[]{{HostedState::Absent, "absent"},
                                               {HostedState::Disabled, "disabled"},
                                               {HostedState::Enabled, "enabled"}};

// A linear scan of the table; a part the table does not list gives "".
template <class Part, std::size_t N>
const char* name_of(const PartName<Part> (&names)[N], Part part) {
  for (const auto& entry : names) {
    if (entry.part == part) return entry.name;
  }
  return "";
}

// The body's `field` when given, else `part` unchanged.
template <class Part, std::size_t N>
Expected<Part, Reply> read_part(const json& body, const char* field,
                                const PartName<Part> (&names)[N], Part part) {
  // When the field is absent, the current part is kept. When present, the value is compared with
  // each name in table order, and the choices text built along the way is used only if nothing
  // matches. Example: `profile must be one of "device", "managed", "invalid-policy"`.
  const auto found = body.find(field);
  if (found == body.end()) return part;
  std::string choices;
  for (const auto& entry : names) {
    // Non-string values such as 1 never equal a name, so they fall through to the error.
    if (*found == entry.name) return entry.part;
    choices += (choices.empty() ? "\"" : ", \"") + std::string(entry.name) + "\"";
  }
  return validation_error(std::string(field) + " must be one of " + choices);
}

Reply set_profile(const Call& call, AiSettingsModel& model) {
  const auto body = object_body(call.request, /*empty_is_object=*/true);
  if (!body) return body.error();
  // Starting from the current profile means a key left out keeps its value: {"hosted": "enabled"}
  // alone changes only the hosted part.
  SettingsProfile profile = model.profile();
  const auto policy = read_part(body.value(), "profile", kPolicyNames, profile.policy);
  if (!policy) return policy.error();
  const auto hosted = read_part(body.value(), "hosted", kHostedNames, profile.hosted);
  // Both parts are read before the model is touched. An invalid hosted value therefore leaves the
  // profile and the revision unchanged even when profile was valid.
  if (!hosted) return hosted.error();
  profile = {policy.value(), hosted.value()};
  // The reply names the parts as they were set, together with the revision that set_profile moved
  // to.
  const std::string revision = model.set_profile(profile);
  return ordered_reply(ordered_json{{"profile", name_of(kPolicyNames, profile.policy)},
                                    {"hosted", name_of(kHostedNames, profile.hosted)},
                                    {"revision", revision}});
}

}  // namespace

// Patterns are regexes on the whole path. The three provider routes capture one path segment with
// ([^/]+), which path_provider reads as groups[1].
void add_ai_settings_routes(Routes& routes, AiSettingsModel& model) {
  routes.add("GET", "/api/ai/settings/effective",
             [&model](const Call&) { return ordered_reply(model.effective()); });
  routes.add("POST", "/api/ai/topology/verdict",
             [&model](const Call& call) { return topology_verdict(call, model); });
  routes.add("PUT", "/api/ai/config",
             [&model](const Call& call) { return configure_provider(call, model); });
  routes.add("DELETE", "/api/ai/config/providers/([^/]+)/credential",
             [&model](const Call& call) { return remove_credential(call, model); });
  routes.add("POST", "/api/ai/config/providers/([^/]+)/test-connection",
             [&model](const Call& call) { return test_connection(call, model); });
  routes.add("POST", "/api/ai/config/probe",
             [&model](const Call& call) { return probe(call, model); });
  routes.add("POST", "/api/ai/config/providers/([^/]+)/target/reveal",
             [&model](const Call& call) { return reveal_target(call, model); });
  // Each field_write route pairs body fields with settings. The revision is required, and every
  // listed field is written in one change.
  routes.add("PUT", "/api/ai/config/autonomy", [&model](const Call& call) {
    return field_write(call, model, {{"maxAutonomy", "agent.maxAutonomy"}});
  });
  routes.add("PUT", "/api/ai/config/agent-override", [&model](const Call& call) {
    return field_write(call, model, {{"enabled", "agent.capabilityOverride"}});
  });
  routes.add("PUT", "/api/ai/config/operations", [&model](const Call& call) {
    return field_write(call, model,
                       {{"maxSteps", "agent.run.maxSteps"},
                        {"maxWallClockSeconds", "agent.run.maxWallClockSeconds"},
                        {"maxConcurrentBackground", "agent.run.maxConcurrentBackground"},
                        {"retentionDays", "history.retentionDays"},
                        {"maxThreads", "history.maxThreads"}});
  });
  routes.add("PUT", "/api/ai/settings/hosted-inference", [&model](const Call& call) {
    return field_write(call, model,
                       {{"model", "hostedInference.model"},
                        {"workspaceId", "hostedInference.workspaceId"},
                        {"workspaceAdminAuthorized", "hostedInference.workspaceAdminAuthorized"}});
  });
  // No body is read; the bundle comes from the model's current state and the version passed here.
  routes.add("POST", "/api/ai/settings/support-bundle", [&model](const Call&) {
    return ordered_reply(model.support_bundle(BRIDGE_STANDIN_VERSION));
  });
  // After a bump, a client's next write based on the old revision gets 409
  // SETTINGS_REVISION_CONFLICT.
  routes.add("POST", "/control/ai/settings/bump", [&model](const Call&) {
    return ordered_reply(ordered_json{{"revision", model.bump()}});
  });
  routes.add("POST", "/control/ai/settings/profile",
             [&model](const Call& call) { return set_profile(call, model); });
}

}  // namespace corvane_standins::bridge
