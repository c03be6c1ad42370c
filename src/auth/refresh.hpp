#pragma once
// Keeping the sign-in alive: the refresh-token grant of the authentication service, the
// start-up restore and the once-a-minute check.
#include <chrono>
#include <optional>
#include <string>

#include "app/app_handle.hpp"
#include "errors/result.hpp"
#include "tokens/token_store.hpp"

namespace corvane_desktop::auth {

inline constexpr std::chrono::seconds kCheckPeriod{60};
inline constexpr std::int64_t kRefreshThresholdSeconds = 300;
inline constexpr std::int64_t kDefaultLifetimeSeconds = 3600;
// A stalled authentication service must not hold up the restore or the checks.
inline constexpr std::chrono::seconds kRefreshTimeLimit{30};

std::string default_provider(const std::optional<std::string>& provider);

// The refreshed record, already saved; or a failure text that callers drop.
Result<tokens::OAuthTokens> refresh_tokens(const tokens::OAuthTokens& stored);

void restore_session(const AppHandlePtr& app);
// One check of the loop: refresh when 300 seconds or less are left.
void refresh_check(const AppHandlePtr& app);
// Waits the check period before every check, forever.
void refresh_loop(const AppHandlePtr& app);

}  // namespace corvane_desktop::auth
