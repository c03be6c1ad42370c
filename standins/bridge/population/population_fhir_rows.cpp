#include "population/population_fhir_rows.hpp"

#include <algorithm>

#include "ddl/ddl_cursor.hpp"

namespace corvane_standins::bridge {

using namespace fhir_json;

std::string_view resource_kind(const PopulationPlan& plan, std::size_t t) {
  if (t == plan.patient) return "Patient";
  const int place = static_cast<int>(t);
  if (place == plan.encounters) return "Encounter";
  if (place == plan.diagnoses) return "Condition";
  if (place == plan.labs) return "Observation";
  const PlannedTable& table = plan.tables[t];
  const std::string& kind = table.table->classification;
  const bool of_patient =
      std::any_of(table.links.begin(), table.links.end(),
                  [&](const ParentLink& link) { return link.parent == plan.patient; });
  if (kind == "Provider") return "Practitioner";
  if (kind == "Medication")
    return table.role == TableRole::Reference ? "Medication" : "MedicationRequest";
  if (kind == "Insurance") return of_patient ? "Coverage" : "InsurancePlan";
  if (kind == "Billing") {
    if (of_patient) return "Claim";
    const std::string name = folded(table.table->name);
    if (name.find("pay") != std::string::npos || name.find("remit") != std::string::npos) {
      return "PaymentReconciliation";
    }
  }
  return "";
}

bool from_record(std::string_view kind) {
  return kind == "Patient" || kind == "Encounter" || kind == "Condition" || kind == "Observation";
}

namespace {

// A date or date and time of a row as FHIR writes it.
std::string fhir_time(const std::string& value) {
  return value.find('T') == std::string::npos ? value : value + "Z";
}

void money(Object& resource, std::string_view name, const std::string& amount) {
  if (!amount.empty()) Object(resource.key(name)).raw("value", amount).text("currency", "USD");
}

void maybe_reference(Object& resource, std::string_view name, const std::string* id) {
  if (id != nullptr) reference(resource.key(name), *id);
}

}  // namespace

void row_body(Object& resource, std::string& out, std::string_view kind, const RowResource& row) {
  const std::string* patient = row.parent("Patient");
  const std::string when = row.value(Field::EventDate);
  if (kind == "Practitioner") {
    if (const std::string npi = row.value(Field::Npi); !npi.empty()) {
      resource.key("identifier") += '[';
      Object(out).text("system", "http://hl7.org/fhir/sid/us-npi").text("value", npi);
      out += ']';
    }
    resource.key("name") += '[';
    {
      Object name(out);
      if (const std::string full = row.value(Field::FullName); !full.empty()) {
        name.text("text", full);
      } else {
        name.text("family", row.value(Field::LastName));
        append_string(name.key("given") += '[', row.value(Field::FirstName));
        out += ']';
      }
    }
    out += ']';
  } else if (kind == "Medication" || kind == "MedicationRequest") {
    const std::string code = row.value(Field::DrugCode);
    const std::string name = row.value(Field::DrugName);
    const std::string_view member = kind == "Medication" ? "code" : "medicationCodeableConcept";
    if (kind == "MedicationRequest") resource.text("status", "completed").text("intent", "order");
    if (!code.empty()) {
      concept_of(resource.key(member), "http://www.nlm.nih.gov/research/umls/rxnorm", code, name);
    } else {
      Object(resource.key(member)).text("text", name.empty() ? "Medication" : name);
    }
    if (kind == "Medication") return;
    maybe_reference(resource, "subject", patient);
    maybe_reference(resource, "encounter", row.parent("Encounter"));
    maybe_reference(resource, "requester", row.parent("Practitioner"));
    if (!when.empty()) resource.text("authoredOn", fhir_time(when));
  } else if (kind == "InsurancePlan") {
    resource.text("status", "active");
    if (const std::string name = row.value(Field::PlanName); !name.empty()) {
      resource.text("name", name);
    }
    if (const std::string payer = row.value(Field::Payer); !payer.empty()) {
      Object(resource.key("ownedBy")).text("display", payer);
    }
  } else if (kind == "Coverage") {
    resource.text("status", "active");
    maybe_reference(resource, "beneficiary", patient);
    resource.key("payor") += '[';
    Object(out).text("display", "Payer of the insurance plan");
    out += ']';
    if (!when.empty()) {
      Object period(resource.key("period"));
      period.text("start", fhir_time(when));
      if (const std::string end = row.value(Field::EndDate); !end.empty()) {
        period.text("end", fhir_time(end));
      }
    }
  } else if (kind == "Claim") {
    resource.text("status", "active");
    concept_of(resource.key("type"), "http://terminology.hl7.org/CodeSystem/claim-type",
               "professional", "");
    resource.text("use", "claim");
    maybe_reference(resource, "patient", patient);
    if (!when.empty()) resource.text("created", fhir_time(when));
    if (const std::string* provider = row.parent("Practitioner")) {
      reference(resource.key("provider"), *provider);
    } else {
      Object(resource.key("provider")).text("display", "Billing provider");
    }
    concept_of(resource.key("priority"), "http://terminology.hl7.org/CodeSystem/processpriority",
               "normal", "");
    if (const std::string* coverage = row.parent("Coverage")) {
      resource.key("insurance") += '[';
      {
        Object insurance(out);
        insurance.raw("sequence", "1").raw("focal", "true");
        reference(insurance.key("coverage"), *coverage);
      }
      out += ']';
    }
    if (const std::string* encounter = row.parent("Encounter")) {
      resource.key("item") += '[';
      {
        Object item(out);
        item.raw("sequence", "1");
        Object(item.key("productOrService")).text("text", "Encounter services");
        reference(item.key("encounter") += '[', *encounter);
        out += ']';
      }
      out += ']';
    }
    money(resource, "total", row.value(Field::Money));
  } else if (kind == "PaymentReconciliation") {
    resource.text("status", "active");
    if (!when.empty()) {
      resource.text("created", fhir_time(when)).text("paymentDate", when.substr(0, 10));
    }
    const std::string amount = row.value(Field::Money);
    money(resource, "paymentAmount", amount.empty() ? "0" : amount);
    if (const std::string* claim = row.parent("Claim")) {
      resource.key("detail") += '[';
      {
        Object detail(out);
        Object(detail.key("type")).text("text", "payment");
        reference(detail.key("request"), *claim);
      }
      out += ']';
    }
  }
}

}  // namespace corvane_standins::bridge
