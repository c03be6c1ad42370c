/*
 * Keeps generated rows from repeating primary and unique keys, and answers questions about a
 * table's key and death columns. `KeyGuard` sorts each key at construction: keys with a column
 * that already differs as drawn are skipped, keys with a non-foreign column are watched and, in
 * `keep_distinct`, have one such column advanced by `change` until the key is new, and keys made
 * only of foreign columns can only be accepted or rejected by `claim_foreign_keys`. Keys are
 * compared by a 64-bit hash of their columns' text and kind, so two different keys with equal
 * hashes count as a repeat.
 */
#include "population/population_keys.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "ddl/ddl_cursor.hpp"

namespace corvane_standins::bridge {
namespace {

// Marks both a key name that matches no column and a key with no non-foreign column.
constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
// Tries to find a free value before a repeat is left as it is.
constexpr std::size_t kMaxChanges = 10'000;

std::size_t column_named(const Table& table, const std::string& name) {
  // Both sides go through `folded`, so names are matched in the same folded form.
  const std::string wanted = folded(name);
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    if (folded(table.columns[c].name) == wanted) return c;
  }
  return kNoColumn;
}

bool wide(const ColumnType& type) {
  // An integer counts as wide when unbounded or when its maximum reaches the 32-bit signed limit;
  // decimals and UUIDs are always wide.
  if (type.kind == TypeClass::Integer)
    return type.integer_max == 0 || type.integer_max >= 2147483647;
  if (type.kind == TypeClass::Text) return key_capacity(type, 2147483647) >= 2147483647;
  return type.kind == TypeClass::Decimal || type.kind == TypeClass::Uuid;
}

// Values of this column differ from row to row as they are drawn (an ordinal together with
// the parent it counts under).
bool distinct_as_drawn(const ColumnRule& rule) {
  switch (rule.field) {
    case Field::Key:
    case Field::Npi:
    case Field::Code:
    case Field::Uuid:
      return true;
    // A narrow ordinal column can wrap and repeat, so only a wide one exempts its key.
    case Field::Ordinal:
      return wide(rule.type);
    default:
      return false;
  }
}

std::uint64_t hash_of(const std::vector<Value>& values, const std::vector<std::size_t>& columns) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (const std::size_t c : columns) {
    for (const char ch : values[c].text)
      hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
    // A marker built from the value's kind closes each column, so "ab","c" and "a","bc" hash
    // differently, as do a Null and a text value with the same text.
    hash = (hash ^ (0x100 + static_cast<unsigned>(values[c].kind))) * 1099511628211ULL;
  }
  return hash;
}

// The next value after `value` in the column's type.
void change(Value& value, const ColumnRule& rule, std::size_t changes) {
  const ColumnType& type = rule.type;
  if (value.kind == Value::Kind::Boolean) {
    // A boolean has only two values, so a key on one may flip back to a taken value;
    // `keep_distinct` gives up after kMaxChanges tries.
    value.text = value.text == "true" ? "false" : "true";
    return;
  }
  if (value.kind == Value::Kind::Number) {
    long long number = 0;
    // Text that does not parse leaves 0, which becomes 1; past integer_max the number wraps to 1,
    // e.g. 255 with integer_max 255 becomes 1.
    std::sscanf(value.text.c_str(), "%lld", &number);
    ++number;
    if (type.integer_max > 0 && number > type.integer_max) number = 1;
    value.text = std::to_string(number);
    return;
  }
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  if ((type.kind == TypeClass::Date || type.kind == TypeClass::Timestamp) &&
      std::sscanf(value.text.c_str(), "%d-%u-%uT%d:%d:%d", &year, &month, &day, &hour, &minute,
                  &second) >= 3) {
    // A date moves one day and a timestamp one second, going through a seconds count so the carry
    // crosses days, months and years, e.g. 2024-12-31 becomes 2025-01-01.
    std::int64_t moment = std::int64_t{days_from_civil(year, month, day)} * 86400 + hour * 3600 +
                          minute * 60 + second;
    moment += type.kind == TypeClass::Date ? 86400 : 1;
    // Floor division, so moments before day zero land on the earlier day: -1 second gives day -1
    // and 86399 seconds into it.
    const std::int64_t days = moment >= 0 ? moment / 86400 : -((-moment - 1) / 86400) - 1;
    value.text = type.kind == TypeClass::Date
                     ? iso_date(static_cast<std::int32_t>(days))
                     : iso_timestamp(static_cast<std::int32_t>(days),
                                     static_cast<std::int32_t>(moment - days * 86400));
    return;
  }
  // Other values get "-" plus the change counter's key text without its leading character.
  const std::string suffix = "-" + key_text('X', changes, 0).substr(1);
  // When the column cannot fit even the suffix, the whole value becomes a key text of the column's
  // length.
  if (type.length != 0 && type.length <= suffix.size()) {
    value.text = key_text('X', changes, type.length);
    return;
  }
  std::string text = value.text;
  // Otherwise the original text is cut so that text plus suffix fits the length.
  if (type.length != 0 && text.size() + suffix.size() > type.length) {
    text.resize(type.length - suffix.size());
  }
  value.text = text + suffix;
}

}  // namespace

std::size_t row_capacity(const Table& table, const std::vector<ColumnRule>& rules,
                         std::size_t enough) {
  // The fewest rows any Key column's type can number, capped at `enough`; a table with no Key
  // column gives `enough`.
  std::size_t capacity = enough;
  for (std::size_t c = 0; c < rules.size() && c < table.columns.size(); ++c) {
    if (rules[c].field == Field::Key)
      capacity = std::min(capacity, key_capacity(rules[c].type, enough));
  }
  return capacity;
}

bool records_death(const std::vector<ColumnRule>& rules) {
  bool death = false;
  for (const ColumnRule& rule : rules) {
    const bool dated = rule.type.kind == TypeClass::Date || rule.type.kind == TypeClass::Timestamp;
    // An event or end date column anywhere rules the table out, even after a dated Death column.
    if (rule.field == Field::EventDate || rule.field == Field::EndDate) return false;
    death = death || (rule.field == Field::Death && dated);
  }
  return death;
}

bool death_required(const std::vector<ColumnRule>& rules) {
  return std::any_of(rules.begin(), rules.end(), [](const ColumnRule& rule) {
    // A Death column that is non-nullable and not boolean must always get a value.
    return rule.field == Field::Death && !rule.nullable && rule.type.kind != TypeClass::Boolean;
  });
}

KeyGuard::KeyGuard(const Table& table, const std::vector<ColumnRule>& rules) : rules_(&rules) {
  std::vector<std::vector<std::string>> keys = table.unique_keys;
  // The primary key goes first, so it is watched before the unique keys.
  if (!table.primary_key.empty()) keys.insert(keys.begin(), table.primary_key);
  for (const auto& key : keys) {
    Watched watched;
    bool distinct = false;
    for (const auto& name : key) {
      const std::size_t c = column_named(table, name);
      if (c == kNoColumn || c >= rules.size()) {
        distinct = true;  // a key the parser could not place: left alone
        break;
      }
      distinct = distinct || distinct_as_drawn(rules[c]);
      watched.columns.push_back(c);
    }
    // A key with any column that already differs per row cannot repeat, so it gets no guard.
    if (distinct || watched.columns.empty()) continue;
    watched.changed = kNoColumn;
    for (const std::size_t c : watched.columns) {
      // The last non-foreign column of the key is the one changed on a repeat.
      if (rules[c].field != Field::Foreign) watched.changed = c;
    }
    if (watched.changed != kNoColumn) {
      keys_.push_back(std::move(watched));
      continue;
    }
    for (const std::size_t c : watched.columns) {
      // `foreign_columns_` holds each column once across all foreign-only keys.
      if (std::find(foreign_columns_.begin(), foreign_columns_.end(), c) == foreign_columns_.end())
        foreign_columns_.push_back(c);
    }
    foreign_keys_.push_back(std::move(watched));
  }
}

namespace {

bool holds_null(const std::vector<Value>& values, const std::vector<std::size_t>& columns) {
  return std::any_of(columns.begin(), columns.end(), [&](std::size_t c) {
    // A column beyond the row counts as null, so a short row is neither checked nor claimed.
    return c >= values.size() || values[c].kind == Value::Kind::Null;
  });
}

}  // namespace

bool KeyGuard::claim_foreign_keys(const std::vector<Value>& values) {
  // All keys are checked before any is claimed, so a rejected row leaves no hashes behind.
  for (const Watched& key : foreign_keys_) {
    if (!holds_null(values, key.columns) && key.taken.count(hash_of(values, key.columns)) > 0)
      return false;
  }
  for (Watched& key : foreign_keys_) {
    if (!holds_null(values, key.columns)) key.taken.insert(hash_of(values, key.columns));
  }
  return true;
}

void KeyGuard::keep_distinct(std::vector<Value>& values) {
  for (Watched& key : keys_) {
    if (holds_null(values, key.columns)) continue;
    for (std::size_t attempt = 0; attempt < kMaxChanges; ++attempt) {
      if (key.taken.insert(hash_of(values, key.columns)).second) break;
      // `changes_` grows across all keys and rows so each suffix is new; after kMaxChanges tries
      // the last changed value stays unrecorded and may repeat.
      change(values[key.changed], (*rules_)[key.changed], ++changes_);
    }
  }
}

}  // namespace corvane_standins::bridge
