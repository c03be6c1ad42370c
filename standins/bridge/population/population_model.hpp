#pragma once
// One patient of a population as every file of it shows them: the demographics, the visits that
// are the schema's encounters, and the diagnoses and lab results that the schema holds (none
// when it has no table for them). The table rows, the messages and the analytics are all drawn
// from these records.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "population/population_values.hpp"

namespace corvane_standins::bridge {

struct Visit {
  std::int32_t day = 0;
  std::int32_t second = 0;  // of the day
  std::size_t type = 0;     // index of words(Words::EncounterType)
};

struct PatientRecord {
  Patient patient;            // its diagnoses and lab results cut to those the schema holds
  std::vector<Visit> visits;  // the rows of the schema's encounter table; none without one
};

// The visit a diagnosis or lab result belongs to (its item index), or -1 without visits.
inline int visit_of(std::size_t item, const std::vector<Visit>& visits) {
  return visits.empty() ? -1 : static_cast<int>(item % visits.size());
}

// Draws the visits of a patient and moves their diagnoses and lab results onto them.
void draw_visits(const GenerationSpec& spec, std::size_t count, PatientRecord& record);

struct VisitClass {
  std::string_view code;     // FHIR v3 ActCode: "AMB", "EMER", "IMP", "VR"
  std::string_view display;  // "ambulatory", ...
  char hl7;                  // PV1-2 patient class: 'O', 'E', 'I'
};
VisitClass visit_class(const Visit& visit);

}  // namespace corvane_standins::bridge
