/*
 * Answers the refresh-token grant. The apikey header must equal the configured publishable key,
 * grant_type must be refresh_token, and the JSON body must carry a non-empty refresh_token string.
 * The user is read back from that token, so any non-empty token succeeds, and fresh access and
 * refresh tokens are issued for that user.
 */
#include "auth_routes.hpp"

#include <string_view>

#include "common/utc_clock.hpp"
#include "tokens.hpp"

namespace corvane_standins::accounts {
namespace {

void send_grant_error(Response& response, std::string_view error, std::string_view description) {
  send_json(response, 400, {{"error", error}, {"error_description", description}});
}

// The checks run in a fixed order, so a request with a wrong key gets 401 even when its grant type
// or body is also wrong.
void token_grant(const AuthConfig& config, const Request& request, Response& response) {
  if (!request.has_header("apikey") ||
      request.get_header_value("apikey") != config.publishable_key) {
    return send_json(response, 401, {{"message", "Invalid API key"}});
  }
  if (request.get_param_value("grant_type") != "refresh_token") {
    return send_grant_error(response, "unsupported_grant_type",
                            "Only the refresh_token grant is supported");
  }
  // Parsing without exceptions yields a discarded value on malformed input, which fails is_object
  // and leads to the invalid_grant answer.
  const auto body = nlohmann::json::parse(request.body, nullptr, /*allow_exceptions=*/false);
  const auto token = body.is_object() ? body.find("refresh_token") : body.end();
  if (!body.is_object() || token == body.end() || !token->is_string() ||
      token->get_ref<const std::string&>().empty()) {
    return send_grant_error(response, "invalid_grant", "Refresh token is missing or empty");
  }
  const User user = user_of_refresh_token(token->get<std::string>());
  const std::int64_t now = now_seconds();
  // With the default lifetime of 3600 and now = 1000, expires_at is 4600; a negative lifetime puts
  // it in the past.
  const std::int64_t expires_at = now + config.token_lifetime;
  send_json(response, 200,
            {{"access_token", access_token(user, now, expires_at)},
             {"token_type", "bearer"},
             {"expires_in", config.token_lifetime},
             {"expires_at", expires_at},
             {"refresh_token", refresh_token(user)},
             {"user", {{"id", user.id}, {"email", user.email}}}});
}

}  // namespace

Routes auth_routes(const AuthConfig& config) {
  Routes routes;
  routes.add("POST", "/auth/v1/token", [&config](const Request& request, Response& response) {
    token_grant(config, request, response);
  });
  return routes;
}

}  // namespace corvane_standins::accounts
