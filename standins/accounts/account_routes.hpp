#pragma once
// Account role: the relay start page the browser opens, its approval, and the redeem endpoint
// that trades a single-use relay token for the user's tokens.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "service.hpp"

namespace corvane_standins::accounts {

struct AccountConfig {
  bool auto_approve = false;
  std::string auth_url;
  std::string publishable_key;
  std::int64_t token_lifetime = 3600;
};

// Relay tokens issued by this process; each one redeems once.
class RelayTokens {
 public:
  std::string issue(const std::string& email);
  // The e-mail the token was issued for, and the token is spent; nothing for an unknown or
  // spent token.
  std::optional<std::string> redeem(const std::string& token);
  // When this process first approved the e-mail.
  std::string created_at(const std::string& email);

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> issued_;   // token -> e-mail
  std::map<std::string, std::string> created_;  // e-mail -> ISO time
};

// `config` and `tokens` must outlive the routes.
Routes account_routes(const AccountConfig& config, RelayTokens& tokens);

}  // namespace corvane_standins::accounts
