/*
 * Checks generated population rows against the schema's constraints and counts each kind of break.
 * The constructor builds RowChecks::State once from the plan. For each plan place it records which
 * columns must hold a value, a hashed key index for each primary or unique key and for each column
 * set a foreign key points at, and the foreign checks that table's rows run. check() must see rows
 * in the order they are drawn: it tests values, records every key, and puts aside foreign keys
 * whose parent is not yet seen. finish() settles those once all parents are in, and
 * check_population drives the whole sequence.
 */
#include "population/population_checks.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "ddl/ddl_cursor.hpp"
#include "ddl/ddl_lexer.hpp"
#include "population/population_order.hpp"
#include "population/population_render.hpp"

namespace corvane_standins::bridge {
namespace {

// Patients between two progress reports.
constexpr std::size_t kBatch = 1000;

// The place of each column named, or nullopt when one is not in the table.
std::optional<std::vector<std::size_t>> column_places(const Table& table,
                                                      const std::vector<std::string>& names) {
  // Places follow the order of `names`, not the table's column order.
  std::vector<std::size_t> places;
  for (const auto& name : names) {
    const auto found =
        std::find_if(table.columns.begin(), table.columns.end(),
                     [&](const Column& column) { return same_name(column.name, name); });
    // One missing name drops the whole key, so a key is never checked on a subset of its columns.
    if (found == table.columns.end()) return std::nullopt;
    places.push_back(static_cast<std::size_t>(found - table.columns.begin()));
  }
  // An empty name list, such as a table with no primary key, gives nullopt, so no empty key index
  // is ever made.
  if (places.empty()) return std::nullopt;
  return places;
}

// A table-level key list takes precedence; otherwise the columns flagged as primary key are taken
// in declaration order, and the result is empty when there are neither.
std::vector<std::string> primary_key_of(const Table& table) {
  if (!table.primary_key.empty()) return table.primary_key;
  std::vector<std::string> names;
  for (const auto& column : table.columns) {
    if (column.primary_key) names.push_back(column.name);
  }
  return names;
}

// Folds one value into a running hash; the result depends on the order of values, so the same
// values in another column order give another key.
std::uint64_t mixed(std::uint64_t hash, std::uint64_t value) {
  hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
  hash ^= hash >> 31;
  hash *= 0xbf58476d1ce4e5b9ULL;
  return hash ^ (hash >> 29);
}

// The values of the columns as one 64-bit hash (two keys alike by chance: about one in 10^19
// per pair); nullopt when one of them is NULL.
std::optional<std::uint64_t> key_of(const std::vector<Value>& values,
                                    const std::vector<std::size_t>& columns) {
  // Seeding with the column count keeps keys over different numbers of columns apart.
  std::uint64_t key = columns.size();
  for (const std::size_t c : columns) {
    // A column past the row's end counts like NULL, so that key is neither recorded nor looked up.
    if (c >= values.size() || values[c].kind == Value::Kind::Null) return std::nullopt;
    // Mixing in the kind makes a number and a text with the same spelling different keys.
    key = mixed(key, static_cast<std::uint64_t>(values[c].kind));
    key = mixed(key, std::hash<std::string_view>{}(values[c].text));
  }
  return key;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "é" is two bytes but counts
// as one.
std::size_t characters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  }));
}

std::optional<double> number_of(std::string_view text) {
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must parse, so "12abc" or " 12" gives nullopt rather than 12.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// An absent bound is not tested; with low 0, x = 0 passes only when low_inclusive is set.
bool within(double x, const CheckRule& rule) {
  if (rule.low && (rule.low_inclusive ? x < *rule.low : x <= *rule.low)) return false;
  if (rule.high && (rule.high_inclusive ? x > *rule.high : x >= *rule.high)) return false;
  return true;
}

// Whether the value meets the rule; a value the rule cannot be read against meets it.
bool meets(const Value& value, const CheckRule& rule) {
  // NULL meets every rule, as a database CHECK treats it.
  if (value.kind == Value::Kind::Null) return true;
  if (rule.kind == CheckRule::Kind::OneOf) {
    // Numbers are compared by value, so "1.0" matches an allowed "1"; anything else must match the
    // allowed text exactly.
    const auto number = value.kind == Value::Kind::Number ? number_of(value.text) : std::nullopt;
    return std::any_of(rule.allowed.begin(), rule.allowed.end(), [&](const std::string& allowed) {
      if (number) {
        const auto other = number_of(allowed);
        if (other) return *other == *number;
      }
      return allowed == value.text;
    });
  }
  // A length rule applies to a value of any kind, measured in characters.
  if (rule.of_length) return within(static_cast<double>(characters(value.text)), rule);
  // A range rule cannot be read against text, so text passes it.
  if (value.kind != Value::Kind::Number) return true;
  const auto number = number_of(value.text);
  return !number || within(*number, rule);
}

// One set of key hashes for a column list of one table, shared by the uniqueness test and by
// foreign keys that look parents up in it; it grows with every non-NULL key checked.
struct KeyIndex {
  std::size_t table = 0;  // plan place
  std::vector<std::size_t> columns;
  bool distinct = false;  // a primary or unique key
  std::unordered_set<std::uint64_t> seen;
};

struct ForeignCheck {
  std::vector<std::size_t> columns;
  std::size_t parent = 0;  // its KeyIndex
  std::size_t status = 0;  // its ForeignKeyStatus
};

// A key whose parent row was not among the rows checked before it.
struct Waiting {
  std::uint64_t key = 0;
  std::size_t table = 0;  // plan place
  std::size_t check = 0;  // among the table's foreign checks
  std::size_t row = 0;
  // Recorded so that finish() does not count as failed again a row that check() already counted.
  bool failed = false;  // the row broke another constraint already
};

}  // namespace

struct RowChecks::State {
  const PopulationPlan* plan = nullptr;
  std::vector<KeyIndex> keys;
  std::vector<std::vector<std::size_t>> keys_of;      // per plan place, KeyIndex places
  std::vector<std::vector<ForeignCheck>> foreign_of;  // per plan place
  std::vector<std::vector<bool>> required;            // per plan place and column
  std::vector<Waiting> waiting;
  PopulationChecks counts;

  // Reuses an index over the same column list in the same order, so a primary key and a foreign
  // key aimed at it share one set; distinct can only turn on. For example, (id) made distinct by
  // the primary key stays distinct when a foreign key later reuses it.
  std::size_t key_index(std::size_t table, const std::vector<std::size_t>& columns, bool distinct) {
    for (const std::size_t k : keys_of[table]) {
      if (keys[k].columns == columns) {
        keys[k].distinct = keys[k].distinct || distinct;
        return k;
      }
    }
    keys.push_back({table, columns, distinct, {}});
    keys_of[table].push_back(keys.size() - 1);
    return keys.size() - 1;
  }
};

RowChecks::RowChecks(const Schema& schema, const PopulationPlan& plan)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.plan = &plan;
  const std::size_t count = plan.tables.size();
  s.keys_of.resize(count);
  s.foreign_of.resize(count);
  std::unordered_map<const Table*, std::size_t> place;
  std::unordered_map<std::string, std::size_t> named;
  for (std::size_t t = 0; t < count; ++t) {
    // With emplace, the first table keeps a name when two names fold alike.
    place.emplace(plan.tables[t].table, t);
    named.emplace(folded(plan.tables[t].table->name), t);
  }
  for (std::size_t t = 0; t < count; ++t) {
    const PlannedTable& planned = plan.tables[t];
    const Table& table = *planned.table;
    std::vector<bool> required(table.columns.size(), false);
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      // Primary key columns must hold a value even when declared nullable.
      required[c] = !table.columns[c].nullable || table.columns[c].primary_key;
    }
    s.required.push_back(std::move(required));
    std::vector<std::vector<std::string>> distinct = table.unique_keys;
    // The primary key goes first; when it is empty, column_places yields nullopt and it is
    // skipped.
    distinct.insert(distinct.begin(), primary_key_of(table));
    for (const auto& names : distinct) {
      if (auto columns = column_places(table, names)) s.key_index(t, *columns, true);
    }
  }
  // Foreign keys in the schema's order.
  for (const Table& table : schema.tables) {
    const auto at = place.find(&table);
    // Schema tables that are not in the plan get no foreign checks.
    if (at == place.end()) continue;
    for (const ForeignKey& key : foreign_keys_of(table)) {
      const auto parent = named.find(folded(key.referenced_table));
      if (parent == named.end()) continue;
      const Table& parent_table = *plan.tables[parent->second].table;
      // Referenced columns are used only when their count matches and none is blank; otherwise the
      // key points at the parent's primary key.
      const bool named_columns =
          key.referenced_columns.size() == key.columns.size() &&
          std::none_of(key.referenced_columns.begin(), key.referenced_columns.end(),
                       [](const std::string& name) { return name.empty(); });
      const auto columns = column_places(table, key.columns);
      const auto parent_columns = column_places(
          parent_table, named_columns ? key.referenced_columns : primary_key_of(parent_table));
      // A key that cannot be matched column for column is dropped without a status entry.
      if (!columns || !parent_columns || columns->size() != parent_columns->size()) continue;
      std::string name = "fk_" + table.name;
      for (const auto& column : key.columns) name += "_" + column;
      s.counts.foreign_keys.push_back({name, table.name, parent_table.name, 0, 0});
      // A parent index made here starts non-distinct, so repeats in the parent are counted only if
      // a primary or unique key also claims those columns.
      s.foreign_of[at->second].push_back({*columns,
                                          s.key_index(parent->second, *parent_columns, false),
                                          s.counts.foreign_keys.size() - 1});
    }
  }
}

RowChecks::~RowChecks() = default;

void RowChecks::check(std::size_t table, const GeneratedRow& row) {
  State& s = *state_;
  const PlannedTable& planned = s.plan->tables[table];
  // id numbers rows across all tables, so finish() can count a failing row once.
  const std::size_t id = s.counts.rows++;
  bool failed = false;
  for (std::size_t c = 0; c < planned.table->columns.size() && c < row.values.size(); ++c) {
    // Columns for which written_column is false are neither NULL-checked nor rule-checked.
    if (!written_column(planned, c)) continue;
    const Value& value = row.values[c];
    const ColumnRule& rule = planned.rules[c];
    if (value.kind == Value::Kind::Null) {
      if (s.required[table][c]) {
        ++s.counts.null_values;
        failed = true;
      }
      continue;
    }
    if (rule.type.kind == TypeClass::Text && rule.type.length > 0 &&
        characters(value.text) > rule.type.length) {
      ++s.counts.long_values;
      failed = true;
    }
    for (const CheckRule& check : rule.checks) {
      if (!meets(value, check)) {
        ++s.counts.check_values;
        failed = true;
      }
    }
  }
  for (const std::size_t k : s.keys_of[table]) {
    KeyIndex& index = s.keys[k];
    auto key = key_of(row.values, index.columns);
    // The key is inserted into non-distinct indexes too, so later foreign lookups find it. A
    // repeat counts only for a distinct key. Keys go in before the foreign lookups below, so a row
    // that points at itself passes.
    if (key && !index.seen.insert(*key).second && index.distinct) {
      ++s.counts.repeated_keys;
      failed = true;
    }
  }
  for (std::size_t f = 0; f < s.foreign_of[table].size(); ++f) {
    const ForeignCheck& check = s.foreign_of[table][f];
    auto key = key_of(row.values, check.columns);
    // A foreign key with any NULL part is neither counted as set nor checked.
    if (!key) continue;
    ++s.counts.foreign_keys[check.status].set_rows;
    if (s.keys[check.parent].seen.count(*key) > 0) continue;
    // Settled at the end, once every parent row is in.
    s.waiting.push_back({*key, table, f, id, failed});
  }
  if (failed) ++s.counts.failed_rows;
}

std::size_t RowChecks::failed_rows() const { return state_->counts.failed_rows; }

PopulationChecks RowChecks::finish() {
  State& s = *state_;
  std::unordered_set<std::size_t> failed;
  // Each waiting key still missing its parent adds one violation. A row counts as failed at most
  // once, and only if check() had not already failed it.
  for (const Waiting& waiting : s.waiting) {
    const ForeignCheck& check = s.foreign_of[waiting.table][waiting.check];
    if (s.keys[check.parent].seen.count(waiting.key) > 0) continue;
    ++s.counts.foreign_keys[check.status].violations;
    ++s.counts.missing_parents;
    if (!waiting.failed && failed.insert(waiting.row).second) ++s.counts.failed_rows;
  }
  // Clearing makes a second call return the same counts without adding to them.
  s.waiting.clear();
  return s.counts;
}

Expected<PopulationChecks> check_population(const Schema& schema, const GenerationSpec& spec,
                                            const CheckProgress& progress) {
  if (auto problem = generation_problem(schema, spec)) return *problem;
  auto plan = plan_population(schema, spec.count);
  if (!plan) return plan.error();
  PopulationRows rows(*plan, spec);
  RowChecks checks(schema, *plan);
  const std::size_t count = plan->tables.size();
  // Reference tables are checked once, before any patient, so patient rows find their reference
  // parents already seen.
  for (std::size_t t = 0; t < count; ++t) {
    if (plan->tables[t].role != TableRole::Reference) continue;
    for (const auto& row : rows.rows(t)) checks.check(t, row);
  }
  // After each add_patient, the rows that rows(t) yields for each non-reference table are checked
  // in plan order.
  for (std::size_t i = 0; i < spec.count; ++i) {
    rows.add_patient(i, true);
    for (std::size_t t = 0; t < count; ++t) {
      if (plan->tables[t].role == TableRole::Reference) continue;
      for (const auto& row : rows.rows(t)) checks.check(t, row);
    }
    const std::size_t done = i + 1;
    // With 2500 patients, progress is called at 1000, 2000 and 2500; with none, it is never
    // called. A stop returns before finish(), so waiting keys are never settled.
    if ((done % kBatch == 0 || done == spec.count) && progress &&
        !progress(done, checks.failed_rows())) {
      return Error{"stopped"};
    }
  }
  return checks.finish();
}

}  // namespace corvane_standins::bridge
