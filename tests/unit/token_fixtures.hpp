#pragma once
// Token records for the tests of the stored form and of the credential store.
#include <string>
#include <utility>

#include "tokens/token_store.hpp"

namespace corvane_desktop::test_support {

// Every field set.
inline tokens::OAuthTokens full_token_record(std::string refresh_token = "r-1") {
  return tokens::OAuthTokens{
      .access_token = "eyJ.a.b",
      .refresh_token = std::move(refresh_token),
      .expires_at = 1767225600,
      .user_email = "ana@example.com",
      .provider = "relay",
      .supabase_url = "https://auth.example.test",
      .supabase_publishable_key = "pk-test",
  };
}

// Only the required fields.
inline tokens::OAuthTokens bare_token_record() {
  return tokens::OAuthTokens{.access_token = "a", .refresh_token = "r", .expires_at = -5};
}

}  // namespace corvane_desktop::test_support
