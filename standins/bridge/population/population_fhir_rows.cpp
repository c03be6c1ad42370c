/*
 * Decides which FHIR resource each planned table's rows become and writes the body of those
 * resources that are not built from a patient record. `resource_kind` checks the plan's patient,
 * encounter, diagnosis and lab places first, then the table's classification and role. An empty
 * kind means the table gets no resources. `row_body` always writes an identifier array, then the
 * members for the kind, using the row's column values, its parents' ids and its time.
 */
#include "population/population_fhir_rows.hpp"

#include <algorithm>
#include <cctype>

#include "ddl/ddl_cursor.hpp"

namespace corvane_standins::bridge {

using namespace fhir_json;

namespace {

// Uses the local name when there is one. Any folded name containing "pay" or "remit" counts, so a
// name that merely includes "pay", such as one for a payer, counts too.
bool payment_table(const Table& table) {
  const std::string name = folded(table.local_name.empty() ? table.name : table.local_name);
  return name.find("pay") != std::string::npos || name.find("remit") != std::string::npos;
}

}  // namespace

std::string_view resource_kind(const PopulationPlan& plan, std::size_t t) {
  if (t == plan.patient) return "Patient";
  const int place = static_cast<int>(t);
  if (place == plan.encounters) return "Encounter";
  if (place == plan.diagnoses) return "Condition";
  if (place == plan.labs) return "Observation";
  const PlannedTable& table = plan.tables[t];
  const std::string& kind = table.table->classification;
  const bool of_patient = table.role == TableRole::Linked;
  if (kind == "Provider") return "Practitioner";
  // A medication reference table becomes `Medication`. A table in any other role becomes
  // `MedicationRequest`.
  if (kind == "Medication")
    return table.role == TableRole::Reference ? "Medication" : "MedicationRequest";
  if (kind == "Procedure") return of_patient ? "Procedure" : "";
  // A linked insurance table holds patients' coverages; any other becomes `InsurancePlan`.
  if (kind == "Insurance") return of_patient ? "Coverage" : "InsurancePlan";
  if (kind == "Billing") {
    if (payment_table(*table.table)) return "PaymentReconciliation";
    // The lines of a claim are part of it.
    const bool of_claim =
        std::any_of(table.links.begin(), table.links.end(), [&](const auto& link) {
          // Only forward links are followed. The `link.parent != t` test keeps a table that links
          // to itself from recursing into its own kind.
          return !link.back && link.parent != t && resource_kind(plan, link.parent) == "Claim";
        });
    // A linked billing table that is neither a payment table nor under a claim becomes a `Claim`.
    // Every other billing table falls through to no resource.
    if (of_patient && !of_claim) return "Claim";
  }
  return "";
}

bool from_record(std::string_view kind) {
  return kind == "Patient" || kind == "Encounter" || kind == "Condition" || kind == "Observation";
}

namespace {

// A date or date and time of a row as FHIR writes it.
std::string fhir_time(const std::string& value) {
  // A value containing "T" is a date and time and gets "Z"; a bare date such as "2021-03-04" stays
  // as it is.
  return value.find('T') == std::string::npos ? value : value + "Z";
}

void money(Object& resource, std::string_view name, const std::string& amount) {
  // An empty amount leaves the member out. The amount is written unquoted, as a number.
  if (!amount.empty()) Object(resource.key(name)).raw("value", amount).text("currency", "USD");
}

void maybe_reference(Object& resource, std::string_view name, const std::string* id) {
  if (id != nullptr) reference(resource.key(name), *id);
}

// A name that fits in a URI: letters, digits and "-._~" as they are, other bytes escaped.
std::string uri_part(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The cast to unsigned char keeps `isalnum` defined for bytes above 0x7F. Those bytes, like a
    // space, fall through and are written as %XX in capital hex: a space becomes "%20".
    if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

}  // namespace

std::string RowResource::when() const {
  // A column read as an event date wins. Otherwise the span start is split into a day and a second
  // of the day: `start` = 2 × `kDaySeconds` + 30 gives day 2, second 30.
  if (std::string date = value(Field::EventDate); !date.empty()) return date;
  const auto day = static_cast<std::int32_t>(row_.span.start / kDaySeconds);
  return iso_timestamp(day, static_cast<std::int32_t>(row_.span.start % kDaySeconds));
}

void RowResource::identifier(std::string& out) const {
  std::string key;
  // Non-null primary-key values are joined with "|" in column order: keys "12" and "3" give
  // "12|3". The loop stops at the shorter of the rules and the values.
  for (std::size_t c = 0; c < table_.rules.size() && c < row_.values.size(); ++c) {
    if (!table_.table->columns[c].primary_key || row_.values[c].kind == Value::Kind::Null) continue;
    key += (key.empty() ? "" : "|") + row_.values[c].text;
  }
  // A table without a key: the row's place in it.
  if (key.empty()) key = std::to_string(row_.local + 1);
  Object(out)
      .text("system", "urn:corvane:table:" + uri_part(table_.table->name))
      .text("value", key);
}

namespace {

// A practitioner's name as the row gives it; none when it gives none.
void practitioner_name(Object& resource, std::string& out, const RowResource& row) {
  const std::string full = row.value(Field::FullName);
  const std::string family = row.value(Field::LastName);
  const std::string given = row.value(Field::FirstName);
  if (full.empty() && family.empty() && given.empty()) return;
  resource.key("name") += '[';
  {
    Object name(out);
    if (!full.empty()) name.text("text", full);
    if (!family.empty()) name.text("family", family);
    if (!given.empty()) {
      append_string(name.key("given") += '[', given);
      out += ']';
    }
  }
  out += ']';
}

void medication(Object& resource, std::string& out, std::string_view kind, const RowResource& row) {
  const std::string code = row.value(Field::DrugCode);
  const std::string name = row.value(Field::DrugName);
  // The code member is named `code` on a `Medication` but `medicationCodeableConcept` on a
  // request.
  const std::string_view member = kind == "Medication" ? "code" : "medicationCodeableConcept";
  if (kind == "MedicationRequest") resource.text("status", "completed").text("intent", "order");
  if (!code.empty()) {
    concept_of(resource.key(member), "http://www.nlm.nih.gov/research/umls/rxnorm", code, name);
  } else {
    // Without a drug code, only a text is written: the drug's name, or "Medication" when that is
    // empty too.
    Object(resource.key(member)).text("text", name.empty() ? "Medication" : name);
  }
  // A `Medication` has no patient, encounter, requester or date; only requests go on.
  if (kind == "Medication") return;
  maybe_reference(resource, "subject", row.patient());
  maybe_reference(resource, "encounter", row.parent("Encounter"));
  maybe_reference(resource, "requester", row.parent("Practitioner"));
  resource.text("authoredOn", fhir_time(row.when()));
}

void claim(Object& resource, std::string& out, const RowResource& row) {
  resource.text("status", "active");
  concept_of(resource.key("type"), "http://terminology.hl7.org/CodeSystem/claim-type",
             "professional", "");
  resource.text("use", "claim");
  maybe_reference(resource, "patient", row.patient());
  resource.text("created", fhir_time(row.when()));
  // `provider` is always written. Without a parent practitioner row it holds only a display text.
  if (const std::string* provider = row.parent("Practitioner")) {
    reference(resource.key("provider"), *provider);
  } else {
    Object(resource.key("provider")).text("display", "Billing provider");
  }
  concept_of(resource.key("priority"), "http://terminology.hl7.org/CodeSystem/processpriority",
             "normal", "");
  // A claim names the coverage it is made under; one without names none on file.
  resource.key("insurance") += '[';
  {
    Object insurance(out);
    insurance.raw("sequence", "1").raw("focal", "true");
    if (const std::string* coverage = row.parent("Coverage")) {
      reference(insurance.key("coverage"), *coverage);
    } else {
      Object(insurance.key("coverage")).text("display", "No coverage on file");
    }
  }
  out += ']';
  // A claim gets an item only when it has a parent encounter; the item points at that encounter.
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
  // The total is left out when the row has no money value.
  money(resource, "total", row.value(Field::Money));
}

}  // namespace

void row_body(Object& resource, std::string& out, std::string_view kind, const RowResource& row) {
  resource.key("identifier") += '[';
  if (kind == "Practitioner") {
    // An NPI identifier comes first, and the comma separates it from the table identifier. That
    // identifier is always written, so the array is never empty.
    if (const std::string npi = row.value(Field::Npi); !npi.empty()) {
      Object(out).text("system", "http://hl7.org/fhir/sid/us-npi").text("value", npi);
      out += ',';
    }
  }
  row.identifier(out);
  out += ']';
  if (kind == "Practitioner") {
    practitioner_name(resource, out, row);
  } else if (kind == "Medication" || kind == "MedicationRequest") {
    medication(resource, out, kind, row);
  } else if (kind == "Procedure") {
    resource.text("status", "completed");
    const std::string code = row.value(Field::Cpt);
    // A CPT code is preferred. Otherwise a plain code column becomes text; with neither, no `code`
    // is written.
    if (!code.empty()) {
      concept_of(resource.key("code"), "http://www.ama-assn.org/go/cpt", code, "");
    } else if (const std::string text = row.value(Field::Code); !text.empty()) {
      Object(resource.key("code")).text("text", text);
    }
    maybe_reference(resource, "subject", row.patient());
    maybe_reference(resource, "encounter", row.parent("Encounter"));
    resource.text("performedDateTime", fhir_time(row.when()));
  } else if (kind == "InsurancePlan") {
    resource.text("status", "active");
    const std::string name = row.value(Field::PlanName);
    const std::string payer = row.value(Field::Payer);
    if (!name.empty()) resource.text("name", name);
    if (!payer.empty()) Object(resource.key("ownedBy")).text("display", payer);
  } else if (kind == "Coverage") {
    resource.text("status", "active");
    maybe_reference(resource, "beneficiary", row.patient());
    resource.key("payor") += '[';
    Object(out).text("display", "Payer of the insurance plan");
    out += ']';
    // The period object is closed when this branch ends, after its optional end.
    Object period(resource.key("period"));
    period.text("start", fhir_time(row.when()));
    if (const std::string end = row.value(Field::EndDate); !end.empty()) {
      period.text("end", fhir_time(end));
    }
  } else if (kind == "Claim") {
    claim(resource, out, row);
  } else if (kind == "PaymentReconciliation") {
    const std::string when = row.when();
    resource.text("status", "active");
    // `paymentDate` takes the first 10 characters of the time, its date part.
    resource.text("created", fhir_time(when)).text("paymentDate", when.substr(0, 10));
    const std::string amount = row.value(Field::Money);
    // A missing amount is written as 0, so `paymentAmount` is always present.
    money(resource, "paymentAmount", amount.empty() ? "0" : amount);
    // A detail is written only when the row has a parent claim to point at.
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
