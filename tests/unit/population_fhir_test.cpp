// The stand-in Bridge's FHIR bundle holds what a server accepts, whatever shape the schema has:
// every resource of a patient names them (a prescription of an admission too), every table
// with a resource of its own is in it, no resource breaks an R4 invariant, and each resource
// made from a row names that row's table by its name in the schema.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "population/population_render.hpp"
#include "population_fixtures.hpp"

namespace {

using namespace corvane_standins::bridge;
using namespace corvane_standins::bridge::test_support;

nlohmann::json bundle_of(const Schema& schema, const GenerationSpec& spec) {
  auto files = render_population(schema, spec, PopulationFormat::Fhir);
  EXPECT_TRUE(files.ok());
  if (!files.ok() || files.value().size() != 1) return nlohmann::json::object();
  return nlohmann::json::parse(files.value()[0].text);
}

std::string reference_of(const nlohmann::json& resource, const std::string& member) {
  return resource.contains(member) ? resource[member].value("reference", "") : "";
}

// Every string anywhere in `value` that is empty or blank, by where it is.
void blank_strings(const nlohmann::json& value, const std::string& path,
                   std::set<std::string>& found) {
  if (value.is_string()) {
    if (value.get<std::string>().find_first_not_of(" \t") == std::string::npos) found.insert(path);
  } else if (value.is_object()) {
    for (const auto& [key, member] : value.items()) blank_strings(member, path + "." + key, found);
  } else if (value.is_array()) {
    for (const auto& member : value) blank_strings(member, path + "[]", found);
  }
}

TEST(PopulationFhir, EveryResourceHoldsWhatAServerChecks) {
  const std::pair<std::string, Schema> cases[] = {
      {"clinic-demo", library_schema("clinic-demo")},
      {"hospital-ehr", library_schema("hospital-ehr")},
      {"claims-billing", library_schema("claims-billing")},
      {"roundabout", schema_of(ddl_fixture("hospital_named_schemas.sql"))},
  };
  for (const auto& [name, schema] : cases) {
    SCOPED_TRACE(name);
    const nlohmann::json bundle = bundle_of(schema, spec_of(60, 8));
    ASSERT_TRUE(bundle.contains("entry"));
    std::map<std::string, std::string> type_of;     // by full URL
    std::map<std::string, std::string> patient_of;  // an encounter's patient, by full URL
    for (const auto& entry : bundle["entry"]) {
      const auto& resource = entry["resource"];
      type_of[entry["fullUrl"]] = resource["resourceType"];
      if (resource["resourceType"] == "Encounter") {
        patient_of[entry["fullUrl"]] = reference_of(resource, "subject");
      }
    }
    std::set<std::string> blanks;
    for (const auto& entry : bundle["entry"]) {
      const auto& resource = entry["resource"];
      const std::string type = resource["resourceType"];
      blank_strings(resource, type, blanks);
      const std::string subject = type == "Claim"      ? reference_of(resource, "patient")
                                  : type == "Coverage" ? reference_of(resource, "beneficiary")
                                                       : reference_of(resource, "subject");
      if (type == "MedicationRequest" || type == "Procedure" || type == "Claim" ||
          type == "Coverage") {
        EXPECT_EQ(type_of[subject], "Patient") << type << " " << resource.dump();
        // A resource of an encounter belongs to the encounter's patient.
        const std::string encounter = reference_of(resource, "encounter");
        if (!encounter.empty()) EXPECT_EQ(patient_of[encounter], subject) << resource.dump();
      }
      if (type == "Claim") {
        EXPECT_TRUE(resource.contains("created"));
        EXPECT_EQ(resource["insurance"].size(), 1u);
        EXPECT_TRUE(resource["insurance"][0]["coverage"].is_object());
      }
      // ipn-1: a plan has a name or an identifier.
      if (type == "InsurancePlan") {
        EXPECT_TRUE(resource.contains("name") || !resource["identifier"].empty());
      }
      if (type == "PaymentReconciliation") {
        EXPECT_TRUE(resource.contains("created") && resource.contains("paymentDate"));
      }
    }
    EXPECT_TRUE(blanks.empty()) << *blanks.begin();
  }
}

TEST(PopulationFhir, HoldsEveryTableWithAResourceByItsNameInTheSchema) {
  const Schema schema = schema_of(ddl_fixture("hospital_named_schemas.sql"));
  const GenerationSpec spec = spec_of(80, 4);
  const PopulationSummary summary = summarise(schema, spec);
  const nlohmann::json bundle = bundle_of(schema, spec);
  // Per table named by the identifiers' system: the resources made from its rows.
  std::map<std::string, std::map<std::string, std::size_t>> from_table;
  const std::string prefix = "urn:corvane:table:";
  for (const auto& entry : bundle["entry"]) {
    const auto& resource = entry["resource"];
    for (const auto& identifier : resource.value("identifier", nlohmann::json::array())) {
      const std::string system = identifier.value("system", "");
      if (system.rfind(prefix, 0) != 0) continue;
      ++from_table[system.substr(prefix.size())][resource["resourceType"]];
      EXPECT_FALSE(identifier.value("value", "").empty());
    }
  }
  const std::map<std::string, std::string> resource_of = {
      {"hosp.caregiver", "Practitioner"},
      {"hosp.prescriptions", "MedicationRequest"},
      {"hosp.procedures_icd", "Procedure"},
      {"billing.insurance_plans", "InsurancePlan"},
      {"billing.coverages", "Coverage"},
      {"billing.claims", "Claim"},
      {"billing.payments", "PaymentReconciliation"}};
  for (const auto& [table, kind] : resource_of) {
    SCOPED_TRACE(table);
    std::size_t rows = 0;
    for (const auto& entry : summary.table_rows) rows += entry.table == table ? entry.rows : 0;
    EXPECT_GT(rows, 0u);
    EXPECT_EQ(from_table[table], (std::map<std::string, std::size_t>{{kind, rows}}));
  }
  EXPECT_EQ(from_table.size(), resource_of.size());
}

}  // namespace
