// The "fhir" file: a Bundle of the population model's patients with their encounters,
// conditions and lab observations, and a resource for every row of the other tables that have
// one (practitioners, medications, coverages, insurance plans, claims, payments), written
// straight as JSON text (no tree of it is built).
#include <algorithm>
#include <cstdio>

#include "ddl_cursor.hpp"
#include "population_render.hpp"
#include "population_values.hpp"

namespace corvane_standins::bridge {
namespace {

void append_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(text, plain, i - plain);
    plain = i + 1;
    if (byte >= 0x20) {
      out += '\\';
      out += static_cast<char>(byte);
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
    out += escaped;
  }
  out.append(text, plain);
  out += '"';
}

// One JSON object, written member by member and closed when it goes out of scope.
class Object {
 public:
  // The opening brace is written on construction and the closing one on destruction, so an inner
  // object must go out of scope before its parent writes the next member. This is why nested
  // objects sit in their own braces, and why a temporary Object(out).text(...) is closed at the
  // end of its statement, before the following ']' is appended.
  explicit Object(std::string& out) : out_(out) { out_ += '{'; }
  // With copying deleted and no move declared, each Object writes its closing brace exactly once.
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object() { out_ += '}'; }

  Object& text(std::string_view name, std::string_view value) {
    append_string(key(name), value);
    return *this;
  }
  // A number, an array or an object as JSON text.
  Object& raw(std::string_view name, std::string_view json) {
    // The value goes in unchanged, so it must already be valid JSON text, such as "5.6" from
    // tenths_text or "true".
    key(name) += json;
    return *this;
  }
  // The member's name; the caller writes its value.
  std::string& key(std::string_view name) {
    // Every member but the first is preceded by a comma. The caller must write exactly one value
    // after each key(), or the JSON is broken.
    if (!first_) out_ += ',';
    first_ = false;
    append_string(out_, name);
    out_ += ':';
    return out_;
  }

 private:
  std::string& out_;
  bool first_ = true;
};

void concept_of(std::string& out, std::string_view system, std::string_view code,
                std::string_view display) {
  // A CodeableConcept with a single coding. A display, when given, appears both in the coding and
  // as the concept's text; an empty display leaves out both.
  Object concept_json(out);
  concept_json.key("coding") += '[';
  {
    Object coding(out);
    coding.text("system", system).text("code", code);
    if (!display.empty()) coding.text("display", display);
  }
  out += ']';
  if (!display.empty()) concept_json.text("text", display);
}

void reference(std::string& out, std::string_view id) {
  Object json(out);
  // Uses the same "urn:uuid:" form that entry() gives each fullUrl, so the reference points at an
  // entry of the same bundle.
  json.text("reference", "urn:uuid:" + std::string(id));
}

// {"fullUrl": ..., "resource": {"resourceType": ..., "id": ..., ...}}: `body` adds the rest.
template <class Body>
void entry(std::string& out, bool& first, const std::string& id, std::string_view type, Body body) {
  // `first` is shared by the whole bundle: each entry starts on a new line, and every entry after
  // the first has a comma before it.
  out += first ? "\n" : ",\n";
  first = false;
  Object json(out);
  json.text("fullUrl", "urn:uuid:" + id);
  // resource is declared after json, so it is destroyed first and the resource closes before its
  // entry does.
  Object resource(json.key("resource"));
  resource.text("resourceType", type).text("id", id);
  body(resource);
}

void patient_body(Object& resource, std::string& out, const Patient& patient) {
  resource.key("identifier") += '[';
  {
    Object identifier(out);
    // The medical record number goes out as an identifier of type MR, such as "MRN0000042".
    concept_of(identifier.key("type"), "http://terminology.hl7.org/CodeSystem/v2-0203", "MR", "");
    identifier.text("value", patient_mrn(patient));
  }
  out += ']';
  resource.key("name") += '[';
  {
    Object name(out);
    name.text("use", "official").text("family", patient_last_name(patient));
    append_string(name.key("given") += '[', patient_first_name(patient));
    out += ']';
  }
  out += ']';
  resource.key("telecom") += '[';
  // A temporary, so its object closes before the ']' that follows.
  Object(out).text("system", "phone").text("value", patient_phone(patient)).text("use", "home");
  out += ']';
  // Sex 0 gives "male" and any other value "female", in the order of kSexes.
  resource.text("gender", patient.sex == 0 ? "male" : "female")
      .text("birthDate", iso_date(patient.birth_day));
  resource.key("address") += '[';
  {
    Object address(out);
    append_string(address.key("line") += '[', patient_street(patient));
    out += ']';
    address.text("city", patient_city(patient))
        .text("state", patient_state_code(patient))
        .text("postalCode", patient_zip(patient))
        .text("country", "US");
  }
  out += ']';
}

void encounter_body(Object& resource, std::string& out, const Visit& visit,
                    const std::string& patient_id) {
  const VisitClass kind = visit_class(visit);
  resource.text("status", "finished");
  {
    Object coding(resource.key("class"));
    coding.text("system", "http://terminology.hl7.org/CodeSystem/v3-ActCode")
        .text("code", kind.code)
        .text("display", kind.display);
  }
  resource.key("type") += '[';
  // visit.type indexes the EncounterType words.
  Object(out).text("text", words(Words::EncounterType)[visit.type]);
  out += ']';
  reference(resource.key("subject"), patient_id);
  // iso_timestamp writes no zone, so "Z" is appended.
  Object(resource.key("period")).text("start", iso_timestamp(visit.day, visit.second) + "Z");
}

void condition_body(Object& resource, const DiagnosisDraw& draw, const std::string& patient_id,
                    const std::string* encounter_id) {
  const Condition& condition = conditions()[draw.condition];
  concept_of(resource.key("clinicalStatus"),
             "http://terminology.hl7.org/CodeSystem/condition-clinical", "active", "");
  concept_of(resource.key("code"), "http://hl7.org/fhir/sid/icd-10-cm", condition.code,
             condition.label);
  reference(resource.key("subject"), patient_id);
  // The encounter is referenced only when the diagnosis matched a visit.
  if (encounter_id != nullptr) reference(resource.key("encounter"), *encounter_id);
  resource.text("onsetDateTime", iso_date(draw.day));
}

void observation_body(Object& resource, std::string& out, const LabDraw& draw,
                      const std::string& patient_id, const std::string* encounter_id) {
  const LabTest& test = lab_tests()[draw.test];
  resource.text("status", "final");
  resource.key("category") += '[';
  // The category is an array with one laboratory concept.
  concept_of(out, "http://terminology.hl7.org/CodeSystem/observation-category", "laboratory", "");
  out += ']';
  concept_of(resource.key("code"), "http://loinc.org", test.loinc, test.name);
  reference(resource.key("subject"), patient_id);
  if (encounter_id != nullptr) reference(resource.key("encounter"), *encounter_id);
  resource.text("effectiveDateTime", iso_timestamp(draw.day, draw.second) + "Z");
  // The value is written raw, so it is a JSON number: 56 tenths become 5.6.
  Object(resource.key("valueQuantity"))
      .raw("value", tenths_text(draw.tenths))
      .text("unit", test.unit)
      .text("system", "http://unitsofmeasure.org")
      .text("code", test.ucum);
}

// The resource each table's rows become; "" for a table that has none of its own (claim
// lines, tables of unknown kind). Patients, encounters, conditions and lab observations come
// from the patients' records; the others from the rows.
std::string_view resource_kind(const PopulationPlan& plan, std::size_t t) {
  // The patient table and the three record tables are matched by their positions in the plan
  // first, so their classification is never looked at.
  if (t == plan.patient) return "Patient";
  const int place = static_cast<int>(t);
  if (place == plan.encounters) return "Encounter";
  if (place == plan.diagnoses) return "Condition";
  if (place == plan.labs) return "Observation";
  const PlannedTable& table = plan.tables[t];
  const std::string& kind = table.table->classification;
  // True when any key of the table points at the patient table.
  const bool of_patient =
      std::any_of(table.links.begin(), table.links.end(),
                  [&](const ParentLink& link) { return link.parent == plan.patient; });
  if (kind == "Provider") return "Practitioner";
  // A reference table of medications describes drugs; any other table of them holds orders.
  if (kind == "Medication")
    return table.role == TableRole::Reference ? "Medication" : "MedicationRequest";
  // Insurance tied to a patient is that patient's coverage; otherwise it describes plans.
  if (kind == "Insurance") return of_patient ? "Coverage" : "InsurancePlan";
  // A billing table tied to a patient holds claims; otherwise only a name containing "pay" or
  // "remit" makes it payments, and any other billing table gets no resource.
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
  // The four kinds that are built from the patient model and not from table rows.
  return kind == "Patient" || kind == "Encounter" || kind == "Condition" || kind == "Observation";
}

// A row to be written as a resource, with the ids of the resources its keys point at.
class RowResource {
 public:
  // Keeps references only, so kinds and ids must outlive it, and ids may still grow while it is in
  // use.
  RowResource(const PopulationPlan& plan, const std::vector<std::string_view>& kinds,
              const std::vector<std::vector<std::string>>& ids, std::size_t t,
              const GeneratedRow& row)
      : kinds_(kinds), ids_(ids), table_(plan.tables[t]), row_(row) {}

  // The first value of a column that holds `field`; "" when none.
  std::string value(Field field) const {
    // Rules and values run side by side by column, and the scan stops at the shorter. A null is
    // skipped, so a later column holding the same field can still answer.
    for (std::size_t c = 0; c < table_.rules.size() && c < row_.values.size(); ++c) {
      if (table_.rules[c].field == field && row_.values[c].kind != Value::Kind::Null) {
        return row_.values[c].text;
      }
    }
    return "";
  }
  // The id of the first resource of `kind` that a key of the row points at, or nullptr.
  const std::string* parent(std::string_view kind) const {
    // Links and parent indexes run side by side. An index below 0 means no parent row, and an
    // index past the ids gathered for that table is skipped; the pointer returned points into ids.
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

// A date or date and time of a row as FHIR writes it.
std::string fhir_time(const std::string& value) {
  // "2025-03-14" stays as it is and "2025-03-14T09:30:00" gets a "Z".
  return value.find('T') == std::string::npos ? value : value + "Z";
}

void money(Object& resource, std::string_view name, const std::string& amount) {
  // The amount is written raw, so it must be numeric text; an empty amount leaves the member out.
  if (!amount.empty()) Object(resource.key(name)).raw("value", amount).text("currency", "USD");
}

void maybe_reference(Object& resource, std::string_view name, const std::string* id) {
  if (id != nullptr) reference(resource.key(name), *id);
}

void row_body(Object& resource, std::string& out, std::string_view kind, const RowResource& row) {
  // The patient table's ids hold only the current patient, so any row keyed to a patient gets that
  // patient's id.
  const std::string* patient = row.parent("Patient");
  const std::string when = row.value(Field::EventDate);
  if (kind == "Practitioner") {
    // An NPI identifier only when the row has one.
    if (const std::string npi = row.value(Field::Npi); !npi.empty()) {
      resource.key("identifier") += '[';
      Object(out).text("system", "http://hl7.org/fhir/sid/us-npi").text("value", npi);
      out += ']';
    }
    resource.key("name") += '[';
    {
      Object name(out);
      // The full name is used when the row has one; otherwise the family and given names.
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
    // A drug definition keeps its code under "code"; an order keeps it under
    // "medicationCodeableConcept".
    const std::string_view member = kind == "Medication" ? "code" : "medicationCodeableConcept";
    if (kind == "MedicationRequest") resource.text("status", "completed").text("intent", "order");
    if (!code.empty()) {
      concept_of(resource.key(member), "http://www.nlm.nih.gov/research/umls/rxnorm", code, name);
    } else {
      // Without a code only a text is written, "Medication" when the name is empty too.
      Object(resource.key(member)).text("text", name.empty() ? "Medication" : name);
    }
    // Drug definitions stop here; what follows belongs to orders only.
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
    // The payer is a fixed display, not a reference.
    Object(out).text("display", "Payer of the insurance plan");
    out += ']';
    // A period only when the row has an event date, and an end only inside that period.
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
    // The provider is a reference when the row is keyed to a practitioner, else a display
    // placeholder.
    if (const std::string* provider = row.parent("Practitioner")) {
      reference(resource.key("provider"), *provider);
    } else {
      Object(resource.key("provider")).text("display", "Billing provider");
    }
    concept_of(resource.key("priority"), "http://terminology.hl7.org/CodeSystem/processpriority",
               "normal", "");
    // Insurance only when the row is keyed to a coverage, as the one focal entry with sequence 1.
    if (const std::string* coverage = row.parent("Coverage")) {
      resource.key("insurance") += '[';
      {
        Object insurance(out);
        insurance.raw("sequence", "1").raw("focal", "true");
        reference(insurance.key("coverage"), *coverage);
      }
      out += ']';
    }
    // A single item that points at the encounter, only when the row is keyed to one.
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
      // paymentDate takes the first ten characters, the date part of a value like
      // "2025-03-14T09:30:00".
      resource.text("created", fhir_time(when)).text("paymentDate", when.substr(0, 10));
    }
    const std::string amount = row.value(Field::Money);
    // paymentAmount is always written, as 0 when the row has no amount.
    money(resource, "paymentAmount", amount.empty() ? "0" : amount);
    // The detail points back at the claim only when the row is keyed to one.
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

}  // namespace

PopulationFile render_fhir(const PopulationPlan& plan, const GenerationSpec& spec) {
  // The Bundle is left open here; entries are appended and the closing brackets come at the end.
  std::string text = R"({"resourceType":"Bundle","type":"collection","entry":[)";
  bool first = true;
  std::vector<std::string_view> kinds;
  bool row_values = false;
  // kinds holds each table's resource by position. row_values turns true when some table outside
  // the patient's records and not a reference table gets a resource, and it is passed to
  // add_patient.
  for (std::size_t t = 0; t < plan.tables.size(); ++t) {
    kinds.push_back(resource_kind(plan, t));
    row_values = row_values || (!kinds.back().empty() && !from_record(kinds.back()) &&
                                plan.tables[t].role != TableRole::Reference);
  }
  PopulationRows rows(plan, spec);
  // The ids of each table's resources: a reference table's all, else the patient's.
  std::vector<std::vector<std::string>> ids(plan.tables.size());
  // Rebuilds ids[t] from this table's rows: each row's id is drawn just before its entry is
  // written, so the rows take ids from the stream in row order.
  const auto write_rows = [&](std::size_t t, Rng& rng) {
    ids[t].clear();
    for (const GeneratedRow& row : rows.rows(t)) {
      ids[t].push_back(uuid_text(rng));
      const RowResource resource(plan, kinds, ids, t, row);
      entry(text, first, ids[t].back(), kinds[t],
            [&](Object& json) { row_body(json, text, kinds[t], resource); });
    }
  };
  // Reference tables are written once, before any patient, from an Identifiers stream whose index
  // differs from every patient's index. Their ids stay in ids for the whole run, so rows of every
  // patient can point at them.
  Rng reference_ids = stream(spec.seed, Stream::Identifiers, kMaxPopulationCount + 1);
  for (std::size_t t = 0; t < plan.tables.size(); ++t) {
    if (!kinds[t].empty() && plan.tables[t].role == TableRole::Reference) {
      write_rows(t, reference_ids);
    }
  }
  std::vector<std::string> visit_ids;
  std::vector<std::string> condition_ids;
  std::vector<std::string> observation_ids;
  for (std::size_t i = 0; i < spec.count; ++i) {
    // Room for the rest at the size so far, so that the text is not copied as it grows.
    if (i == 1000) text.reserve(text.size() / i * spec.count * 11 / 10);
    const PatientRecord& record = rows.add_patient(i, row_values);
    const Patient& patient = record.patient;
    // All ids of one patient come from this stream in a fixed order: the patient, the visits, the
    // conditions, the observations and then the row tables, so changing that order changes the
    // ids.
    Rng rng = stream(spec.seed, Stream::Identifiers, i);
    const std::string patient_id = uuid_text(rng);
    entry(text, first, patient_id, "Patient",
          [&](Object& resource) { patient_body(resource, text, patient); });
    visit_ids.clear();
    for (const Visit& visit : record.visits) {
      visit_ids.push_back(uuid_text(rng));
      entry(text, first, visit_ids.back(), "Encounter",
            [&](Object& resource) { encounter_body(resource, text, visit, patient_id); });
    }
    // The k-th diagnosis or lab is matched to a visit through visit_of; -1 gives no encounter
    // reference.
    const auto visit_id = [&](std::size_t item) {
      const int visit = visit_of(item, record.visits);
      return visit < 0 ? nullptr : &visit_ids[static_cast<std::size_t>(visit)];
    };
    condition_ids.clear();
    for (std::size_t k = 0; k < patient.diagnosis_count; ++k) {
      condition_ids.push_back(uuid_text(rng));
      entry(text, first, condition_ids.back(), "Condition", [&](Object& resource) {
        condition_body(resource, patient.diagnosis_draws[k], patient_id, visit_id(k));
      });
    }
    observation_ids.clear();
    for (std::size_t k = 0; k < patient.lab_count; ++k) {
      observation_ids.push_back(uuid_text(rng));
      entry(text, first, observation_ids.back(), "Observation", [&](Object& resource) {
        observation_body(resource, text, patient.lab_draws[k], patient_id, visit_id(k));
      });
    }
    if (!row_values) continue;
    // The rows of the record's tables stand for its resources.
    const auto by_item = [&](int table, const std::vector<std::string>& items) {
      if (table < 0) return;
      auto& table_ids = ids[static_cast<std::size_t>(table)];
      table_ids.clear();
      for (const GeneratedRow& row : rows.rows(static_cast<std::size_t>(table))) {
        const bool known = row.item >= 0 && static_cast<std::size_t>(row.item) < items.size();
        table_ids.push_back(known ? items[static_cast<std::size_t>(row.item)] : std::string());
      }
    };
    // Only this patient's id is kept, so row keys that point at the patient table resolve to it.
    ids[plan.patient] = {patient_id};
    by_item(plan.encounters, visit_ids);
    by_item(plan.diagnoses, condition_ids);
    by_item(plan.labs, observation_ids);
    // The patient's row tables follow in plan order once the record ids are set, drawing their ids
    // from the same stream.
    for (std::size_t t = 0; t < plan.tables.size(); ++t) {
      if (!kinds[t].empty() && !from_record(kinds[t]) &&
          plan.tables[t].role != TableRole::Reference) {
        write_rows(t, rng);
      }
    }
  }
  // Closes the entry array and the Bundle; the whole text becomes population.json.
  text += "\n]}\n";
  return {"population.json", std::move(text)};
}

}  // namespace corvane_standins::bridge
