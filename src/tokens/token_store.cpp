/*
 * Keeps the OAuth token record as one Secret Service item of compact JSON text under two string
 * attributes, service and user. Each load, save or delete is one call_secret_service call with the
 * current deadline. A failed load reads as no credentials, while save and delete return store
 * errors.
 */
#include "tokens/token_store.hpp"

#include <libsecret/secret.h>

#include <atomic>
#include <memory>

#include "config/app_config.hpp"
#include "json/read.hpp"
#include "json/strict_json.hpp"
#include "tokens/secret_call.hpp"

namespace corvane_desktop::tokens {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Limits of the item, kept from the platform the stored form was first written for.
constexpr std::size_t kUserLimit = 513;
constexpr std::size_t kTargetLimit = 32767;
constexpr std::size_t kSecretUnitLimit = 1280;  // UTF-16 code units, i.e. 2,560 bytes
static_assert(kTokenUser.size() <= kUserLimit, "the item's user is over its limit");
// The label item_label builds is the user, a dot and the identifier, hence the + 1.
static_assert(kTokenUser.size() + 1 + config::kIdentifier.size() <= kTargetLimit,
              "the item's label is over its limit");

constexpr std::string_view kNoEntry = "No matching entry found in secure storage";

// Atomic, since the tests' setter stores it and call_with_deadline loads it, possibly on different
// threads.
std::atomic<std::int64_t> deadline_ms{TokenStoreSeams{}.deadline.count()};

const std::string& service_name() {
  static const std::string service(config::kIdentifier);
  return service;
}

// The item's label: the user, a dot and the service.
const std::string& item_label() {
  static const std::string label = std::string(kTokenUser) + "." + service_name();
  return label;
}

// Matches every item with the two attributes, whatever schema name it was stored with.
const SecretSchema* token_schema() {
  static const std::string name = service_name() + ".OAuthTokens";
  // Built once and kept static, since libsecret keeps pointers to it and to name's text; the
  // attribute slots after the second stay zeroed, which ends libsecret's list.
  static const SecretSchema schema = [] {
    SecretSchema schema{};
    schema.name = name.c_str();
    schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
  }();
  return &schema;
}

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};

std::unique_ptr<GHashTable, HashTableUnref> token_attributes() {
  static const std::string user(kTokenUser);
  // g_hash_table_new installs no destroy functions, so the table neither copies nor frees its
  // strings; the literals and static strings outlive it, and the const_cast only meets GLib's
  // non-const signature.
  std::unique_ptr<GHashTable, HashTableUnref> table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("service"),
                      const_cast<char*>(service_name().c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("user"), const_cast<char*>(user.c_str()));
  return table;
}

SecretReply call_with_deadline(SecretWork work) {
  // The deadline is read at each call, so a new value from the tests' setter applies from the next
  // call on.
  return call_secret_service(std::move(work), std::chrono::milliseconds(deadline_ms.load()));
}

TokenStoreError store_error(std::string text) {
  return TokenStoreError{TokenStoreError::Kind::Store, std::move(text)};
}
TokenStoreError parse_error(std::string text) {
  return TokenStoreError{TokenStoreError::Kind::Parse, std::move(text)};
}

// An absent optional is written as JSON null, which parse_tokens reads back as absent.
ordered_json optional_value(const std::optional<std::string>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

// The stored form; with the strict handler, text that is not UTF-8 throws.
std::string write_record(const OAuthTokens& tokens, json::error_handler_t handler) {
  // ordered_json keeps insertion order, so the stored text always lists the fields in this order.
  ordered_json record;
  record["access_token"] = tokens.access_token;
  record["refresh_token"] = tokens.refresh_token;
  record["expires_at"] = tokens.expires_at;
  record["user_email"] = optional_value(tokens.user_email);
  record["provider"] = optional_value(tokens.provider);
  record["supabase_url"] = optional_value(tokens.supabase_url);
  record["supabase_publishable_key"] = optional_value(tokens.supabase_publishable_key);
  // Compact output with non-ASCII text left as UTF-8 bytes; the handler decides what invalid UTF-8
  // does, and replace substitutes U+FFFD instead of throwing.
  return record.dump(-1, ' ', false, handler);
}

// Length of valid UTF-8 text in UTF-16 code units.
std::size_t utf16_units(std::string_view text) {
  // For example "é" (C3 A9) counts 1 and a four-byte character starting F0 counts 2, while
  // continuation bytes 80 to BF count nothing.
  std::size_t units = 0;
  for (const unsigned char byte : text) {
    if ((byte & 0xC0) != 0x80) ++units;  // each character starts with one such byte
    if (byte >= 0xF0) ++units;           // characters of four bytes take a surrogate pair
  }
  return units;
}

}  // namespace

std::string TokenStoreError::message() const {
  switch (kind) {
    case Kind::NotFound:
      return "No credentials found";
    case Kind::Store:
      return "Store failed: " + text;
    case Kind::Parse:
      return "Parse failed: " + text;
  }
  return text;
}

void set_token_store_seams_for_tests(TokenStoreSeams seams) {
  deadline_ms.store(seams.deadline.count());
}

// With the replace handler, invalid UTF-8 is replaced rather than thrown.
std::string serialize_tokens(const OAuthTokens& tokens) {
  return write_record(tokens, json::error_handler_t::replace);
}

TokenResult<OAuthTokens> parse_tokens(std::string_view text) {
  auto document = strict_json::parse(text);
  if (!document) return parse_error(document.error());
  auto record = strict_json::Record::top(*document);
  if (!record) return parse_error(record.error());

  OAuthTokens tokens;
  // The three core fields are required, and expires_at must be read as a 64-bit integer; the first
  // failing field ends the parse with a Parse error.
  auto access_token = record->required_string("access_token");
  if (!access_token) return parse_error(access_token.error());
  tokens.access_token = std::move(access_token).value();
  auto refresh_token = record->required_string("refresh_token");
  if (!refresh_token) return parse_error(refresh_token.error());
  tokens.refresh_token = std::move(refresh_token).value();
  auto expires_at = record->required_int64("expires_at");
  if (!expires_at) return parse_error(expires_at.error());
  tokens.expires_at = expires_at.value();

  // The optional fields are filled through pointers to their slots; any value nullable_string
  // rejects fails the whole parse, not just that field.
  const std::pair<std::string_view, std::optional<std::string>*> optionals[] = {
      {"user_email", &tokens.user_email},
      {"provider", &tokens.provider},
      {"supabase_url", &tokens.supabase_url},
      {"supabase_publishable_key", &tokens.supabase_publishable_key},
  };
  for (const auto& [key, field] : optionals) {
    auto value = record->nullable_string(key);
    if (!value) return parse_error(value.error());
    *field = std::move(value).value();
  }
  return tokens;
}

TokenResult<void> check_secret_limit(std::string_view text) {
  // For example 1,280 ASCII characters pass but 1,281 fail, and 640 four-byte characters already
  // reach the limit.
  if (utf16_units(text) <= kSecretUnitLimit) return {};
  return store_error("Attribute 'password encoded as UTF-16' is longer than platform limit of " +
                     std::to_string(2 * kSecretUnitLimit) + " chars");
}

TokenResult<OAuthTokens> load_tokens() {
  // Runs on the call's thread; a secret that is not valid UTF-8 is left unfound rather than
  // reported as a failure.
  const SecretReply reply =
      call_with_deadline([](SecretService* service, GCancellable* cancellable) {
        GError* error = nullptr;
        const auto attributes = token_attributes();
        std::unique_ptr<SecretValue, ValueUnref> value(secret_service_lookup_sync(
            service, token_schema(), attributes.get(), cancellable, &error));
        if (error != nullptr) return secret_failed(error);
        SecretReply reply;
        if (!value) return reply;
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        if (g_utf8_validate(bytes, static_cast<gssize>(length), nullptr)) {
          reply.found = true;
          reply.secret.assign(bytes, length);
        }
        return reply;
      });
  // A missing item, unreachable storage and an unreadable secret all read as signed out.
  if (!reply.found) return TokenStoreError{TokenStoreError::Kind::NotFound, {}};
  // A secret that was read but is malformed is a Parse error, unlike the cases above.
  return parse_tokens(reply.secret);
}

TokenResult<void> save_tokens(const OAuthTokens& tokens) {
  std::string text;
  try {
    // The strict handler makes invalid UTF-8 in any field throw, so such a record becomes a store
    // error before the service is reached, as does an oversize one just below.
    text = write_record(tokens, json::error_handler_t::strict);
  } catch (const json::exception& error) {
    return store_error(json_read::error_text(error));
  }
  if (auto within = check_secret_limit(text); !within) return within;
  // The text is moved into the work, which the call's thread keeps even after the caller stops
  // waiting at its deadline.
  const SecretReply reply = call_with_deadline([text = std::move(text)](SecretService* service,
                                                                        GCancellable* cancellable) {
    GError* error = nullptr;
    const auto attributes = token_attributes();
    std::unique_ptr<SecretValue, ValueUnref> value(
        secret_value_new(text.c_str(), static_cast<gssize>(text.size()), "text/plain"));
    // Stored in the default collection under item_label; libsecret updates an item already holding
    // the same attributes instead of adding a second.
    const bool stored = secret_service_store_sync(service, token_schema(), attributes.get(),
                                                  SECRET_COLLECTION_DEFAULT, item_label().c_str(),
                                                  value.get(), cancellable, &error);
    if (error != nullptr) return secret_failed(error);
    if (!stored) return secret_failed(std::string(kFailure) + "the item was not stored");
    return secret_done();
  });
  if (reply.failure) return store_error(*reply.failure);
  return {};
}

TokenResult<void> delete_tokens() {
  const SecretReply reply =
      call_with_deadline([](SecretService* service, GCancellable* cancellable) {
        GError* error = nullptr;
        const auto attributes = token_attributes();
        // Clears each item that matches both attributes; false without an error means none
        // matched, reported as a failure with kNoEntry's text.
        const bool removed = secret_service_clear_sync(service, token_schema(), attributes.get(),
                                                       cancellable, &error);
        if (error != nullptr) return secret_failed(error);
        if (!removed) return secret_failed(std::string(kNoEntry));
        return secret_done();
      });
  if (reply.failure) return store_error(*reply.failure);
  return {};
}

}  // namespace corvane_desktop::tokens
