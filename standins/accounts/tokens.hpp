#pragma once
// Random tokens, stable user ids and JWT-shaped access tokens handed out by the stand-ins.
// Nothing here is a secret worth protecting: the signatures are random bytes.
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane_standins::accounts {

inline constexpr const char* kDefaultEmail = "dev@example.test";

struct User {
  std::string id;  // UUID-shaped, derived from the lower-cased e-mail
  std::string email;
};

User user_for(std::string_view email);

// 32 bytes from the system's random source, base64url without padding.
std::string random_token();

// RFC 4648 section 5, without padding.
std::string base64url(std::string_view bytes);

// A compact JWT: header {"alg":"HS256","typ":"JWT"}, payload with sub, email, iat and exp,
// and random signature bytes.
std::string access_token(const User& user, std::int64_t issued_at, std::int64_t expires_at);

// A fresh random refresh token that also names its user, so that the authentication role,
// which shares no state with the account role, keeps the same user across refreshes.
std::string refresh_token(const User& user);

// The user named by a refresh token from `refresh_token`; the default user for any other.
User user_of_refresh_token(std::string_view token);

}  // namespace corvane_standins::accounts
