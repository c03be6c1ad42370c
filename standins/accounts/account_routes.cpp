/*
 * Serves a browser sign-in relay over three HTTP routes. GET /auth/relay/start checks the
 * requested callback and then either shows an e-mail form or, with auto_approve, approves at once.
 * POST /auth/relay/approve checks the same fields again and answers with a 303 to the callback,
 * carrying a fresh token. POST /api/auth/relay/redeem trades that token, once, for a JSON session.
 * RelayTokens keeps the issued tokens and each e-mail's first issue time under one mutex, and all
 * routes share it.
 */
#include "account_routes.hpp"

#include <cctype>
#include <string_view>

#include "common/text_escape.hpp"
#include "common/utc_clock.hpp"
#include "tokens.hpp"

namespace corvane_standins::accounts {
namespace {

constexpr std::string_view kCallbackTail = "://auth/callback";

// Both kinds of quote are escaped, so the result is also safe to place inside double-quoted
// attribute values, as relay_start does.
constexpr Replacement kHtmlEscapes[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"}};

std::string html_escape(std::string_view text) { return replace_chars(text, kHtmlEscapes); }

// application/x-www-form-urlencoded, as the host writes it.
std::string form_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    // Keeps letters and digits as std::isalnum reports them, plus *, -, . and _. A space becomes
    // '+', and every other byte becomes upper-case %XX, so "a b/c" gives "a+b%2Fc".
    if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
  return out;
}

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// Why the callback may not be used, or nothing when it may. Only "<scheme>://auth/callback"
// of one of the program's schemes is accepted, so the page never redirects anywhere else.
std::optional<std::string> callback_problem(const std::string& scheme,
                                            const std::string& redirect) {
  if (scheme.empty() || redirect.empty()) return "The scheme and redirect parameters are required.";
  // The scheme must be the fixed name, or begin with it and a hyphen, and every character must be
  // a scheme character, so no ':' or '/' can get in.
  bool valid = scheme == "aldrem" || scheme.starts_with("aldrem-");
  for (const char c : scheme) valid = valid && is_scheme_char(c);
  if (!valid) {
    return "The scheme \"" + scheme + "\" is not allowed: it must be aldrem or begin with aldrem-.";
  }
  // The comparison is exact, so no query, extra path or other host is accepted: for a scheme S,
  // only S followed by "://auth/callback" passes.
  if (redirect != scheme + std::string(kCallbackTail)) {
    return "The redirect must be exactly " + scheme + std::string(kCallbackTail) + ".";
  }
  return std::nullopt;
}

void send_page(Response& response, int status, std::string_view title,
               const std::string& body_html) {
  response.status = status;
  response.set_header("Cache-Control", "no-store");
  response.set_header("Content-Type", "text/html; charset=utf-8");
  // Only the title is escaped here. body_html goes in as it stands, so callers must escape every
  // value they put into it.
  response.body =
      "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      html_escape(title) +
      "</title>\n<style>body{font-family:system-ui,sans-serif;max-width:26rem;"
      "margin:4rem auto;padding:0 1rem}input,button{font:inherit;padding:.4rem}"
      "input[type=email]{width:100%;box-sizing:border-box;margin:.3rem 0 1rem}</style>\n"
      "</head>\n<body>\n" +
      body_html + "</body>\n</html>\n";
}

void refuse(Response& response, const std::string& reason) {
  send_page(response, 400, "Sign-in request refused",
            "<h1>Sign-in request refused</h1>\n<p>" + html_escape(reason) + "</p>\n");
}

void approve(Response& response, RelayTokens& tokens, const std::string& redirect,
             const std::string& email) {
  // A 303 makes the browser follow Location with a GET. The redirect was checked to equal the
  // callback exactly, so it has no query and "?token=" starts one.
  response.status = 303;
  response.set_header("Cache-Control", "no-store");
  response.set_header("Location", redirect + "?token=" + form_encode(tokens.issue(email)));
}

bool has_control_char(std::string_view text) {
  for (const unsigned char c : text) {
    // Rejects C0 controls and DEL. Bytes from 0x80 up pass, so non-ASCII addresses are kept.
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

void relay_start(const AccountConfig& config, RelayTokens& tokens, const Request& request,
                 Response& response) {
  const std::string scheme = request.get_param_value("scheme");
  const std::string redirect = request.get_param_value("redirect");
  if (const auto problem = callback_problem(scheme, redirect)) return refuse(response, *problem);
  // With auto_approve the form is skipped and a token is issued for kDefaultEmail straight away.
  if (config.auto_approve) return approve(response, tokens, redirect, kDefaultEmail);
  // Scheme and redirect travel as hidden fields because relay_approve sees only the posted form,
  // and it checks them again.
  send_page(response, 200, "Sign in",
            "<h1>Sign in</h1>\n<p>Account service stand-in. Signing in returns you to "
            "<code>" +
                html_escape(redirect) +
                "</code>.</p>\n"
                "<form method=\"post\" action=\"/auth/relay/approve\">\n"
                "<input type=\"hidden\" name=\"scheme\" value=\"" +
                html_escape(scheme) +
                "\">\n"
                "<input type=\"hidden\" name=\"redirect\" value=\"" +
                html_escape(redirect) +
                "\">\n"
                "<label for=\"email\">E-mail</label>\n"
                "<input id=\"email\" name=\"email\" type=\"email\" required value=\"" +
                html_escape(kDefaultEmail) +
                "\">\n"
                "<button type=\"submit\">Sign in</button>\n</form>\n");
}

void relay_approve(RelayTokens& tokens, const Request& request, Response& response) {
  const std::string scheme = request.get_param_value("scheme");
  const std::string redirect = request.get_param_value("redirect");
  const std::string email = request.get_param_value("email");
  // The check is repeated here because this POST can arrive without the start page ever having
  // been shown.
  if (const auto problem = callback_problem(scheme, redirect)) return refuse(response, *problem);
  if (email.empty() || has_control_char(email)) return refuse(response, "Enter an e-mail address.");
  approve(response, tokens, redirect, email);
}

void send_envelope_error(Response& response, std::string_view code, std::string_view message) {
  send_json(response, 400, {{"ok", false}, {"error", {{"code", code}, {"message", message}}}});
}

void relay_redeem(const AccountConfig& config, RelayTokens& tokens, const Request& request,
                  Response& response) {
  // Invalid JSON yields a discarded value instead of throwing. That value is not an object, so it
  // ends in the INVALID_REQUEST answer.
  const auto body = nlohmann::json::parse(request.body, nullptr, /*allow_exceptions=*/false);
  // find is called only on an object; for anything else, end() is used to mean "no token".
  const auto token = body.is_object() ? body.find("token") : body.end();
  if (!body.is_object() || token == body.end() || !token->is_string()) {
    return send_envelope_error(response, "INVALID_REQUEST",
                               "Request body must be a JSON object with a string token");
  }
  // redeem removes the token, so a second request with the same token gets INVALID_TOKEN.
  const auto email = tokens.redeem(token->get<std::string>());
  if (!email) {
    return send_envelope_error(response, "INVALID_TOKEN", "Relay token is invalid or has expired");
  }
  const User user = user_for(*email);
  const std::int64_t now = now_seconds();
  // With now at 1000 and token_lifetime at 3600, expires_at is 4600, the same value the access
  // token is built with.
  const std::int64_t expires_at = now + config.token_lifetime;
  // ordered_json keeps the keys in the order they are written here.
  const nlohmann::ordered_json value = {{"access_token", access_token(user, now, expires_at)},
                                        {"refresh_token", refresh_token(user)},
                                        {"expires_at", expires_at},
                                        {"user",
                                         {{"id", user.id},
                                          {"email", user.email},
                                          {"email_verified", true},
                                          {"created_at", tokens.created_at(*email)}}},
                                        {"supabase_url", config.auth_url},
                                        {"supabase_publishable_key", config.publishable_key}};
  send_json(response, 200, {{"ok", true}, {"value", value}});
}

}  // namespace

std::string RelayTokens::issue(const std::string& email) {
  // The token is made before the lock is taken, so only the map updates are serialised.
  const std::string token = random_token();
  std::lock_guard lock(mutex_);
  issued_[token] = email;
  // try_emplace keeps the first issue time for an e-mail, so later sign-ins leave created_at
  // unchanged.
  created_.try_emplace(email, utc_now());
  return token;
}

std::optional<std::string> RelayTokens::redeem(const std::string& token) {
  std::lock_guard lock(mutex_);
  const auto it = issued_.find(token);
  if (it == issued_.end()) return std::nullopt;
  // The e-mail is moved out before the entry is erased, which makes each token good for exactly
  // one redemption.
  std::string email = std::move(it->second);
  issued_.erase(it);
  return email;
}

std::string RelayTokens::created_at(const std::string& email) {
  std::lock_guard lock(mutex_);
  const auto it = created_.find(email);
  // An e-mail that was never issued a token gives an empty string.
  return it == created_.end() ? "" : it->second;
}

Routes account_routes(const AccountConfig& config, RelayTokens& tokens) {
  Routes routes;
  // The lambdas capture config and tokens by reference, so all three routes share one token store,
  // and both objects must outlive the returned Routes.
  routes.add("GET", "/auth/relay/start",
             [&config, &tokens](const Request& request, Response& response) {
               relay_start(config, tokens, request, response);
             });
  routes.add("POST", "/auth/relay/approve", [&tokens](const Request& request, Response& response) {
    relay_approve(tokens, request, response);
  });
  routes.add("POST", "/api/auth/relay/redeem",
             [&config, &tokens](const Request& request, Response& response) {
               relay_redeem(config, tokens, request, response);
             });
  return routes;
}

}  // namespace corvane_standins::accounts
