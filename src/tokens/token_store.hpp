#pragma once
// The signed-in user's tokens in the desktop's credential store (the Secret Service): one item,
// read and written whole on every call, never cached.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "errors/result.hpp"

namespace corvane_desktop::tokens {

struct OAuthTokens {
  std::string access_token;
  std::string refresh_token;
  std::int64_t expires_at = 0;
  std::optional<std::string> user_email = std::nullopt;
  std::optional<std::string> provider = std::nullopt;
  std::optional<std::string> supabase_url = std::nullopt;
  std::optional<std::string> supabase_publishable_key = std::nullopt;

  bool operator==(const OAuthTokens&) const = default;
};

struct TokenStoreError {
  enum class Kind { NotFound, Store, Parse };
  Kind kind = Kind::NotFound;
  std::string text;  // the filled-in text of Store and Parse

  // "No credentials found", "Store failed: {}" or "Parse failed: {}".
  std::string message() const;
};

template <class T>
using TokenResult = Expected<T, TokenStoreError>;

// The item: service = the application identifier, user "oauth_tokens".
inline constexpr std::string_view kTokenUser = "oauth_tokens";

// The stored form: compact JSON, all seven keys in order, null for an absent field. Bytes that
// are not UTF-8 are written as U+FFFD here; `save_tokens` refuses such a record instead.
std::string serialize_tokens(const OAuthTokens& tokens);
// Strict reading of the stored form; every failure is Parse with the reader's message.
TokenResult<OAuthTokens> parse_tokens(std::string_view text);
// The item's limit on its secret, checked before it is written: at most 1,280 UTF-16 code units
// (the text is UTF-8). Over it: Store with the limit's message.
TokenResult<void> check_secret_limit(std::string_view text);

// What tests replace; a default record is the system's behaviour.
struct TokenStoreSeams {
  // Each operation waits at most this long for the Secret Service, an unlock prompt included,
  // and then answers as if the service could not be reached.
  std::chrono::milliseconds deadline = std::chrono::seconds(60);
};
void set_token_store_seams_for_tests(TokenStoreSeams seams);

// Told, from any thread, whether a call waits for the Secret Service's unlock prompt: true
// each time one starts to wait, false once none waits any more (it was answered, dismissed or
// given up). Replaces the listener before.
void set_unlock_prompt_listener(std::function<void(bool waiting)> listener);

// Each call opens a session of its own with the Secret Service and closes it when it ends. A call
// ends when the service that took it leaves the bus.
TokenResult<OAuthTokens> load_tokens();
TokenResult<void> save_tokens(const OAuthTokens& tokens);
TokenResult<void> delete_tokens();

}  // namespace corvane_desktop::tokens
