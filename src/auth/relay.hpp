#pragma once
// The sign-in relay: opening the account service's relay page and redeeming its token.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/app_handle.hpp"
#include "app/result.hpp"
#include "auth/session_state.hpp"
#include "commands/rate_limit.hpp"

namespace corvane_desktop::relay {

Status start_relay(commands::RateLimitState& rate, std::optional<std::string> redirect_after);
// The session snapshot object of the new session.
Result<nlohmann::ordered_json> complete_relay(const AppHandlePtr& app,
                                              commands::RateLimitState& rate,
                                              session::SessionState& sess, std::string token);

}  // namespace corvane_desktop::relay
