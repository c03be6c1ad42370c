#pragma once
// Command line of the account stand-in.
#include <cstdint>
#include <string>
#include <variant>

namespace corvane_standins::accounts {

enum class Role { kAccount, kAuth };

struct Options {
  Role role = Role::kAccount;
  int port = 0;               // 0: a free port
  bool auto_approve = false;  // the relay start page approves at once
  std::string auth_url;       // handed out as `supabase_url`
  std::string publishable_key = "standin-publishable-key";
  std::int64_t token_lifetime = 3600;  // seconds; negative values give expired tokens
};

// The options, or a message for stderr.
std::variant<Options, std::string> parse_options(int argc, char** argv);

extern const char* const kUsage;

}  // namespace corvane_standins::accounts
