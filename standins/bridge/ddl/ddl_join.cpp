/*
 * Builds the finished schema from the table drafts plus the keys and defaults read from ALTER
 * TABLE statements. join_keys moves the tables into a Joined record and then indexes each table's
 * columns by folded name with pointers into that record, so the tables must not be moved or
 * resized afterwards. Defaults are set first, then keys are applied kind by kind: every primary
 * key, then unique keys, foreign keys and checks, so a foreign key without referenced columns can
 * use the target's finished primary key. Cardinalities are set last, once each table's primary and
 * unique keys are all known. Keys and defaults naming unknown tables or columns produce a
 * line-prefixed note.
 */
#include "ddl/ddl_join.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "core/text_quote.hpp"
#include "ddl/ddl_cursor.hpp"

namespace corvane_standins::bridge {
namespace {

using Kind = KeyClause::Kind;

std::string line_prefix(int line) { return "Line " + std::to_string(line) + ": "; }

// Keys gathered per table while joining; primary holds column names in first-seen order, merged
// across clauses.
struct TableKeys {
  std::vector<std::string> primary;
  std::unordered_set<std::string> unique;  // column_set() of each unique key
};

// Tables by their names folded to lower case.
class TableIndex {
 public:
  // Full names map to the first table with that folded name; a local name held by more than one
  // table maps to -1, so a bare reference to it stays unresolved.
  explicit TableIndex(const std::vector<Table>& tables) {
    for (std::size_t i = 0; i < tables.size(); ++i) {
      index_.emplace(folded(tables[i].name), static_cast<int>(i));
      const auto [local, added] =
          by_local_.emplace(folded(tables[i].local_name), static_cast<int>(i));
      if (!added) local->second = -1;  // more than one schema has it
    }
  }
  int find(const std::string& name) const {
    const auto found = index_.find(folded(name));
    return found == index_.end() ? -1 : found->second;
  }
  // A foreign key's table: by its name, else, when written without a schema, the one table of
  // that name in any schema.
  int find_referenced(const KeyClause& key) const {
    // A name found as written wins; a miss with a written schema stays -1 rather than falling back
    // to the local name.
    if (const int found = find(key.target); found >= 0 || !key.target_schema.empty()) {
      return found;
    }
    const auto local = by_local_.find(folded(key.target));
    return local == by_local_.end() ? -1 : local->second;
  }

 private:
  std::unordered_map<std::string, int> index_;
  std::unordered_map<std::string, int> by_local_;
};

std::string quoted_list(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + quote_text(name);
  return text;
}

// The tables with what is needed to join keys to them.
struct Joined {
  Schema schema;
  TableIndex index;
  // Pointers into schema.tables, taken after the tables were moved into this record.
  std::vector<std::unordered_map<std::string, Column*>> columns;  // per table, names folded
  std::vector<TableKeys> keys;
  // One text of from table, to table and column set per relationship made, to drop duplicates.
  std::unordered_set<std::string> relationship_keys;
};

// The columns of the table named by the key, or nullopt (with a note) when one is missing.
std::optional<std::vector<Column*>> find_columns(const Joined& joined, int table,
                                                 const KeyClause& key, const char* what,
                                                 std::vector<std::string>& notes) {
  std::vector<Column*> columns;
  // Stops at the first unknown column, so a key gets one note however many names are wrong.
  for (const auto& name : key.columns) {
    const auto& index = joined.columns[table];
    const auto found = index.find(folded(name));
    if (found == index.end()) {
      notes.push_back(line_prefix(key.line) + what + " of table " +
                      quote_text(joined.schema.tables[table].name) + " names column " +
                      quote_text(name) + ", which the table does not have; skipped it");
      return std::nullopt;
    }
    columns.push_back(found->second);
  }
  return columns;
}

std::vector<std::string> lowered_sorted(std::vector<std::string> names) {
  for (auto& name : names) name = folded(name);
  std::sort(names.begin(), names.end());
  return names;
}

// One text per set of column names, whatever their order and case.
std::string column_set(const std::vector<std::string>& columns) {
  std::string key;
  for (const auto& column : lowered_sorted(columns)) key += column + '\n';
  return key;
}

std::vector<std::string> names_of(const std::vector<Column*>& columns) {
  std::vector<std::string> names;
  for (const Column* column : columns) names.push_back(column->name);
  return names;
}

void apply_foreign_key(Joined& joined, int holder, const KeyClause& key,
                       std::vector<std::string>& notes) {
  Schema& schema = joined.schema;
  const std::vector<TableKeys>& keys = joined.keys;
  Table& table = schema.tables[holder];
  const auto columns = find_columns(joined, holder, key, "foreign key", notes);
  if (!columns) return;
  // Referenced columns, when written, must match the key's own columns in number; writing none is
  // allowed.
  if (!key.target_columns.empty() && key.target_columns.size() != columns->size()) {
    notes.push_back(line_prefix(key.line) + "foreign key of table " + quote_text(table.name) +
                    " lists " + std::to_string(columns->size()) + " columns but references " +
                    std::to_string(key.target_columns.size()) + "; skipped it");
    return;
  }
  const int target = joined.index.find_referenced(key);
  std::vector<std::string> referenced = key.target_columns;
  // With no referenced columns written, the target's primary key is used when it has as many
  // columns; otherwise each is left empty, so (a, b) against a one-column primary key gives two
  // empty names.
  if (referenced.empty()) {
    const bool known = target >= 0 && keys[target].primary.size() == columns->size();
    referenced = known ? keys[target].primary : std::vector<std::string>(columns->size());
  }
  // The foreign key and the column marks are kept even when the target is unknown, then with the
  // table name as written.
  table.foreign_keys.push_back(ForeignKey{names_of(*columns),
                                          target >= 0 ? schema.tables[target].name : key.target,
                                          referenced, key.deferrable, key.initially_deferred});
  for (std::size_t i = 0; i < columns->size(); ++i) {
    Column& column = *(*columns)[i];
    column.foreign_key = true;
    column.referenced_table = target >= 0 ? schema.tables[target].name : key.target;
    column.referenced_column = referenced[i];
  }
  const std::vector<std::string> from_columns = names_of(*columns);
  if (target < 0) {
    notes.push_back(line_prefix(key.line) + "foreign key " + quote_text(table.name) + " (" +
                    quoted_list(from_columns) + ") references table " + quote_text(key.target) +
                    ", which is not in the script; no relationship was made");
    return;
  }
  const std::string& to = schema.tables[target].name;
  // The same columns of one table pointing at the same table make one relationship, whatever their
  // order or case.
  if (!joined.relationship_keys.insert(table.name + '\n' + to + '\n' + column_set(from_columns))
           .second) {
    return;
  }
  // Primary keys were applied before, so their columns already count as not nullable here.
  const bool optional = std::all_of(columns->begin(), columns->end(),
                                    [](const Column* column) { return column->nullable; });
  // The cardinality stays empty here; join_keys sets it once every key is applied.
  schema.relationships.push_back(Relationship{table.name, to, "", from_columns, optional});
}

void set_default(Joined& joined, const std::string& table_name, const ColumnDefault& value,
                 std::vector<std::string>& notes) {
  const int table = joined.index.find(table_name);
  Column* column = nullptr;
  if (table >= 0) {
    const auto found = joined.columns[table].find(folded(value.column));
    if (found != joined.columns[table].end()) column = found->second;
  }
  if (column == nullptr) {
    notes.push_back(
        line_prefix(value.line) + "default for column " + quote_text(value.column) + " of table " +
        quote_text(table_name) +
        (table < 0 ? ", which is not in the script" : ", which the table does not have") +
        "; skipped it");
    return;
  }
  Column& target = *column;
  target.default_value = value.expression;
  // A default with a sequence makes the column sequence-fed; a later default without one undoes an
  // earlier sequence, so the last default applied wins. Other auto values are left as they were.
  if (!value.sequence.empty()) {
    target.auto_value = AutoValue::Sequence;
    target.sequence = value.sequence;
  } else if (target.auto_value == AutoValue::Sequence) {
    target.auto_value = AutoValue::None;
    target.sequence.clear();
  }
}

}  // namespace

Schema join_keys(std::vector<TableDraft> drafts, const std::vector<PendingKey>& altered,
                 const std::vector<PendingDefault>& defaults, std::vector<std::string>& notes) {
  std::vector<Table> tables;
  std::vector<PendingKey> pending;
  for (auto& draft : drafts) {
    // Each draft's keys go under its table's name, ahead of the altered ones; within one kind they
    // are applied in this order.
    for (auto& key : draft.keys) pending.push_back(PendingKey{draft.table.name, std::move(key)});
    tables.push_back(std::move(draft.table));
  }
  pending.insert(pending.end(), altered.begin(), altered.end());
  TableIndex index(tables);
  // The index was built before the move; it keeps only positions, which the move preserves.
  Joined joined{Schema{std::move(tables), {}}, std::move(index), {}, {}, {}};
  joined.keys.resize(joined.schema.tables.size());
  // Column pointers come from joined.schema after the move, so they point into the tables that are
  // returned.
  for (auto& table : joined.schema.tables) {
    auto& columns = joined.columns.emplace_back();
    for (auto& column : table.columns) columns.emplace(folded(column.name), &column);
  }
  for (const auto& [table_name, value] : defaults) {
    set_default(joined, table_name, value, notes);
  }
  // All primary keys are applied before any foreign key, so keys[t].primary is complete when
  // apply_foreign_key reads it.
  for (const Kind kind : {Kind::Primary, Kind::Unique, Kind::Foreign, Kind::Check}) {
    for (const auto& [table_name, key] : pending) {
      if (key.kind != kind) continue;
      const int table = joined.index.find(table_name);
      const char* what = kind == Kind::Primary   ? "primary key"
                         : kind == Kind::Unique  ? "unique key"
                         : kind == Kind::Foreign ? "foreign key"
                                                 : "check";
      if (table < 0) {
        notes.push_back(line_prefix(key.line) + what + " for table " + quote_text(table_name) +
                        ", which is not in the script; skipped it");
        continue;
      }
      if (kind == Kind::Foreign) {
        apply_foreign_key(joined, table, key, notes);
        continue;
      }
      if (kind == Kind::Check) {
        // Checks are copied to the table without looking at their columns.
        joined.schema.tables[table].checks.push_back(key.check);
        continue;
      }
      const auto columns = find_columns(joined, table, key, what, notes);
      if (!columns) continue;
      if (kind == Kind::Unique) {
        // A unique key over a column set the table already has, in any order or case, is dropped.
        if (joined.keys[table].unique.insert(column_set(names_of(*columns))).second) {
          joined.schema.tables[table].unique_keys.push_back(names_of(*columns));
        }
        continue;
      }
      // Several primary key clauses for one table merge into one key; a column already listed is
      // not added again.
      for (Column* column : *columns) {
        column->primary_key = true;
        column->nullable = false;
        auto& primary = joined.keys[table].primary;
        if (std::find(primary.begin(), primary.end(), column->name) == primary.end()) {
          primary.push_back(column->name);
        }
      }
    }
  }
  for (std::size_t t = 0; t < joined.schema.tables.size(); ++t) {
    joined.schema.tables[t].primary_key = joined.keys[t].primary;
  }
  for (auto& relationship : joined.schema.relationships) {
    // from_table is the name of a table that this index found when the relationship was made, so
    // this lookup does not give -1.
    const TableKeys& from = joined.keys[joined.index.find(relationship.from_table)];
    const std::string columns = column_set(relationship.from_columns);
    // Example: from columns (user_id) on a table whose primary key is (user_id) give one-to-one;
    // the same columns with no matching primary or unique key give many-to-one.
    const bool unique = columns == column_set(from.primary) || from.unique.count(columns) > 0;
    relationship.cardinality = unique ? "one-to-one" : "many-to-one";
  }
  return std::move(joined.schema);
}

}  // namespace corvane_standins::bridge
