#include "tokens.hpp"

#include <sys/random.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

namespace corvane_standins::accounts {
namespace {

// The 64 base64url symbols in value order. The alphabet has no '.', so a dot in a refresh token
// only ever separates its parts.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string random_bytes(std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    // getrandom may return fewer bytes than asked for, so the loop keeps filling. It retries on
    // EINTR and aborts on any other error or on zero.
    const ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      std::fprintf(stderr, "aldrem-account-standin: no random source\n");
      std::abort();
    }
    filled += static_cast<std::size_t>(got);
  }
  return bytes;
}

std::optional<std::string> decode_base64url(std::string_view text) {
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : text) {
    const char* at = std::char_traits<char>::find(kAlphabet, 64, c);
    if (at == nullptr) return std::nullopt;
    buffer = (buffer << 6) | static_cast<std::uint32_t>(at - kAlphabet);
    bits += 6;
    // Each symbol adds 6 bits, and a byte is emitted for every 8; leftover bits are dropped. Trace
    // for "YQ": 24, then 16, give 1552 with 12 bits; 1552 >> 4 is 97, which is 'a'.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xff);
    }
  }
  return out;
}

std::uint64_t fnv1a(std::string_view text, std::uint64_t hash) {
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string json_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

User user_for(std::string_view email) {
  std::string key;
  for (const char c : email) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::uint64_t high = fnv1a(key, 0xcbf29ce484222325ULL);
  // The second hash is seeded from the first, giving 128 bits. high fills the first three groups,
  // and 16 plus 48 bits of low fill the last two.
  const std::uint64_t low = fnv1a(key, high ^ 0x9e3779b97f4a7c15ULL);
  char id[40];
  std::snprintf(id, sizeof(id), "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                static_cast<unsigned>((high >> 16) & 0xffff), static_cast<unsigned>(high & 0xffff),
                static_cast<unsigned>(low >> 48),
                static_cast<unsigned long long>(low & 0xffffffffffffULL));
  return User{id, std::string(email)};
}

std::string random_token() { return base64url(random_bytes(32)); }

std::string base64url(std::string_view bytes) {
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const unsigned char c : bytes) {
    buffer = (buffer << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kAlphabet[(buffer >> bits) & 0x3f];
    }
  }
  // Trailing bits are padded with zeros. "a" (0x61) yields 'Y' from its top six bits, then 'Q'
  // from its last two bits shifted left by four.
  if (bits > 0) out += kAlphabet[(buffer << (6 - bits)) & 0x3f];
  return out;
}

std::string access_token(const User& user, std::int64_t issued_at, std::int64_t expires_at) {
  const nlohmann::ordered_json header = {{"alg", "HS256"}, {"typ", "JWT"}};
  const nlohmann::ordered_json payload = {
      {"sub", user.id}, {"email", user.email}, {"iat", issued_at}, {"exp", expires_at}};
  // The third part is fresh randomness, so two tokens for the same user and times differ, and no
  // key can check them.
  return base64url(json_text(header)) + "." + base64url(json_text(payload)) + "." + random_token();
}

std::string refresh_token(const User& user) { return random_token() + "." + base64url(user.email); }

User user_of_refresh_token(std::string_view token) {
  const auto dot = token.rfind('.');
  if (dot != std::string_view::npos) {
    const auto email = decode_base64url(token.substr(dot + 1));
    // A token with no dot, or a tail that fails to decode or decodes to nothing, falls back to the
    // default user.
    if (email && !email->empty()) return user_for(*email);
  }
  return user_for(kDefaultEmail);
}

}  // namespace corvane_standins::accounts
