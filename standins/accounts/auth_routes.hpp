#pragma once
// Authentication role: the refresh-token grant of the token endpoint. It shares no state with
// the account role and takes any non-empty refresh token.
#include <cstdint>
#include <string>

#include "service.hpp"

namespace corvane_standins::accounts {

struct AuthConfig {
  std::string publishable_key;
  std::int64_t token_lifetime = 3600;
};

// `config` must outlive the routes.
Routes auth_routes(const AuthConfig& config);

}  // namespace corvane_standins::accounts
