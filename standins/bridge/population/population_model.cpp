/*
 * Draws a patient's visits and attaches their diagnoses and lab results to them, and maps a
 * visit's encounter type to its class codes. draw_visits overwrites the draws' days, and the labs'
 * times, with those of their visit, so it must run before those fields are read. Items are shared
 * out round robin by visit_of.
 */
#include "population/population_model.hpp"

#include <algorithm>

namespace corvane_standins::bridge {

void draw_visits(const GenerationSpec& spec, std::size_t count, PatientRecord& record) {
  Patient& patient = record.patient;
  // Clearing makes a repeated call replace the visits rather than add to them.
  record.visits.clear();
  Rng rng = stream(spec.seed, Stream::Visits, patient.index);
  // Visit days fall within three years before kReferenceDay and never before the patient's birth.
  const std::int32_t first = std::max(patient.birth_day, kReferenceDay - 3 * 365);
  const std::size_t types = words(Words::EncounterType).size();
  for (std::size_t k = 0; k < count; ++k) {
    Visit visit;
    visit.day = static_cast<std::int32_t>(rng.range(first, kReferenceDay));
    visit.second = static_cast<std::int32_t>(rng.range(7 * 60, 19 * 60 - 1) * 60);
    visit.type = static_cast<std::size_t>(rng.below(types));
    record.visits.push_back(visit);
  }
  // Diagnoses are made and lab samples taken at their visits.
  for (std::size_t k = 0; k < patient.diagnosis_count; ++k) {
    const int visit = visit_of(k, record.visits);
    // With no visits visit_of returns -1, and the draws keep their own days.
    if (visit >= 0) patient.diagnosis_draws[k].day = record.visits[visit].day;
  }
  for (std::size_t k = 0; k < patient.lab_count; ++k) {
    const int visit = visit_of(k, record.visits);
    if (visit < 0) continue;
    patient.lab_draws[k].day = record.visits[visit].day;
    // Samples are taken 30 minutes after the visit starts, capped at second 86399 so they stay on
    // the visit's day; a visit at 43200 gives 45000.
    patient.lab_draws[k].second = std::min(record.visits[visit].second + 1800, 86399);
  }
}

VisitClass visit_class(const Visit& visit) {
  const std::string_view type = words(Words::EncounterType)[visit.type];
  if (type == "Emergency") return {"EMER", "emergency", 'E'};
  if (type == "Inpatient") return {"IMP", "inpatient encounter", 'I'};
  if (type == "Telehealth") return {"VR", "virtual", 'O'};
  // Any type other than the three named falls back to ambulatory, class 'O'.
  return {"AMB", "ambulatory", 'O'};
}

}  // namespace corvane_standins::bridge
