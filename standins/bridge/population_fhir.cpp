// The "fhir" file: a Bundle of the population model's patients with their encounters,
// conditions and lab observations, written straight as JSON text (no tree of it is built).
#include <cstdio>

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
  explicit Object(std::string& out) : out_(out) { out_ += '{'; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object() { out_ += '}'; }

  Object& text(std::string_view name, std::string_view value) {
    append_string(key(name), value);
    return *this;
  }
  // A number, an array or an object as JSON text.
  Object& raw(std::string_view name, std::string_view json) {
    key(name) += json;
    return *this;
  }
  // The member's name; the caller writes its value.
  std::string& key(std::string_view name) {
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
  json.text("reference", "urn:uuid:" + std::string(id));
}

// {"fullUrl": ..., "resource": {"resourceType": ..., "id": ..., ...}}: `body` adds the rest.
template <class Body>
void entry(std::string& out, bool& first, const std::string& id, std::string_view type, Body body) {
  out += first ? "\n" : ",\n";
  first = false;
  Object json(out);
  json.text("fullUrl", "urn:uuid:" + id);
  Object resource(json.key("resource"));
  resource.text("resourceType", type).text("id", id);
  body(resource);
}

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
  Object(out).text("system", "phone").text("value", patient_phone(patient)).text("use", "home");
  out += ']';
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
  Object(out).text("text", words(Words::EncounterType)[visit.type]);
  out += ']';
  reference(resource.key("subject"), patient_id);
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
  if (encounter_id != nullptr) reference(resource.key("encounter"), *encounter_id);
  resource.text("onsetDateTime", iso_date(draw.day));
}

void observation_body(Object& resource, std::string& out, const LabDraw& draw,
                      const std::string& patient_id, const std::string* encounter_id) {
  const LabTest& test = lab_tests()[draw.test];
  resource.text("status", "final");
  resource.key("category") += '[';
  concept_of(out, "http://terminology.hl7.org/CodeSystem/observation-category", "laboratory", "");
  out += ']';
  concept_of(resource.key("code"), "http://loinc.org", test.loinc, test.name);
  reference(resource.key("subject"), patient_id);
  if (encounter_id != nullptr) reference(resource.key("encounter"), *encounter_id);
  resource.text("effectiveDateTime", iso_timestamp(draw.day, draw.second) + "Z");
  Object(resource.key("valueQuantity"))
      .raw("value", tenths_text(draw.tenths))
      .text("unit", test.unit)
      .text("system", "http://unitsofmeasure.org")
      .text("code", test.ucum);
}

}  // namespace

PopulationFile render_fhir(const PopulationPlan& plan, const GenerationSpec& spec) {
  std::string text = R"({"resourceType":"Bundle","type":"collection","entry":[)";
  bool first = true;
  PopulationRows rows(plan, spec);
  std::vector<std::string> visit_ids;
  for (std::size_t i = 0; i < spec.count; ++i) {
    // Room for the rest at the size so far, so that the text is not copied as it grows.
    if (i == 1000) text.reserve(text.size() / i * spec.count * 11 / 10);
    const PatientRecord& record = rows.add_patient(i, false);
    const Patient& patient = record.patient;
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
    const auto visit_id = [&](std::size_t item) {
      const int visit = visit_of(item, record.visits);
      return visit < 0 ? nullptr : &visit_ids[static_cast<std::size_t>(visit)];
    };
    for (std::size_t k = 0; k < patient.diagnosis_count; ++k) {
      entry(text, first, uuid_text(rng), "Condition", [&](Object& resource) {
        condition_body(resource, patient.diagnosis_draws[k], patient_id, visit_id(k));
      });
    }
    for (std::size_t k = 0; k < patient.lab_count; ++k) {
      entry(text, first, uuid_text(rng), "Observation", [&](Object& resource) {
        observation_body(resource, text, patient.lab_draws[k], patient_id, visit_id(k));
      });
    }
  }
  text += "\n]}\n";
  return {"population.json", std::move(text)};
}

}  // namespace corvane_standins::bridge
