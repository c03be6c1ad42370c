/*
 * Turns a schema into a PopulationPlan for drawing rows. Tables are taken in the order
 * `load_order` gives. Every index the plan holds is a place in that order, converted from schema
 * indexes through an inverse table: links' parents, the patient table, and the encounter,
 * diagnosis and lab tables. Each foreign key column becomes a ParentLink recording the parent
 * column it holds, whether the parent loads later, whether the key is one-to-one and which
 * composite key it belongs to. Keys the order breaks by UPDATE become later columns, and
 * `settle_roles` then marks patient, linked and reference tables.
 */
#include "population/population_rows.hpp"

#include <algorithm>
#include <unordered_map>

#include "ddl/ddl_cursor.hpp"
#include "population/population_order.hpp"

namespace corvane_standins::bridge {
namespace {

// Reference tables get min(count, 25) rows: 10 patients give 10, 1000 give 25.
constexpr std::size_t kReferenceRows = 25;

// Tables by their names folded to lower case; the first of a name wins.
class TableNames {
 public:
  // `emplace` keeps an existing entry, so of "Visit" and "visit" the earlier table is found.
  explicit TableNames(const Schema& schema) {
    for (std::size_t i = 0; i < schema.tables.size(); ++i) {
      index_.emplace(folded(schema.tables[i].name), static_cast<int>(i));
    }
  }
  int find(const std::string& name) const {
    const auto found = index_.find(folded(name));
    return found == index_.end() ? -1 : found->second;
  }

 private:
  std::unordered_map<std::string, int> index_;
};

// The table a foreign key column points at, when it is in the schema and has columns.
int parent_of(const Schema& schema, const TableNames& names, const Column& column) {
  // -1 also for a table without columns, so such a column is planned with no link.
  if (!column.foreign_key) return -1;
  const int parent = names.find(column.referenced_table);
  if (parent < 0 || schema.tables[static_cast<std::size_t>(parent)].columns.empty()) return -1;
  return parent;
}

// Matches by folded name; an empty name skips that pass. Failing that, it falls to the first
// primary key column, else 0: "" on (code, id) with id the key gives 1.
std::size_t parent_column(const Table& parent, const std::string& name) {
  const std::string wanted = folded(name);
  for (std::size_t i = 0; i < parent.columns.size(); ++i) {
    if (!wanted.empty() && folded(parent.columns[i].name) == wanted) return i;
  }
  for (std::size_t i = 0; i < parent.columns.size(); ++i) {
    if (parent.columns[i].primary_key) return i;
  }
  return 0;
}

bool one_to_one(const Schema& schema, const Table& table, const Column& column,
                std::size_t key_columns) {
  // A foreign key that is the whole single-column primary key allows one child per parent.
  // Otherwise the first relationship between the two tables that lists the column decides, by
  // cardinality exactly "one-to-one".
  if (column.primary_key && key_columns == 1) return true;
  const std::string from = folded(table.name);
  const std::string to = folded(column.referenced_table);
  const std::string name = folded(column.name);
  for (const auto& relationship : schema.relationships) {
    if (folded(relationship.from_table) != from || folded(relationship.to_table) != to) continue;
    for (const auto& key : relationship.from_columns) {
      if (folded(key) == name) return relationship.cardinality == "one-to-one";
    }
  }
  return false;
}

// The first table classified "Patient"; else the first without foreign keys; else the first.
std::size_t patient_table(const Schema& schema) {
  // Returns a schema index; `plan_population` turns it into a place.
  for (std::size_t i = 0; i < schema.tables.size(); ++i) {
    if (schema.tables[i].classification == "Patient") return i;
  }
  for (std::size_t i = 0; i < schema.tables.size(); ++i) {
    const auto& columns = schema.tables[i].columns;
    if (std::none_of(columns.begin(), columns.end(),
                     [](const Column& column) { return column.foreign_key; })) {
      return i;
    }
  }
  return 0;
}

RowsFrom rows_from_class(const std::string& classification) {
  if (classification == "Diagnosis") return RowsFrom::Diagnoses;
  if (classification == "Lab") return RowsFrom::Labs;
  if (classification == "Encounter") return RowsFrom::Encounters;
  return RowsFrom::Children;
}

// Roles, drivers and ordinals once every table's links are known.
void settle_roles(PopulationPlan& plan) {
  for (std::size_t t = 0; t < plan.tables.size(); ++t) {
    PlannedTable& table = plan.tables[t];
    if (t == plan.patient) {
      table.role = TableRole::Patient;
      table.rows_from = RowsFrom::Patient;
      continue;
    }
    // The driver is the first link to an earlier non-reference table. Tables are settled in load
    // order, so that parent's role is already final here.
    for (std::size_t l = 0; l < table.links.size() && table.driver < 0; ++l) {
      const ParentLink& link = table.links[l];
      if (!link.back && plan.tables[link.parent].role != TableRole::Reference) {
        table.driver = static_cast<int>(l);
      }
    }
    // Without a driver the table stays Reference with Fixed rows.
    if (table.driver < 0) continue;
    table.role = TableRole::Linked;
    table.rows_from = rows_from_class(table.table->classification);
    const std::size_t driven_by = table.links[static_cast<std::size_t>(table.driver)].parent;
    // Only primary key links set the scope, a later one overriding an earlier one. A key under an
    // Encounter or Children driver numbers rows per parent row; one holding the patient numbers
    // them per patient.
    for (const ParentLink& link : table.links) {
      if (link.back || !table.table->columns[link.column].primary_key) continue;
      const bool under_parent =
          table.rows_from == RowsFrom::Encounters || table.rows_from == RowsFrom::Children;
      if (link.parent == driven_by && under_parent) {
        table.ordinal = OrdinalScope::Parent;
      } else if (link.parent == plan.patient) {
        table.ordinal = OrdinalScope::Patient;
      }
    }
  }
}

}  // namespace

std::vector<std::size_t> insert_positions(const Schema& schema) {
  return load_order(schema).tables;
}

Expected<PopulationPlan> plan_population(const Schema& schema, std::size_t count) {
  if (schema.tables.empty()) return Error{"The schema has no tables"};
  const TableNames names(schema);
  const LoadOrder load = load_order(schema);
  const std::vector<std::size_t>& order = load.tables;
  // Inverse of `order`: order [2, 0, 1] gives place [1, 2, 0].
  std::vector<std::size_t> place(order.size());
  for (std::size_t t = 0; t < order.size(); ++t) place[order[t]] = t;

  PopulationPlan plan;
  plan.patient = place[patient_table(schema)];
  plan.reference_rows = std::min(count, kReferenceRows);
  for (std::size_t t = 0; t < order.size(); ++t) {
    const Table& table = schema.tables[order[t]];
    PlannedTable planned;
    planned.table = &table;
    const auto keys = static_cast<std::size_t>(std::count_if(
        table.columns.begin(), table.columns.end(), [](const Column& c) { return c.primary_key; }));
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      const Column& column = table.columns[c];
      const int parent = parent_of(schema, names, column);
      planned.rules.push_back(column_rule(table, column, parent >= 0, keys == 1));
      if (parent < 0) continue;
      const std::size_t parent_place = place[static_cast<std::size_t>(parent)];
      // Back when the parent is this table or loads after it.
      planned.links.push_back(
          {c, parent_place,
           parent_column(schema.tables[static_cast<std::size_t>(parent)], column.referenced_column),
           parent_place >= t, one_to_one(schema, table, column, keys)});
    }
    const std::vector<ForeignKey> foreign_keys = foreign_keys_of(table);
    // Only keys of two or more columns number their links, so those links take one parent row
    // together; a column in several keys keeps the last.
    for (std::size_t k = 0; k < foreign_keys.size(); ++k) {
      if (foreign_keys[k].columns.size() < 2) continue;
      for (ParentLink& link : planned.links) {
        for (const auto& name : foreign_keys[k].columns) {
          if (same_name(table.columns[link.column].name, name)) link.key = static_cast<int>(k);
        }
      }
    }
    plan.tables.push_back(std::move(planned));
  }
  // Deferred breaks only mark the plan, and OneStatement runs come from `one_statement`. Update
  // breaks list the key's columns as later columns of the holder's place.
  for (const BrokenKey& broken : load.broken) {
    if (broken.how == CycleBreak::Deferred) plan.deferred_keys = true;
    if (broken.how != CycleBreak::Update) continue;
    const Table& table = schema.tables[broken.table];
    const std::vector<ForeignKey> keys = foreign_keys_of(table);
    for (const auto& name : keys[broken.key].columns) {
      for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (same_name(table.columns[c].name, name)) {
          plan.tables[place[broken.table]].later_columns.push_back(c);
        }
      }
    }
  }
  plan.one_statement = load.one_statement;
  settle_roles(plan);
  for (std::size_t t = 0; t < plan.tables.size(); ++t) {
    const auto place = static_cast<int>(t);
    // Patient and reference tables map to Fixed and are skipped; the first linked table of each
    // kind in load order is kept.
    switch (plan.tables[t].role == TableRole::Linked ? plan.tables[t].rows_from : RowsFrom::Fixed) {
      case RowsFrom::Encounters:
        if (plan.encounters < 0) plan.encounters = place;
        break;
      case RowsFrom::Diagnoses:
        if (plan.diagnoses < 0) plan.diagnoses = place;
        break;
      case RowsFrom::Labs:
        if (plan.labs < 0) plan.labs = place;
        break;
      default:
        break;
    }
  }
  // Without a diagnosis table, the encounter table's first diagnosis-code column, if any, gives
  // the visits' reasons.
  if (plan.diagnoses < 0 && plan.encounters >= 0) {
    const auto& rules = plan.tables[static_cast<std::size_t>(plan.encounters)].rules;
    const auto reason = std::find_if(rules.begin(), rules.end(), [](const ColumnRule& rule) {
      return rule.field == Field::DiagnosisCode;
    });
    if (reason != rules.end()) plan.visit_reasons = static_cast<int>(reason - rules.begin());
  }
  return plan;
}

}  // namespace corvane_standins::bridge
