#pragma once
// What a load needs beyond its rows: one transaction, deferred checks where the schema's keys
// allow it, one statement for the tables of a cycle whose keys may neither be NULL nor wait,
// the UPDATEs that set the keys left NULL, and the schema's sequences moved past the ids
// written. For the CSV files, a psql script that loads them in that order.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "population/population_rows.hpp"

namespace corvane_standins::bridge {

inline constexpr const char* kCsvLoadScript = "load.sql";

// Per plan place: its table's rows go in by one statement with others.
std::vector<bool> in_one_statement(const PopulationPlan& plan);
// The run of `one_statement` that holds the place.
std::pair<std::size_t, std::size_t> run_at(const PopulationPlan& plan, std::size_t place);

// One statement inserting the run's tables: `sources[i]` is the VALUES list or SELECT of the
// run's i-th table, "" for none. "" when every source is.
std::string one_statement_insert(const PopulationPlan& plan,
                                 std::pair<std::size_t, std::size_t> run,
                                 const std::vector<std::string>& sources);

// `UPDATE t SET key = v WHERE id = 1;` for the keys of the row that the load wrote NULL; nothing
// when they are NULL, or when the table has no key to find the row by.
void append_later_update(const PlannedTable& table, const GeneratedRow& row,
                         std::optional<Provider> provider, std::string& out);

// "BEGIN;" and, where keys wait, "SET CONSTRAINTS ALL DEFERRED;".
std::string load_opening(const PopulationPlan& plan);
// The sequences' setval and "COMMIT;".
std::string load_closing(const PopulationPlan& plan);

// The psql script that loads the CSV files `names` (plan order) from their folder.
std::string csv_load_script(const PopulationPlan& plan, const std::vector<std::string>& names,
                            const std::string& updates);

}  // namespace corvane_standins::bridge
