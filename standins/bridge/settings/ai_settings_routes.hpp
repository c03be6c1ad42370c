#pragma once
// The assistant's settings: GET "/api/ai/settings/effective", the topology verdicts, the
// provider configuration and its credential, endpoint reveal, connection and capability tests,
// the approval ceiling, the capability override, the operations and hosted-inference limits
// and the redacted support bundle. Every write names the revision it was based on; a stale one
// is refused with 409 SETTINGS_REVISION_CONFLICT. The test control POST
// "/control/ai/settings/bump" moves the revision on behind the client's back; POST
// "/control/ai/settings/profile" with {"profile": "device" | "managed" | "invalid-policy",
// "hosted": "absent" | "disabled" | "enabled"} (each key optional) switches the settings'
// authority and policy, and moves the revision on.
#include "routes/routes.hpp"
#include "settings/ai_settings_model.hpp"

namespace corvane_standins::bridge {

// `model` must outlive the routes.
void add_ai_settings_routes(Routes& routes, AiSettingsModel& model);

}  // namespace corvane_standins::bridge
