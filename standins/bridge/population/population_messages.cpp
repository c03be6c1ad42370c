// The "hl7" file: ADT messages about the patients of the population model.
#include <algorithm>
#include <cstdio>

#include "common/text_escape.hpp"
#include "population/population_render.hpp"
#include "population/population_values.hpp"

namespace corvane_standins::bridge {
namespace {

// The field separator, the component, subcomponent, repetition and escape characters, and CR and
// LF (which would otherwise end a segment) are replaced by HL7 escape sequences.
constexpr Replacement kHl7Escapes[] = {{'|', "\\F\\"},   {'^', "\\S\\"},  {'&', "\\T\\"},
                                       {'~', "\\R\\"},   {'\\', "\\E\\"}, {'\r', "\\X0D\\"},
                                       {'\n', "\\X0A\\"}};

// %0*zu pads with zeros to width digits, so padded(42, 8) is "00000042"; a wider value is written
// in full.
std::string padded(std::size_t value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%0*zu", width, value);
  return buffer;
}

// HL7 race (PID-10) and ethnic group (PID-22), CDC race and ethnicity codes.
std::string hl7_race(int race) {
  static const std::string_view kCodes[] = {"2106-3^White", "2054-5^Black or African American",
                                            "2131-1^Other Race", "2028-9^Asian",
                                            "2131-1^Other Race"};
  // race indexes kCodes directly, so it must be 0 to 4; indexes 2 and 4 give the same other-race
  // code.
  return std::string(kCodes[static_cast<std::size_t>(race)]) + "^CDCREC";
}

std::string hl7_ethnic_group(int race) {
  // Only the race whose kRaces name is "Hispanic" yields Hispanic or Latino; every other race
  // yields not Hispanic or Latino.
  return kRaces[static_cast<std::size_t>(race)] == "Hispanic"
             ? "2135-2^Hispanic or Latino^CDCREC"
             : "2186-5^Not Hispanic or Latino^CDCREC";
}

// A segment from its fields; field 0 is the segment's name.
std::string segment(std::vector<std::string> fields) {
  while (fields.size() > 1 && fields.back().empty()) fields.pop_back();
  // Trailing empty fields are dropped above, so a segment ends at its last filled field. For
  // example, {"EVN", "A01", ""} gives "EVN|A01\r", with CR as the segment terminator.
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) text += (i > 0 ? "|" : "") + fields[i];
  return text + "\r";
}

std::string pid_segment(const Patient& patient) {
  // The index equals the PID field number because pid[0] holds the segment name.
  std::vector<std::string> pid(23);  // to PID-22; to PID-30 with a death
  pid[0] = "PID";
  pid[1] = "1";
  // Values are escaped one by one and the ^ separators are added afterwards, so a ^ inside a value
  // cannot split it into components.
  pid[3] = hl7_escape(patient_mrn(patient)) + "^^^CORVANE^MR";
  pid[5] = hl7_escape(patient_last_name(patient)) + "^" + hl7_escape(patient_first_name(patient));
  pid[7] = compact_date(patient.birth_day);
  // Sex 0 is M; any other value is F.
  pid[8] = patient.sex == 0 ? "M" : "F";
  pid[10] = hl7_race(patient.race);
  pid[11] = hl7_escape(patient_street(patient)) + "^^" + hl7_escape(patient_city(patient)) + "^" +
            hl7_escape(patient_state_code(patient)) + "^" + hl7_escape(patient_zip(patient)) +
            "^USA";
  pid[13] = hl7_escape(patient_phone(patient));
  pid[22] = hl7_ethnic_group(patient.race);
  // With a death the vector grows to 31 so that PID-29 (death time) and PID-30 (death indicator Y)
  // fit; without one, fields past PID-22 never exist.
  if (patient.death != 0) {
    pid.resize(31);
    pid[29] = compact_moment(patient.death);
    pid[30] = "Y";
  }
  return segment(std::move(pid));
}

std::string obx_segment(const LabDraw& draw, std::size_t set_id) {
  const LabTest& test = lab_tests()[draw.test];
  // Bounds are compared in tenths and are inclusive of normal: a value equal to low or high is
  // flagged N.
  const char* flag = draw.tenths > test.high ? "H" : draw.tenths < test.low ? "L" : "N";
  // Positions follow the OBX fields: value type NM at 2, value at 5, units at 6, range at 7, flag
  // at 8, result status F at 11, observation time at 14.
  return segment({"OBX", std::to_string(set_id), "NM",
                  hl7_escape(test.loinc) + "^" + hl7_escape(test.name) + "^LN", "",
                  tenths_text(draw.tenths), hl7_escape(test.unit),
                  tenths_text(test.low) + "-" + tenths_text(test.high), flag, "", "", "F", "", "",
                  compact_timestamp(draw.day, draw.second)});
}

std::string dg1_segment(const DiagnosisDraw& draw, std::size_t set_id) {
  const Condition& condition = conditions()[draw.condition];
  return segment({"DG1", std::to_string(set_id), "",
                  hl7_escape(condition.code) + "^" + hl7_escape(condition.label) + "^I10", "",
                  compact_date(draw.day), "F"});
}

// The record's messages: one admission per visit, each with the diagnoses and lab results made
// at it; without visits one person record. `number` counts the messages of the file.
void append_messages(const PatientRecord& record, Rng& rng, std::size_t& number,
                     std::string& text) {
  const Patient& patient = record.patient;
  // Each patient gets at least one message, even without visits.
  const std::size_t messages = std::max<std::size_t>(record.visits.size(), 1);
  for (std::size_t v = 0; v < messages; ++v) {
    const bool visit = !record.visits.empty();
    std::string when;
    if (visit) {
      when = compact_timestamp(record.visits[v].day, record.visits[v].second);
    } else {
      // A day of their life.
      const std::int32_t last =
          patient.death != 0 ? static_cast<std::int32_t>(patient.death / 86400) - 1 : kReferenceDay;
      const std::int32_t first = std::min(std::max(patient.birth_day, kReferenceDay - 365), last);
      const auto day = static_cast<std::int32_t>(rng.range(first, last));
      // The minute is drawn from 7 * 60 to 19 * 60 - 1 (07:00 to 18:59) and then turned into
      // seconds.
      when = compact_timestamp(day, static_cast<std::int32_t>(rng.range(7 * 60, 19 * 60 - 1) * 60));
    }
    // A visit gives an A01 admission with structure ADT_A01; a patient without visits gives an A28
    // add-person message with structure ADT_A05.
    const std::string event = visit ? "A01" : "A28";
    // number is pre-incremented and shared across the whole file, so control ids run MSG00000001,
    // MSG00000002, … across patients.
    text += "MSH|^~\\&|CORVANE|CORVANE|RECEIVER|RECEIVER|" + when + "||ADT^" + event +
            (visit ? "^ADT_A01" : "^ADT_A05") + "|MSG" + padded(++number, 8) + "|P|2.5\r";
    text += segment({"EVN", event, when});
    text += pid_segment(patient);
    if (visit) {
      std::vector<std::string> pv1(45);
      pv1[0] = "PV1";
      pv1[1] = "1";
      pv1[2] = std::string(1, visit_class(record.visits[v]).hl7);
      // PV1-19 holds the patient index + 1 padded to 7 digits and the visit ordinal: patient index
      // 0, second visit gives V0000001-2. PV1-44 repeats the message time as the admit time.
      pv1[19] = "V" + padded(patient.index + 1, 7) + "-" + std::to_string(v + 1);
      pv1[44] = when;
      text += segment(std::move(pv1));
    } else {
      // Without a visit the class is N and no other PV1 field is filled.
      text += "PV1|1|N\r";
    }
    const auto here = [&](std::size_t item) {
      // Without visits every item goes into the single message; with visits, item k goes to visit
      // k % visits.size(), as visit_of and draw_visits agree.
      return !visit || visit_of(item, record.visits) == static_cast<int>(v);
    };
    // Set ids restart at 1 in each message and separately for OBX and DG1.
    std::size_t set_id = 0;
    for (std::size_t k = 0; k < patient.lab_count; ++k) {
      if (here(k)) text += obx_segment(patient.lab_draws[k], ++set_id);
    }
    set_id = 0;
    for (std::size_t k = 0; k < patient.diagnosis_count; ++k) {
      if (here(k)) text += dg1_segment(patient.diagnosis_draws[k], ++set_id);
    }
  }
}

}  // namespace

std::string hl7_escape(std::string_view text) { return replace_chars(text, kHl7Escapes); }

PopulationFile render_hl7(const PopulationPlan& plan, const GenerationSpec& spec) {
  std::string text;
  PopulationRows rows(plan, spec);
  std::size_t number = 0;
  for (std::size_t i = 0; i < spec.count; ++i) {
    // Each patient draws from a generator made from spec.seed, the Messages stream and its own
    // index.
    Rng rng = stream(spec.seed, Stream::Messages, i);
    append_messages(rows.add_patient(i, false), rng, number, text);
  }
  return {"population.hl7", std::move(text)};
}

}  // namespace corvane_standins::bridge
