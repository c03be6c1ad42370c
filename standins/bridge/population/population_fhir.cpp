// The "fhir" file: a Bundle of the population model's patients with their encounters,
// conditions and lab observations, and a resource for every row of the other tables that have
// one (practitioners, medications, procedures, coverages, insurance plans, claims, payments),
// written straight as JSON text (no tree of it is built).
#include "population/population_fhir_json.hpp"
#include "population/population_fhir_rows.hpp"
#include "population/population_render.hpp"
#include "population/population_values.hpp"

namespace corvane_standins::bridge {
namespace {

using namespace fhir_json;

// Arrays are written by hand: `key(...) += '['` opens one, a scoped `Object` writes its braces,
// and the `]` goes to `out` afterwards. The braces around each inner object matter: they make its
// destructor write `}` before the `]` below. Without them the array would be closed inside the
// object.
void patient_body(Object& resource, std::string& out, const Patient& patient) {
  resource.key("identifier") += '[';
  {
    Object identifier(out);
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
  // The temporary `Object` is destroyed at the end of this statement, so its `}` lands before the
  // `]` on the next line.
  Object(out).text("system", "phone").text("value", patient_phone(patient)).text("use", "home");
  out += ']';
  // Only a `sex` of 0 is written as male; any other value is written as female.
  resource.text("gender", patient.sex == 0 ? "male" : "female")
      .text("birthDate", iso_date(patient.birth_day));
  // A `death` of 0 means the patient is alive, so no deceased member is written. Otherwise the
  // moment is written with a "Z" suffix.
  if (patient.death != 0) resource.text("deceasedDateTime", iso_moment(patient.death) + "Z");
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
    // `class` is a single coding object, not an array. It is closed at the end of this block.
    Object coding(resource.key("class"));
    coding.text("system", "http://terminology.hl7.org/CodeSystem/v3-ActCode")
        .text("code", kind.code)
        .text("display", kind.display);
  }
  resource.key("type") += '[';
  // `visit.type` indexes the encounter-type words directly, so it must lie inside that list.
  Object(out).text("text", words(Words::EncounterType)[visit.type]);
  out += ']';
  reference(resource.key("subject"), patient_id);
  // The period carries only a start; no end is written.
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
  // A null `encounter_id` means the diagnosis belongs to no visit, and the member is left out.
  if (encounter_id != nullptr) reference(resource.key("encounter"), *encounter_id);
  resource.text("onsetDateTime", iso_date(draw.day));
}

void observation_body(Object& resource, std::string& out, const LabDraw& draw,
                      const std::string& patient_id, const std::string* encounter_id) {
  const LabTest& test = lab_tests()[draw.test];
  resource.text("status", "final");
  resource.key("category") += '[';
  // `concept_of` writes into `out` right after the `[` opened on `category`, so the concept
  // becomes the array's single element.
  concept_of(out, "http://terminology.hl7.org/CodeSystem/observation-category", "laboratory", "");
  out += ']';
  concept_of(resource.key("code"), "http://loinc.org", test.loinc, test.name);
  reference(resource.key("subject"), patient_id);
  if (encounter_id != nullptr) reference(resource.key("encounter"), *encounter_id);
  resource.text("effectiveDateTime", iso_timestamp(draw.day, draw.second) + "Z");
  // `raw` leaves the tenths text unquoted, so the value is a JSON number.
  Object(resource.key("valueQuantity"))
      .raw("value", tenths_text(draw.tenths))
      .text("unit", test.unit)
      .text("system", "http://unitsofmeasure.org")
      .text("code", test.ucum);
}

}  // namespace

// Every resource is appended to one text in order: rows of reference tables first, then each
// patient's record resources followed by that patient's other table rows. `row_values` becomes
// true when some table has a resource kind that is neither from the record nor a reference table.
// It tells `add_patient` whether per-patient rows are needed at all.
PopulationFile render_fhir(const PopulationPlan& plan, const GenerationSpec& spec) {
  std::string text = R"({"resourceType":"Bundle","type":"collection","entry":[)";
  bool first = true;
  std::vector<std::string_view> kinds;
  bool row_values = false;
  for (std::size_t t = 0; t < plan.tables.size(); ++t) {
    kinds.push_back(resource_kind(plan, t));
    row_values = row_values || (!kinds.back().empty() && !from_record(kinds.back()) &&
                                plan.tables[t].role != TableRole::Reference);
  }
  PopulationRows rows(plan, spec);
  // The ids of each table's resources: a reference table's all, else the patient's.
  std::vector<std::vector<std::string>> ids(plan.tables.size());
  // Each row gets a fresh id, pushed onto `ids[t]` before its `RowResource` is built.
  // `ids[t].back()` is then that row's own entry id.
  const auto write_rows = [&](std::size_t t, Rng& rng) {
    ids[t].clear();
    for (const GeneratedRow& row : rows.rows(t)) {
      ids[t].push_back(uuid_text(rng));
      const RowResource resource(plan, kinds, ids, t, row);
      entry(text, first, ids[t].back(), kinds[t],
            [&](Object& json) { row_body(json, text, kinds[t], resource); });
    }
  };
  // Reference rows draw their ids from the Identifiers stream at index `kMaxPopulationCount + 1`,
  // separate from the per-patient index `i`.
  Rng reference_ids = stream(spec.seed, Stream::Identifiers, kMaxPopulationCount + 1);
  // Reference tables are written before any patient. Their ids then stay in `ids` for the whole
  // run, ready for later rows that point at them.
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
    // One stream per patient, keyed by seed and `i`. The patient, visit, condition, observation
    // and row ids are all drawn from it in this order, so reordering the draws changes every later
    // id.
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
    // `visit_of` maps a diagnosis or lab index to a visit. A negative result yields nullptr, and
    // no encounter reference is written.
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
    // Without per-patient row tables there is nothing more to write for this patient.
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
    // The patient table's ids hold only this patient, so rows of this patient refer to this
    // patient's id.
    ids[plan.patient] = {patient_id};
    by_item(plan.encounters, visit_ids);
    by_item(plan.diagnoses, condition_ids);
    by_item(plan.labs, observation_ids);
    // These rows are written only after the record tables' ids are filled in, and they keep
    // drawing from the patient's stream.
    for (std::size_t t = 0; t < plan.tables.size(); ++t) {
      if (!kinds[t].empty() && !from_record(kinds[t]) &&
          plan.tables[t].role != TableRole::Reference) {
        write_rows(t, rng);
      }
    }
  }
  // Closes the `entry` array and the Bundle object opened at the start.
  text += "\n]}\n";
  return {"population.json", std::move(text)};
}

}  // namespace corvane_standins::bridge
