// The "hl7" and "fhir" files: messages about the patients of the clinical model.
#include <algorithm>
#include <cstdio>

#include "population_render.hpp"
#include "population_values.hpp"

namespace corvane_standins::bridge {
namespace {

using Json = nlohmann::ordered_json;

// Zero-pads value to at least width digits, so padded(42, 7) gives "0000042"; a value with more
// digits than width is written in full.
std::string padded(std::size_t value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%0*zu", width, value);
  return buffer;
}

// HL7 race (PID-10) and ethnic group (PID-22), CDC race and ethnicity codes.
std::string hl7_race(int race) {
  // race indexes this table directly, so it must lie in 0..4; entries 2 and 4 both give Other
  // Race.
  static const std::string_view kCodes[] = {"2106-3^White", "2054-5^Black or African American",
                                            "2131-1^Other Race", "2028-9^Asian",
                                            "2131-1^Other Race"};
  return std::string(kCodes[static_cast<std::size_t>(race)]) + "^CDCREC";
}

// Only the race whose kRaces name is "Hispanic" reports the Hispanic ethnic group; every other
// index reports Not Hispanic.
std::string hl7_ethnic_group(int race) {
  return kRaces[static_cast<std::size_t>(race)] == "Hispanic"
             ? "2135-2^Hispanic or Latino^CDCREC"
             : "2186-5^Not Hispanic or Latino^CDCREC";
}

// A segment from its fields; field 0 is the segment's name.
std::string segment(std::vector<std::string> fields) {
  while (fields.size() > 1 && fields.back().empty()) fields.pop_back();
  // Trailing empty fields are already dropped, but never the name, so {"EVN", "A01", ""} yields
  // "EVN|A01\r". Empty fields before the last filled one stay as "||". Each segment ends with a
  // carriage return, the HL7 segment terminator.
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) text += (i > 0 ? "|" : "") + fields[i];
  return text + "\r";
}

// Builds one ADT^A01 message for a patient: an MSH header, then EVN, PID, PV1 and one DG1 per
// diagnosis. All of them are stamped with one event time drawn from rng, so the draws here fix the
// output for a given stream.
std::string message(const Patient& patient, Rng& rng) {
  // The event day falls within the 365 days up to kReferenceDay, but never before the patient's
  // birth day.
  const std::int32_t first = std::max(patient.birth_day, kReferenceDay - 365);
  const auto day = static_cast<std::int32_t>(rng.range(first, kReferenceDay));
  // Draws a minute of the day from 07:00 to 18:59 and converts it to seconds. For example, minute
  // 420 gives 25200, which is 07:00:00.
  const auto second = static_cast<std::int32_t>(rng.range(7 * 60, 19 * 60 - 1) * 60);
  const std::string when = compact_timestamp(day, second);
  // Patient index 0 becomes "0000001". The same number serves as the message control id
  // (MSG0000001) and the visit number (V0000001).
  const std::string number = padded(patient.index + 1, 7);
  std::string text = "MSH|^~\\&|CORVANE|CORVANE|RECEIVER|RECEIVER|" + when +
                     "||ADT^A01^ADT_A01|MSG" + number + "|P|2.5\r";
  text += segment({"EVN", "A01", when});
  // Sized 23 so that each index equals its PID field number, up to PID-22. Unset fields stay
  // empty, and segment trims the trailing ones.
  std::vector<std::string> pid(23);
  pid[0] = "PID";
  pid[1] = "1";
  pid[3] = hl7_escape(patient_mrn(patient)) + "^^^CORVANE^MR";
  pid[5] = hl7_escape(patient_last_name(patient)) + "^" + hl7_escape(patient_first_name(patient));
  pid[7] = compact_date(patient.birth_day);
  pid[8] = patient.sex == 0 ? "M" : "F";
  pid[10] = hl7_race(patient.race);
  pid[11] = hl7_escape(patient_street(patient)) + "^^" + hl7_escape(patient_city(patient)) + "^" +
            hl7_escape(patient_state_code(patient)) + "^" + hl7_escape(patient_zip(patient)) +
            "^USA";
  pid[13] = hl7_escape(patient_phone(patient));
  pid[22] = hl7_ethnic_group(patient.race);
  text += segment(std::move(pid));
  // Sized 45 so that index 44 is PV1-44, the admit time. PV1-2 is patient class "O" and PV1-19 is
  // the visit number.
  std::vector<std::string> pv1(45);
  pv1[0] = "PV1";
  pv1[1] = "1";
  pv1[2] = "O";
  pv1[19] = "V" + number;
  pv1[44] = when;
  text += segment(std::move(pv1));
  // DG1 set ids count up from 1 in diagnosis order. Each DG1 puts the ICD-10 code and label in
  // DG1-3, the diagnosis day in DG1-5 and "F" in DG1-6.
  std::size_t set_id = 0;
  for (const auto& draw : patient.diagnoses()) {
    const Condition& condition = conditions()[draw.condition];
    text += segment({"DG1", std::to_string(++set_id), "",
                     hl7_escape(condition.code) + "^" + hl7_escape(condition.label) + "^I10", "",
                     compact_date(draw.day), "F"});
  }
  return text;
}

// Leaves out display when it is empty, so the MR identifier type below carries only system and
// code.
Json coding(std::string_view system, std::string_view code, std::string_view display) {
  Json entry = Json::object();
  entry["system"] = system;
  entry["code"] = code;
  if (!display.empty()) entry["display"] = display;
  return entry;
}

// Holds a single coding, with text repeating the display only when one is given.
Json concept_of(std::string_view system, std::string_view code, std::string_view display) {
  Json json = Json::object();
  json["coding"] = Json::array({coding(system, code, display)});
  if (!display.empty()) json["text"] = display;
  return json;
}

// fullUrl uses the same urn:uuid form that subject builds, which is how Condition and Observation
// entries point at their Patient entry within the bundle.
Json entry(const std::string& id, Json resource) {
  Json json = Json::object();
  json["fullUrl"] = "urn:uuid:" + id;
  json["resource"] = std::move(resource);
  return json;
}

// The resource id is the one also used in its bundle entry's fullUrl. Sex 0 is male and any other
// value is female.
Json patient_resource(const Patient& patient, const std::string& id) {
  Json resource = Json::object();
  resource["resourceType"] = "Patient";
  resource["id"] = id;
  Json identifier = Json::object();
  identifier["type"] = concept_of("http://terminology.hl7.org/CodeSystem/v2-0203", "MR", "");
  identifier["value"] = patient_mrn(patient);
  resource["identifier"] = Json::array({identifier});
  Json name = Json::object();
  name["use"] = "official";
  name["family"] = patient_last_name(patient);
  name["given"] = Json::array({patient_first_name(patient)});
  resource["name"] = Json::array({name});
  Json phone = Json::object();
  phone["system"] = "phone";
  phone["value"] = patient_phone(patient);
  phone["use"] = "home";
  resource["telecom"] = Json::array({phone});
  resource["gender"] = patient.sex == 0 ? "male" : "female";
  resource["birthDate"] = iso_date(patient.birth_day);
  Json address = Json::object();
  address["line"] = Json::array({patient_street(patient)});
  address["city"] = patient_city(patient);
  address["state"] = patient_state_code(patient);
  address["postalCode"] = patient_zip(patient);
  address["country"] = "US";
  resource["address"] = Json::array({address});
  return resource;
}

Json subject(const std::string& patient_id) {
  Json json = Json::object();
  json["reference"] = "urn:uuid:" + patient_id;
  return json;
}

Json condition_resource(const DiagnosisDraw& draw, const std::string& id,
                        const std::string& patient_id) {
  const Condition& condition = conditions()[draw.condition];
  Json resource = Json::object();
  resource["resourceType"] = "Condition";
  resource["id"] = id;
  resource["clinicalStatus"] =
      concept_of("http://terminology.hl7.org/CodeSystem/condition-clinical", "active", "");
  resource["code"] =
      concept_of("http://hl7.org/fhir/sid/icd-10-cm", condition.code, condition.label);
  resource["subject"] = subject(patient_id);
  // Onset is a date only, unlike the Observation's full timestamp.
  resource["onsetDateTime"] = iso_date(draw.day);
  return resource;
}

Json observation_resource(const LabDraw& draw, const std::string& id,
                          const std::string& patient_id) {
  const LabTest& test = lab_tests()[draw.test];
  Json resource = Json::object();
  resource["resourceType"] = "Observation";
  resource["id"] = id;
  resource["status"] = "final";
  resource["category"] = Json::array(
      {concept_of("http://terminology.hl7.org/CodeSystem/observation-category", "laboratory", "")});
  resource["code"] = concept_of("http://loinc.org", test.loinc, test.name);
  resource["subject"] = subject(patient_id);
  // The appended Z marks the timestamp as UTC.
  resource["effectiveDateTime"] = iso_timestamp(draw.day, draw.second) + "Z";
  Json quantity = Json::object();
  // Lab values are kept as tenths, so 1375 becomes 137.5.
  quantity["value"] = static_cast<double>(draw.tenths) / 10.0;
  quantity["unit"] = test.unit;
  quantity["system"] = "http://unitsofmeasure.org";
  quantity["code"] = test.ucum;
  resource["valueQuantity"] = std::move(quantity);
  return resource;
}

}  // namespace

// Replaces HL7 delimiters and line breaks with escape sequences so free text cannot split fields,
// components or segments: "A|B" becomes "A\F\B". The escape character itself becomes \E\. CR and
// LF become hex escapes, because CR ends a segment.
std::string hl7_escape(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '|':
        escaped += "\\F\\";
        break;
      case '^':
        escaped += "\\S\\";
        break;
      case '&':
        escaped += "\\T\\";
        break;
      case '~':
        escaped += "\\R\\";
        break;
      case '\\':
        escaped += "\\E\\";
        break;
      case '\r':
        escaped += "\\X0D\\";
        break;
      case '\n':
        escaped += "\\X0A\\";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Concatenates one message per patient. Each patient gets its own Rng stream keyed by the seed,
// the Messages stream and its index, so the draws for a patient do not depend on the patients
// before it. A count of 0 yields an empty file.
PopulationFile render_hl7(const GenerationSpec& spec) {
  std::string text;
  for (std::size_t i = 0; i < spec.count; ++i) {
    Rng rng = stream(spec.seed, Stream::Messages, i);
    text += message(make_patient(spec, i), rng);
  }
  return {"population.hl7", std::move(text)};
}

// Written entry by entry, so that no tree of the whole bundle is held at once.
PopulationFile render_fhir(const GenerationSpec& spec) {
  // The bundle's opening is literal text and is closed at the end, with each entry serialized on
  // its own line. With no patients the entry array is simply empty.
  std::string text = R"({"resourceType":"Bundle","type":"collection","entry":[)";
  bool first = true;
  // Puts a comma before every entry but the first, which keeps the array valid JSON.
  const auto add = [&](const Json& json) {
    text += first ? "\n" : ",\n";
    text += json.dump();
    first = false;
  };
  for (std::size_t i = 0; i < spec.count; ++i) {
    const Patient patient = make_patient(spec, i);
    // UUIDs come from a per-patient Identifiers stream in a fixed order: the patient, then
    // conditions, then labs. Reordering these loops changes every later id.
    Rng rng = stream(spec.seed, Stream::Identifiers, i);
    const std::string patient_id = uuid_text(rng);
    add(entry(patient_id, patient_resource(patient, patient_id)));
    for (const auto& draw : patient.diagnoses()) {
      const std::string id = uuid_text(rng);
      add(entry(id, condition_resource(draw, id, patient_id)));
    }
    for (const auto& draw : patient.labs()) {
      const std::string id = uuid_text(rng);
      add(entry(id, observation_resource(draw, id, patient_id)));
    }
  }
  text += "\n]}\n";
  return {"population.json", std::move(text)};
}

}  // namespace corvane_standins::bridge
