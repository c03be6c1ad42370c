/*
 * Turns argv into Options, or returns a message at the first bad argument. Only --auto-approve
 * stands alone. Every other known flag takes the following argument as its value, even one
 * starting with "--". A repeated flag keeps its last value.
 */
#include "options.hpp"

#include <charconv>
#include <string_view>

namespace corvane_standins::accounts {

const char* const kUsage =
    "usage: aldrem-account-standin --service account|auth [--port N] [--auto-approve]\n"
    "       [--auth-url URL] [--publishable-key KEY] [--token-lifetime SECONDS]\n";

namespace {

// 100 times 365 days of seconds, 3,153,600,000, bounds the lifetime in both directions.
constexpr std::int64_t kMaxLifetime = 100LL * 365 * 24 * 3600;

template <class T>
bool parse_number(std::string_view text, T& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be consumed, so "12x" or " 12" is refused rather than read as 12.
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::variant<Options, std::string> parse_options(int argc, char** argv) {
  Options options;
  bool have_role = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name(argv[i]);
    if (name == "--auto-approve") {
      options.auto_approve = true;
      continue;
    }
    // Past this filter the name is one of five flags that take a value, which is why the final
    // else-branch below handles --token-lifetime without naming it.
    if (name != "--service" && name != "--port" && name != "--auth-url" &&
        name != "--publishable-key" && name != "--token-lifetime") {
      return "unknown argument " + std::string(name);
    }
    if (i + 1 >= argc) return std::string(name) + " needs a value";
    const std::string_view value(argv[++i]);
    if (name == "--service") {
      if (value == "account") {
        options.role = Role::kAccount;
      } else if (value == "auth") {
        options.role = Role::kAuth;
      } else {
        return "--service must be account or auth";
      }
      have_role = true;
    } else if (name == "--port") {
      if (!parse_number(value, options.port) || options.port < 0 || options.port > 65535) {
        return "--port must be a port number (0-65535)";
      }
    } else if (name == "--auth-url") {
      options.auth_url = value;
    } else if (name == "--publishable-key") {
      options.publishable_key = value;
    } else if (!parse_number(value, options.token_lifetime) ||
               options.token_lifetime > kMaxLifetime || options.token_lifetime < -kMaxLifetime) {
      return "--token-lifetime must be a whole number of seconds, at most 100 years either way";
    }
  }
  // Options starts with the account role, yet leaving out --service is still an error.
  if (!have_role) return std::string("--service is required");
  return options;
}

}  // namespace corvane_standins::accounts
