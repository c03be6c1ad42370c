#pragma once
// The FHIR resources of the rows of tables that the patients' records do not hold:
// practitioners, medications, coverages, insurance plans, claims and payments.
#include <string>
#include <string_view>
#include <vector>

#include "population/population_fhir_json.hpp"
#include "population/population_rows.hpp"

namespace corvane_standins::bridge {

// The resource each table's rows become; "" for a table that has none of its own (claim
// lines, tables of unknown kind). "Patient", "Encounter", "Condition" and "Observation" come
// from the patients' records (see `from_record`); the others from the rows.
std::string_view resource_kind(const PopulationPlan& plan, std::size_t table);
bool from_record(std::string_view kind);

// A row to be written as a resource, with the ids of the resources its keys point at.
class RowResource {
 public:
  RowResource(const PopulationPlan& plan, const std::vector<std::string_view>& kinds,
              const std::vector<std::vector<std::string>>& ids, std::size_t t,
              const GeneratedRow& row)
      : kinds_(kinds), ids_(ids), table_(plan.tables[t]), row_(row) {}

  // The first value of a column that holds `field`; "" when none.
  std::string value(Field field) const {
    for (std::size_t c = 0; c < table_.rules.size() && c < row_.values.size(); ++c) {
      if (table_.rules[c].field == field && row_.values[c].kind != Value::Kind::Null) {
        return row_.values[c].text;
      }
    }
    return "";
  }
  // The id of the first resource of `kind` that a key of the row points at, or nullptr.
  const std::string* parent(std::string_view kind) const {
    for (std::size_t l = 0; l < table_.links.size() && l < row_.parents.size(); ++l) {
      const std::size_t table = table_.links[l].parent;
      const int index = row_.parents[l];
      if (kinds_[table] != kind || index < 0) continue;
      if (static_cast<std::size_t>(index) < ids_[table].size()) return &ids_[table][index];
    }
    return nullptr;
  }

 private:
  const std::vector<std::string_view>& kinds_;
  const std::vector<std::vector<std::string>>& ids_;
  const PlannedTable& table_;
  const GeneratedRow& row_;
};

// The members of a row's resource of `kind` after its type and id.
void row_body(fhir_json::Object& resource, std::string& out, std::string_view kind,
              const RowResource& row);

}  // namespace corvane_standins::bridge
