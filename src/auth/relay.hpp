#pragma once
// The browser sign-in: opening the account service's relay page and picking the relay token out
// of the callback URL.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_handle.hpp"
#include "app/rate_limit.hpp"
#include "errors/result.hpp"

namespace corvane_desktop::auth {

// `ALDREM_ACCOUNT_URL` when set and valid UTF-8 (also when empty), else the built-in base.
std::string account_base_url();

// The relay start page with `scheme`, `redirect` and `next` appended, or
// "Invalid account URL: {}".
Result<std::string> relay_start_url(std::string_view base_url, std::string_view next_path);
Status start_relay(RateLimitState& rate, std::optional<std::string> redirect_after);

// The relay token of the first callback URL among `urls`, when it carries a non-empty one.
std::optional<std::string> callback_token(const std::vector<std::string>& urls);
// The listener for opened URLs: starts `complete_sign_in` for a callback's token.
void handle_auth_callback(AppHandlePtr app, std::vector<std::string> urls);

}  // namespace corvane_desktop::auth
