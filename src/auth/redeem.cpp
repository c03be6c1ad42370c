/*
 * Redeems a relay token with the account service over an HTTP POST, reads the JSON envelope
 * strictly, stores the resulting tokens and publishes the sign-in. Reading descends from the
 * envelope into its value or error record, then into the user record; the first failing field ends
 * it with that field's error. complete_sign_in reports any failure as an AuthError status and
 * focuses the main window on success. complete_relay is rate-limited and returns the session
 * snapshot JSON or the error text to its caller.
 */
#include "auth/redeem.hpp"

#include "auth/auth_state.hpp"
#include "auth/publish.hpp"
#include "auth/relay.hpp"
#include "config/app_config.hpp"
#include "json/strict_json.hpp"
#include "net/http_post.hpp"
#include "session/session.hpp"
#include "tokens/token_store.hpp"

namespace corvane_desktop::auth {
namespace {

namespace sj = strict_json;
using nlohmann::json;

constexpr std::string_view kProvider = "relay";

// "id" and "email" are required. "email_verified" defaults to false and "created_at" to empty when
// absent, but a present value those readers refuse still fails.
Result<session::SessionUser> read_user(const sj::Record& user) {
  auto id = user.required_string("id");
  if (!id) return Error{id.error()};
  auto email = user.required_string("email");
  if (!email) return Error{email.error()};
  auto verified = user.bool_or("email_verified", false);
  if (!verified) return Error{verified.error()};
  auto created = user.string_or("created_at", "");
  if (!created) return Error{created.error()};
  return session::SessionUser{*id, *email, *verified, *created};
}

// Each key's string into its field, in order; the first failure ends the reading.
Status read_strings(const sj::Record& record,
                    std::initializer_list<std::pair<std::string_view, std::string*>> fields) {
  for (const auto& [key, field] : fields) {
    auto text = record.required_string(key);
    if (!text) return Error{text.error()};
    *field = std::move(*text);
  }
  return {};
}

// Fields are read as tokens, expiry, user, then service URL and key, so the first missing or
// malformed one in that order names the error.
Result<RelayRedeemValue> read_value(const sj::Record& record) {
  RelayRedeemValue value;
  if (auto tokens = read_strings(
          record, {{"access_token", &value.access_token}, {"refresh_token", &value.refresh_token}});
      !tokens) {
    return Error{tokens.error()};
  }
  auto expires_at = record.required_int64("expires_at");
  if (!expires_at) return Error{expires_at.error()};
  value.expires_at = *expires_at;
  auto user = record.required_record("user");
  if (!user) return Error{user.error()};
  auto relay_user = read_user(*user);
  if (!relay_user) return Error{relay_user.error()};
  value.user = std::move(*relay_user);
  if (auto service =
          read_strings(record, {{"supabase_url", &value.supabase_url},
                                {"supabase_publishable_key", &value.supabase_publishable_key}});
      !service) {
    return Error{service.error()};
  }
  return value;
}

// The error's message; its code must be readable too.
Result<std::string> read_error(const sj::Record& error) {
  // The code is only checked; its text is dropped and only the message is returned.
  if (auto code = error.required_string("code"); !code) return Error{code.error()};
  return error.required_string("message");
}

// Absent or null: nothing; otherwise the record as `read` reads it.
template <class T>
Result<std::optional<T>> read_nullable(const sj::Record& parent, std::string_view key,
                                       Result<T> (*read)(const sj::Record&)) {
  // Three outcomes: an unreadable entry gives an error, an absent or null one gives an empty
  // optional, and otherwise the record read by `read`.
  auto record = parent.nullable_record(key);
  if (!record) return Error{record.error()};
  if (!*record) return std::optional<T>();
  auto value = read(**record);
  if (!value) return Error{value.error()};
  return std::optional<T>(std::move(*value));
}

// `ok` decides which of `value` and `error_message` is used; each may be present or absent
// independently of it.
struct Envelope {
  bool ok = false;
  std::optional<RelayRedeemValue> value;
  std::optional<std::string> error_message;
};

// Every record must be readable, also the parts that the outcome does not use.
Result<Envelope> read_envelope(std::string_view body) {
  auto document = sj::parse(body);
  if (!document) return Error{document.error()};
  auto root = sj::Record::top(*document);
  if (!root) return Error{root.error()};
  auto ok = root->required_bool("ok");
  if (!ok) return Error{ok.error()};
  auto value = read_nullable(*root, "value", read_value);
  if (!value) return Error{value.error()};
  auto error_message = read_nullable(*root, "error", read_error);
  if (!error_message) return Error{error_message.error()};
  return Envelope{*ok, std::move(*value), std::move(*error_message)};
}

// The provider is always "relay", and the email comes from the user record.
tokens::OAuthTokens tokens_from(const RelayRedeemValue& value) {
  return tokens::OAuthTokens{
      .access_token = value.access_token,
      .refresh_token = value.refresh_token,
      .expires_at = value.expires_at,
      .user_email = value.user.email,
      .provider = std::string(kProvider),
      .supabase_url = value.supabase_url,
      .supabase_publishable_key = value.supabase_publishable_key,
  };
}

// Store, session, status, then the two events; nothing is written when the store fails.
Result<session::SessionSnapshot> complete_with(const AppHandlePtr& app, session::SessionState& sess,
                                               const RelayRedeemValue& value) {
  const auto stored = tokens_from(value);
  if (auto saved = tokens::save_tokens(stored); !saved) {
    return Error{"keychain store failed: " + saved.error().message()};
  }
  publish_sign_in(app, sess, stored, SessionEvent::Send);
  return session::session_from_tokens(stored);
}

}  // namespace

// Any parse failure collapses to one fixed message. When ok is false, the envelope's message wins;
// otherwise the HTTP status is reported, e.g. 401 with null error gives "redeem returned status "
// plus its text. An ok envelope is accepted whatever the status, but must carry a value.
Result<RelayRedeemValue> read_redeem_answer(long status, std::string_view body) {
  auto envelope = read_envelope(body);
  if (!envelope) return Error{"redeem parse failed: error decoding response body"};
  if (!envelope->ok) {
    if (envelope->error_message) return Error{*envelope->error_message};
    return Error{"redeem returned status " + net::status_text(status)};
  }
  if (!envelope->value) return Error{"redeem response missing value"};
  return std::move(*envelope->value);
}

Result<RelayRedeemValue> redeem_relay_token(const std::string& token) {
  // The body is compact JSON {"token": ...} with invalid UTF-8 replaced rather than thrown on. No
  // time limit is set, and a body read error is reported before the status is looked at.
  net::PostRequest request{
      .url = account_base_url() + "/api/auth/relay/redeem",
      .headers = {{"content-type", "application/json"}},
      .body = json{{"token", token}}.dump(-1, ' ', false, json::error_handler_t::replace),
      .time_limit = std::nullopt,
  };
  auto answer = net::post(request);
  if (!answer) return Error{"redeem request failed: " + answer.error()};
  if (answer->body_error) return Error{"redeem parse failed: " + *answer->body_error};
  return read_redeem_answer(answer->status, answer->body);
}

// The session is changed only if storing succeeds; on any failure just an AuthError status is
// published and the window is not shown.
void complete_sign_in(const AppHandlePtr& app, const std::string& token) {
  auto& sess = app->states().get<session::SessionState>();
  auto value = redeem_relay_token(token);
  // The redeem error is wrapped as a failed snapshot result, so both failure paths share the
  // single publish below.
  auto completed = value ? complete_with(app, sess, *value)
                         : Result<session::SessionSnapshot>(Error{value.error()});
  if (!completed) {
    publish_auth_status(app, AuthError{"Authentication failed: " + completed.error()});
    return;
  }
  app->show_and_focus(config::kMainWindowLabel);
}

// The rate check comes first, so a refused call never reaches the network; it admits at most 10
// calls per second under this command name. Errors go back to the caller and no AuthError status
// is published.
Result<nlohmann::ordered_json> complete_relay(const AppHandlePtr& app, RateLimitState& rate,
                                              session::SessionState& sess, std::string token) {
  if (auto allowed = check_rate_limit(rate, "complete_relay"); !allowed) {
    return Error{allowed.error()};
  }
  auto value = redeem_relay_token(token);
  if (!value) return Error{value.error()};
  auto completed = complete_with(app, sess, *value);
  if (!completed) return Error{completed.error()};
  return session::serialize_session_snapshot(*completed);
}

}  // namespace corvane_desktop::auth
