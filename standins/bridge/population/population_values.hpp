#pragma once
// The pieces a synthetic patient is drawn from: a seeded random stream that gives the same
// numbers on every machine, calendar days, the built-in lists (states, names, conditions, lab
// tests) and the clinical model of one patient.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "population/population_generator.hpp"

namespace corvane_standins::bridge {

// splitmix64: small, fast, and the same bytes everywhere. Only our own helpers turn it into
// ranges, so no library distribution decides the numbers.
class Rng {
 public:
  explicit Rng(std::uint64_t state) : state_(state) {}
  std::uint64_t next();
  std::uint64_t below(std::uint64_t bound);                 // 0 to bound - 1; 0 when bound is 0
  std::int64_t range(std::int64_t low, std::int64_t high);  // low to high, both included
  bool percent(unsigned chance);                            // true `chance` times in 100
  std::size_t weighted(std::span<const unsigned> weights);  // an index, by weight

 private:
  std::uint64_t state_;
};

// The streams of one population, told apart by purpose and index.
enum class Stream : std::uint64_t {
  Patient = 1,
  Shape,
  Values,
  Reference,
  Messages,
  Identifiers,
  Visits,
  Reasons
};
Rng stream(std::uint64_t seed, Stream purpose, std::uint64_t index);

// Days since 1970-01-01 in the proleptic Gregorian calendar.
struct CivilDate {
  int year = 1970;
  unsigned month = 1;
  unsigned day = 1;
};
std::int32_t days_from_civil(int year, unsigned month, unsigned day);
CivilDate civil_from_days(std::int32_t days);
std::string iso_date(std::int32_t days);                                // "2025-03-14"
std::string iso_timestamp(std::int32_t days, std::int32_t second);      // "2025-03-14T09:30:00"
std::string compact_date(std::int32_t days);                            // "20250314"
std::string compact_timestamp(std::int32_t days, std::int32_t second);  // "20250314093000"
// The same of a moment in seconds since 1970 (before it too).
std::string iso_moment(std::int64_t moment);
std::string compact_moment(std::int64_t moment);

// Ages are taken on this day; births, diagnoses, lab results and visits lie on or before it.
inline constexpr std::int32_t kReferenceDay = 20454;  // 2026-01-01

// A version 4 UUID text from the stream.
std::string uuid_text(Rng& rng);

// The fixed labels of the distributions, in their order.
inline constexpr std::array<std::string_view, 5> kAgeGroups = {"0-17", "18-34", "35-49", "50-64",
                                                               "65+"};
inline constexpr std::array<std::string_view, 2> kSexes = {"Male", "Female"};
inline constexpr std::array<std::string_view, 5> kRaces = {"White", "Black", "Hispanic", "Asian",
                                                           "Other"};

struct UsState {
  std::string_view name;
  std::string_view code;
  unsigned weight;  // people, in hundred thousands
  std::string_view zip_prefix;
  std::array<std::string_view, 2> cities;
};

enum class ConditionKind { General, Cancer, Pregnancy };

struct Condition {
  std::string_view code;  // ICD-10-CM
  std::string_view label;
  int min_age;
  int max_age;
  int sex;  // -1 either, else an index of kSexes
  unsigned weight;
  ConditionKind kind;
  int lab;  // the lab test that follows it up, or -1
};

struct LabTest {
  std::string_view loinc;
  std::string_view name;
  std::string_view unit;
  std::string_view ucum;  // the unit's UCUM code
  std::int32_t low;       // tenths
  std::int32_t high;      // tenths
};

struct Drug {
  std::string_view rxnorm;
  std::string_view name;
  std::string_view dose;
  std::string_view route;
};

std::span<const UsState> us_states();
std::span<const Condition> conditions();
std::span<const LabTest> lab_tests();
std::span<const Drug> drugs();
std::span<const std::string_view> first_names(int sex);
std::span<const std::string_view> last_names();
std::span<const std::string_view> street_names();

// Short lists for columns of their names.
enum class Words {
  EncounterType,
  Facility,
  Department,
  Specialty,
  Cpt,
  Payer,
  PlanName,
  PlanType,
  ClaimStatus,
  Status
};
std::span<const std::string_view> words(Words list);

// The state a focus names (full name or code, any case), or -1.
int state_named(std::string_view focus);

struct DiagnosisDraw {
  std::uint16_t condition = 0;  // index of conditions()
  std::int32_t day = 0;         // when it was diagnosed
};

struct LabDraw {
  std::uint16_t test = 0;  // index of lab_tests()
  std::int32_t tenths = 0;
  std::int32_t day = 0;
  std::int32_t second = 0;  // of the day
};

inline constexpr std::size_t kMaxDiagnoses = 4;
inline constexpr std::size_t kMaxLabs = 8;

// One patient of the clinical model. Names and places are indexes into the lists.
struct Patient {
  std::size_t index = 0;  // 0-based place in the population
  int age = 0;
  int age_group = 0;
  int sex = 0;
  int race = 0;
  int state = 0;
  int city = 0;
  int first_name = 0;
  int last_name = 0;
  int street = 0;
  int house_number = 0;
  int zip_suffix = 0;  // 0 to 99
  int phone = 0;       // 7 digits
  std::int32_t birth_day = 0;
  std::array<DiagnosisDraw, kMaxDiagnoses> diagnosis_draws{};
  std::size_t diagnosis_count = 0;
  std::array<LabDraw, kMaxLabs> lab_draws{};
  std::size_t lab_count = 0;
  bool dies = false;               // dies after their last event, before the reference day ends
  std::int32_t days_to_death = 0;  // after the last event
  std::int64_t death = 0;          // seconds since 1970, set with the visits; 0 alive

  std::span<const DiagnosisDraw> diagnoses() const {
    return {diagnosis_draws.data(), diagnosis_count};
  }
  std::span<const LabDraw> labs() const { return {lab_draws.data(), lab_count}; }
};

// The patient at `index` of the population these settings describe; the same every time.
Patient make_patient(const GenerationSpec& spec, std::size_t index);

// Makes the patient's diagnoses `count` (at most kMaxDiagnoses), one for each of their visits
// where a visit's reason is where the schema keeps diagnoses: the first of those drawn, then
// more of the conditions that fit them, then follow-ups of those they have.
void draw_visit_reasons(const GenerationSpec& spec, Patient& patient, std::size_t count);

// Texts of a patient.
std::string patient_mrn(const Patient& patient);  // "MRN0000042"
std::string_view patient_first_name(const Patient& patient);
std::string_view patient_last_name(const Patient& patient);
std::string patient_street(const Patient& patient);  // "742 Oak Ave"
std::string_view patient_city(const Patient& patient);
std::string_view patient_state_code(const Patient& patient);
std::string patient_zip(const Patient& patient);
std::string patient_phone(const Patient& patient);  // "555-123-4567"
std::string patient_email(const Patient& patient);
std::string_view ethnicity_of(int race);       // "Hispanic or Latino" / "Not Hispanic or Latino"
std::string tenths_text(std::int32_t tenths);  // "5.6", "-0.4"

}  // namespace corvane_standins::bridge
