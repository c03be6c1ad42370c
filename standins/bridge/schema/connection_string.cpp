/*
 * Decides whether a connection string has an accepted form without contacting anything.
 * `connection_string_well_formed` rejects control characters first. It then tries, in turn, the
 * URL form with its scheme checked against the provider, a bare SQLite file path, and last the
 * key=value list. `connection_pairs` parses that list and also serves callers that need the pairs.
 * Quoted values are read by `quoted_value`.
 */
#include "schema/connection_string.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

namespace corvane_standins::bridge {
namespace {

std::vector<std::string_view> url_schemes(Provider provider) {
  switch (provider) {
    case Provider::Postgres:
      return {"postgres", "postgresql"};
    case Provider::SqlServer:
      return {"sqlserver", "mssql"};
    case Provider::MySql:
      return {"mysql", "mariadb"};
    case Provider::Sqlite:
      return {"sqlite", "file"};
  }
  return {};
}

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool lower_equals(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() &&
         std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
           // Only `text` is lowered, so `lower` must already be in lower case.
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

bool is_url(std::string_view text, Provider provider) {
  const auto separator = text.find("://");
  if (separator == std::string_view::npos || separator + 3 >= text.size()) return false;
  const std::string_view scheme = text.substr(0, separator);
  // A blank anywhere rejects a URL; the caller has already trimmed the ends.
  if (std::any_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; })) {
    return false;
  }
  const auto schemes = url_schemes(provider);
  return std::any_of(schemes.begin(), schemes.end(),
                     [scheme](std::string_view known) { return lower_equals(scheme, known); });
}

bool is_sqlite_path(std::string_view text) {
  // The text must be longer than the ending, so ".db" alone fails; case is ignored, so
  // "Data.SQLITE3" passes.
  for (const std::string_view ending : {".db", ".sqlite", ".sqlite3"}) {
    if (text.size() > ending.size() &&
        lower_equals(text.substr(text.size() - ending.size()), ending)) {
      return true;
    }
  }
  return false;
}

// A quoted value from its opening quote at `v`, the quote doubled inside: its text and the
// place after its closing quote; nullopt when it is never closed.
std::optional<std::pair<std::string, std::size_t>> quoted_value(std::string_view text,
                                                                std::size_t v) {
  const char quote = text[v++];
  std::string value;
  while (v < text.size()) {
    if (text[v] == quote) {
      // A doubled quote stands for one quote: 'it''s' gives it's, and the returned place is just
      // past the last quote.
      if (v + 1 < text.size() && text[v + 1] == quote) {
        value += quote;
        v += 2;
        continue;
      }
      return std::pair{std::move(value), v + 1};
    }
    value += text[v++];
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<ConnectionPair>> connection_pairs(std::string_view text) {
  std::vector<ConnectionPair> pairs;
  std::size_t i = 0;
  // Using `<=` lets a text ending in ";" run one more pass, which finds an empty key at the end
  // and stops at the break.
  while (i <= text.size()) {
    std::size_t end = i;
    while (end < text.size() && text[end] != ';' && text[end] != '=') ++end;
    const std::string_view key = trimmed(text.substr(i, end - i));
    if (end >= text.size() || text[end] == ';') {
      // For example "Host;Db=x" fails here, because "Host" has no "=".
      if (!key.empty()) return std::nullopt;  // a piece without "="
      if (end >= text.size()) break;
      i = end + 1;
      continue;
    }
    // A piece like "=x" has an empty key and is rejected.
    if (key.empty()) return std::nullopt;
    // The value: up to the next ";", or a quoted text with the quote doubled inside.
    std::size_t v = end + 1;
    while (v < text.size() && (text[v] == ' ' || text[v] == '\t')) ++v;
    std::string value;
    if (v < text.size() && (text[v] == '\'' || text[v] == '"')) {
      auto quoted = quoted_value(text, v);
      if (!quoted) return std::nullopt;
      value = std::move(quoted->first);
      v = quoted->second;
      while (v < text.size() && (text[v] == ' ' || text[v] == '\t')) ++v;
      // Only blanks may come between the closing quote and ";", so "a='x'y" is rejected.
      if (v < text.size() && text[v] != ';') return std::nullopt;
    } else {
      const std::size_t start = v;
      while (v < text.size() && text[v] != ';') ++v;
      value = std::string(trimmed(text.substr(start, v - start)));
    }
    pairs.push_back({std::string(key), std::move(value)});
    // Skips the ";" that ends the value; at the end of the text `i` becomes size+1 and the loop
    // stops.
    i = v + 1;
  }
  // A text of only ";" and blanks holds no pairs and is not a list.
  if (pairs.empty()) return std::nullopt;
  return pairs;
}

bool connection_string_is_url(std::string_view text) {
  const std::string_view value = trimmed(text);
  return value.find("://") != std::string_view::npos && value.find('=') > value.find("://");
}

bool connection_string_well_formed(std::string_view text, Provider provider) {
  // This check runs on the untrimmed text, so a tab at either end is rejected even though trimming
  // would drop it.
  if (std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
      })) {
    return false;
  }
  const std::string_view value = trimmed(text);
  if (value.empty()) return false;
  if (connection_string_is_url(value)) return is_url(value, provider);
  // The path form is tried only when there is no "=", so "x.db" is a path but "File=x.db" goes to
  // the pair parser.
  if (provider == Provider::Sqlite && value.find('=') == std::string_view::npos &&
      is_sqlite_path(value)) {
    return true;
  }
  return connection_pairs(value).has_value();
}

std::string connection_string_help(Provider provider) {
  std::string help =
      "The connection string is malformed. Use key=value pairs separated by \";\" (for example "
      "Host=...;Database=...;Username=...)";
  switch (provider) {
    case Provider::Postgres:
      return help + " or a postgresql://host/database URL.";
    case Provider::SqlServer:
      return help + " or a sqlserver://host URL.";
    case Provider::MySql:
      return help + " or a mysql://host/database URL.";
    case Provider::Sqlite:
      return help + ", a sqlite:// URL, or a file path ending in .db, .sqlite or .sqlite3.";
  }
  return help + ".";
}

}  // namespace corvane_standins::bridge
