#pragma once
// The FHIR resources of the rows of tables that the patients' records do not hold:
// practitioners, medications, procedures, coverages, insurance plans, claims and payments.
#include <string>
#include <string_view>
#include <vector>

#include "population/population_fhir_json.hpp"
#include "population/population_rows.hpp"

namespace corvane_standins::bridge {

// The resource each table's rows become; "" for a table that has none of its own (claim
// lines, tables of unknown kind). "Patient", "Encounter", "Condition" and "Observation" come
// from the patients' records (see `from_record`); the others from the rows. A row of a table
// that reaches the patient through its keys belongs to that patient, directly or not.
std::string_view resource_kind(const PopulationPlan& plan, std::size_t table);
bool from_record(std::string_view kind);

// A row to be written as a resource, with the ids of the resources its keys point at.
class RowResource {
 public:
  RowResource(const PopulationPlan& plan, const std::vector<std::string_view>& kinds,
              const std::vector<std::vector<std::string>>& ids, std::size_t t,
              const GeneratedRow& row)
      : plan_(plan), kinds_(kinds), ids_(ids), table_(plan.tables[t]), row_(row) {}

  // The first value of a column that holds `field`; "" when none.
  std::string value(Field field) const {
    for (std::size_t c = 0; c < table_.rules.size() && c < row_.values.size(); ++c) {
      if (table_.rules[c].field == field && row_.values[c].kind != Value::Kind::Null) {
        return row_.values[c].text;
      }
    }
    return "";
  }
  // The id of the first resource of `kind` that a key of the row points at, or nullptr. Only
  // parents written before the row count: the ids of the others are not the row's patient's yet.
  const std::string* parent(std::string_view kind) const {
    for (std::size_t l = 0; l < table_.links.size() && l < row_.parents.size(); ++l) {
      const std::size_t table = table_.links[l].parent;
      const int index = row_.parents[l];
      if (kinds_[table] != kind || index < 0 || table_.links[l].back) continue;
      if (static_cast<std::size_t>(index) < ids_[table].size()) return &ids_[table][index];
    }
    return nullptr;
  }
  // The patient the row belongs to, through its own key or the rows it hangs under (a
  // prescription of an admission); nullptr for a row of no patient's.
  const std::string* patient() const {
    if (const std::string* direct = parent("Patient")) return direct;
    const auto& patients = ids_[plan_.patient];
    return table_.role == TableRole::Linked && !patients.empty() ? &patients.front() : nullptr;
  }
  // When the row's event happened: its date column, else the start of its span.
  std::string when() const;
  // {"system": "urn:corvane:table:{schema.table}", "value": its primary key}: the row the
  // resource was made from, by its table's name in the schema.
  void identifier(std::string& out) const;

 private:
  const PopulationPlan& plan_;
  const std::vector<std::string_view>& kinds_;
  const std::vector<std::vector<std::string>>& ids_;
  const PlannedTable& table_;
  const GeneratedRow& row_;
};

// The members of a row's resource of `kind` after its type and id.
void row_body(fhir_json::Object& resource, std::string& out, std::string_view kind,
              const RowResource& row);

}  // namespace corvane_standins::bridge
