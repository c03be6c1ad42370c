/*
 * Turns a seed and a patient's index into one synthetic patient, then formats that patient's
 * values as text. Each patient draws from its own splitmix stream, which stream() derives from the
 * seed, a purpose and the index, so any patient can be rebuilt alone and in any order.
 * make_patient draws the demographics and then calls draw_diagnoses and draw_labs on that same
 * stream, so the order of the draws fixes every value. draw_visit_reasons later reshapes the
 * diagnoses from a separate Reasons stream. The calendar helpers count days from 1970-01-01 and
 * feed the date and timestamp texts that the patient formatters and other writers use.
 */
#include "population/population_values.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "ddl/ddl_cursor.hpp"

namespace corvane_standins::bridge {
namespace {

// Applies the same scramble as Rng::next to one value, without keeping any state; stream() nests
// it to turn the seed, the purpose and the index into one starting state.
std::uint64_t mix(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Pads with zeros to at least `width` digits, and wider values keep all their digits: padded(42,
// 7) is "0000042" and padded(12345678, 7) is "12345678".
std::string padded(std::uint64_t value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%0*llu", width, static_cast<unsigned long long>(value));
  return buffer;
}

enum class Profile { None, Pediatric, Geriatric, Oncology, Maternal };

// The match is exact, so an unknown name, an empty one or one in another case gives None, and the
// patient then follows the national distributions.
Profile profile_named(std::string_view name) {
  if (name == "pediatric") return Profile::Pediatric;
  if (name == "geriatric") return Profile::Geriatric;
  if (name == "oncology") return Profile::Oncology;
  if (name == "maternal") return Profile::Maternal;
  return Profile::None;
}

// Each row holds an age group's lowest and highest age, both included, in the order of kAgeGroups;
// make_patient draws an age between them with range(). The tables below are used as weights for
// Rng::weighted, so only their ratios matter.
constexpr int kGroupBounds[5][2] = {{0, 17}, {18, 34}, {35, 49}, {50, 64}, {65, 94}};
constexpr unsigned kNationalAges[] = {22, 23, 19, 19, 17};
constexpr unsigned kOncologyAges[] = {3, 10, 20, 32, 35};
constexpr unsigned kSexWeights[] = {49, 51};
constexpr unsigned kRaceWeights[] = {60, 13, 19, 6, 2};
// How many diagnoses, 0 to 4, by age group: older patients carry more.
constexpr unsigned kDiagnosisCounts[5][5] = {{50, 30, 12, 6, 2},
                                             {40, 32, 16, 8, 4},
                                             {25, 30, 25, 12, 8},
                                             {15, 25, 30, 18, 12},
                                             {8, 17, 30, 25, 20}};

// Who dies within the years the records cover, by age group.
constexpr unsigned kDeathPercents[5] = {1, 1, 2, 4, 12};

// Scans from the oldest group down and takes the first lower bound the age reaches, so 50 gives
// group 3 and any age under 18, even a negative one, falls to group 0.
int group_of(int age) {
  for (int group = 4; group > 0; --group) {
    if (age >= kGroupBounds[group][0]) return group;
  }
  return 0;
}

// Built once, on first use, in the order of us_states(), so an index that weighted() returns is
// also a state index.
const std::vector<unsigned>& state_weights() {
  static const std::vector<unsigned> weights = [] {
    std::vector<unsigned> all;
    for (const auto& state : us_states()) all.push_back(state.weight);
    return all;
  }();
  return weights;
}

// A condition of `kinds` the patient may have and does not have yet, by weight; false when
// there is none.
bool draw_condition(Rng& rng, Patient& patient, bool general, bool cancer, bool pregnancy) {
  // Only the first 64 conditions can ever be drawn. Every weight starts at 0 and gets the
  // condition's weight only when the condition is of an allowed kind, fits the patient's age and
  // sex, and is not yet among the diagnoses, so weighted() returns `known` when nothing qualifies.
  const auto all = conditions();
  std::array<unsigned, 64> weights{};
  const std::size_t known = std::min(all.size(), weights.size());
  for (std::size_t i = 0; i < known; ++i) {
    const Condition& condition = all[i];
    const bool kind = (condition.kind == ConditionKind::General && general) ||
                      (condition.kind == ConditionKind::Cancer && cancer) ||
                      (condition.kind == ConditionKind::Pregnancy && pregnancy);
    if (!kind || patient.age < condition.min_age || patient.age > condition.max_age) continue;
    if (condition.sex >= 0 && condition.sex != patient.sex) continue;
    bool taken = false;
    for (const auto& draw : patient.diagnoses()) taken = taken || draw.condition == i;
    if (!taken) weights[i] = condition.weight;
  }
  const std::size_t chosen = rng.weighted(std::span<const unsigned>(weights.data(), known));
  if (chosen >= known) return false;
  // The diagnosis day falls in the 5 × 365 days before the reference day, but never before the
  // birth day.
  const std::int32_t first = std::max(patient.birth_day, kReferenceDay - 5 * 365);
  // Callers must keep diagnosis_count below kMaxDiagnoses, because the draw is written at that
  // position and the count is then raised.
  patient.diagnosis_draws[patient.diagnosis_count++] = {
      static_cast<std::uint16_t>(chosen),
      static_cast<std::int32_t>(rng.range(first, kReferenceDay))};
  return true;
}

void draw_diagnoses(Rng& rng, Patient& patient, Profile profile) {
  // The row is the patient's age group and the index drawn is the number of diagnoses, 0 to 4; a
  // patient in group 4 draws 0 with weight 8 of 100.
  std::size_t count = rng.weighted(kDiagnosisCounts[patient.age_group]);
  // Oncology and maternal patients first draw one condition of their profile's kind only; it
  // counts toward the total, so a drawn count of 2 adds at most one more.
  if (profile == Profile::Oncology || profile == Profile::Maternal) {
    const bool drawn = draw_condition(rng, patient, false, profile == Profile::Oncology,
                                      profile == Profile::Maternal);
    if (drawn && count == 0) count = 1;
  }
  // Cancers join the general draws only for patients without a profile, so pediatric and geriatric
  // patients get general conditions only and oncology patients get a cancer only from the first
  // draw.
  const bool cancer = profile == Profile::None;
  // Stops early when no unused condition fits the patient, so a patient can end with fewer
  // diagnoses than were drawn.
  while (patient.diagnosis_count < count) {
    if (!draw_condition(rng, patient, true, cancer, false)) break;
  }
}

void add_lab(Rng& rng, Patient& patient, std::size_t test, bool abnormal) {
  const LabTest& lab = lab_tests()[test];
  // Values are in tenths. A normal value lies between low and high; an abnormal one lies 1 to
  // spread/2 + 1 tenths above high. With low 35 and high 50, spread is 15, normal values run 35 to
  // 50 and abnormal ones 51 to 58.
  const std::int32_t spread = lab.high - lab.low;
  const std::int32_t tenths =
      abnormal
          ? lab.high + 1 +
                static_cast<std::int32_t>(rng.below(static_cast<std::uint64_t>(spread / 2 + 1)))
          : static_cast<std::int32_t>(rng.range(lab.low, lab.high));
  // The lab day falls in the 730 days before the reference day, but never before birth.
  const std::int32_t first = std::max(patient.birth_day, kReferenceDay - 2 * 365);
  const auto day = static_cast<std::int32_t>(rng.range(first, kReferenceDay));
  // A time of day in whole minutes from 07:00 to 18:59, stored as seconds: minutes 420 to 1139
  // times 60 give 25200 to 68340.
  const auto second = static_cast<std::int32_t>(rng.range(7 * 60, 19 * 60 - 1) * 60);
  // Callers must keep lab_count below kMaxLabs; draw_labs never asks for more than that.
  patient.lab_draws[patient.lab_count++] = {static_cast<std::uint16_t>(test), tenths, day, second};
}

// Conditions that are followed up by a test get it first, out of range; the rest of the panel
// is mostly normal.
void draw_labs(Rng& rng, Patient& patient) {
  // One lab per diagnosis plus 0 to 2 more, capped at kMaxLabs: 3 diagnoses and a draw of 2 give
  // 5.
  const std::size_t count = std::min<std::size_t>(kMaxLabs, patient.diagnosis_count + rng.below(3));
  // Follow-up tests come first, in diagnosis order and out of range; conditions whose lab is -1
  // add none, and the cap still applies.
  for (const auto& draw : patient.diagnoses()) {
    const int test = conditions()[draw.condition].lab;
    if (test >= 0 && patient.lab_count < count) add_lab(rng, patient, test, true);
  }
  while (patient.lab_count < count) {
    // The rest are tests picked at random, each abnormal 10 times in 100.
    add_lab(rng, patient, rng.below(lab_tests().size()), rng.percent(10));
  }
}

}  // namespace

// Moves the state by a fixed step and scrambles the result, so the state alone decides the
// sequence and two Rngs with the same state give the same numbers.
std::uint64_t Rng::next() {
  state_ += 0x9e3779b97f4a7c15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Takes the high 64 bits of next() times bound, which maps the full 64-bit range onto 0 to bound -
// 1 without any division; a bound of 0 gives 0.
std::uint64_t Rng::below(std::uint64_t bound) {
  const auto wide = static_cast<unsigned __int128>(next()) * bound;
  return static_cast<std::uint64_t>(wide >> 64);
}

std::int64_t Rng::range(std::int64_t low, std::int64_t high) {
  if (high <= low) return low;
  // The span is computed in unsigned arithmetic so a wide signed range cannot overflow; range(18,
  // 44) has a span of 27 and gives 18 plus 0 to 26.
  const auto span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + below(span));
}

// A chance of 0 is never true and a chance of 100 or more is always true.
bool Rng::percent(unsigned chance) { return below(100) < chance; }

// Walks the running sums, so index i comes with probability weights[i] / total. With {49, 51}, a
// pick of 60 is not below 49, leaves 11, and 11 is below 51, which gives index 1.
std::size_t Rng::weighted(std::span<const unsigned> weights) {
  std::uint64_t total = 0;
  for (const unsigned weight : weights) total += weight;
  // All-zero or empty weights give weights.size(), an index past the end that draw_condition reads
  // as "none".
  if (total == 0) return weights.size();
  std::uint64_t pick = below(total);
  for (std::size_t i = 0; i < weights.size(); ++i) {
    if (pick < weights[i]) return i;
    pick -= weights[i];
  }
  return weights.size() - 1;
}

Rng stream(std::uint64_t seed, Stream purpose, std::uint64_t index) {
  // The seed, the purpose and the index each pass through mix in turn, so streams of different
  // purposes or indexes start from unrelated states and no stream needs another to be drawn first.
  return Rng(mix(mix(mix(seed) + static_cast<std::uint64_t>(purpose)) + index));
}

// Counts years from March, so the leap day is the last day of its year; era is a block of 400
// years (146097 days), found by floor division for years before 0. For 1970-01-01 the year becomes
// 1969, era is 4, yoe is 369, doy is 306 and doe is 135080, and 4 × 146097 + 135080 − 719468 is 0.
std::int32_t days_from_civil(int year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const auto yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int>(doe) - 719468;
}

CivilDate civil_from_days(std::int32_t days) {
  // The inverse of days_from_civil: after the shift, day 0 is 0000-03-01. mp counts months from
  // March, so mp 10 and 11 are January and February, which belong to the next year.
  days += 719468;
  const int era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const int year = static_cast<int>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

namespace {

// "2025-03-14", or "20250314" when `compact`.
std::string date_text(std::int32_t days, bool compact) {
  const CivilDate date = civil_from_days(days);
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), compact ? "%04d%02u%02u" : "%04d-%02u-%02u", date.year,
                date.month, date.day);
  return buffer;
}

// "2025-03-14T09:30:00", or "20250314093000" when `compact`.
std::string timestamp_text(std::int32_t days, std::int32_t second, bool compact) {
  char buffer[32];
  // The second of the day splits into hours, minutes and seconds: 34200 gives 09:30:00. The
  // compact form drops the "T" and the colons.
  std::snprintf(buffer, sizeof(buffer), compact ? "%02d%02d%02d" : "T%02d:%02d:%02d", second / 3600,
                second / 60 % 60, second % 60);
  return date_text(days, compact) + buffer;
}

}  // namespace

std::string iso_date(std::int32_t days) { return date_text(days, false); }

std::string iso_timestamp(std::int32_t days, std::int32_t second) {
  return timestamp_text(days, second, false);
}

std::string compact_date(std::int32_t days) { return date_text(days, true); }

std::string compact_timestamp(std::int32_t days, std::int32_t second) {
  return timestamp_text(days, second, true);
}

namespace {

std::pair<std::int32_t, std::int32_t> day_and_second(std::int64_t moment) {
  // Uses floor division, so a moment before 1970 lands on the earlier day with a second from 0 to
  // 86399: -1 gives day -1 and second 86399.
  const std::int64_t day = moment >= 0 ? moment / 86400 : -((-moment - 1) / 86400) - 1;
  return {static_cast<std::int32_t>(day), static_cast<std::int32_t>(moment - day * 86400)};
}

}  // namespace

std::string iso_moment(std::int64_t moment) {
  const auto [day, second] = day_and_second(moment);
  return iso_timestamp(day, second);
}

std::string compact_moment(std::int64_t moment) {
  const auto [day, second] = day_and_second(moment);
  return compact_timestamp(day, second);
}

std::string uuid_text(Rng& rng) {
  // Sets the 4-bit version field of a version 4 UUID to 4 in `high`, and sets the top two bits of
  // `low` to the variant's 10. The text then prints high as 8, 4 and 4 hex digits and low as 4 and
  // 12.
  const std::uint64_t high = (rng.next() & ~0xf000ULL) | 0x4000ULL;
  const std::uint64_t low = (rng.next() & 0x3fffffffffffffffULL) | 0x8000000000000000ULL;
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "%08llx-%04llx-%04llx-%04llx-%012llx",
                static_cast<unsigned long long>(high >> 32),
                static_cast<unsigned long long>((high >> 16) & 0xffff),
                static_cast<unsigned long long>(high & 0xffff),
                static_cast<unsigned long long>(low >> 48),
                static_cast<unsigned long long>(low & 0xffffffffffffULL));
  return buffer;
}

int state_named(std::string_view focus) {
  // An empty focus or one without a match gives -1; otherwise the first state in list order whose
  // name or code matches.
  if (focus.empty()) return -1;
  const auto states = us_states();
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (same_name(states[i].name, focus) || same_name(states[i].code, focus)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void draw_visit_reasons(const GenerationSpec& spec, Patient& patient, std::size_t count) {
  // Caps the count at kMaxDiagnoses and trims the existing diagnoses to it. New general conditions
  // come from the Reasons stream; the distinct ones are then repeated in turn, so 2 distinct
  // diagnoses and a count of 4 give 0, 1, 0, 1. A patient left with no diagnosis keeps none.
  count = std::min(count, kMaxDiagnoses);
  patient.diagnosis_count = std::min(patient.diagnosis_count, count);
  Rng rng = stream(spec.seed, Stream::Reasons, patient.index);
  while (patient.diagnosis_count < count && draw_condition(rng, patient, true, false, false)) {
  }
  const std::size_t distinct = patient.diagnosis_count;
  if (distinct == 0) return;
  for (std::size_t k = distinct; k < count; ++k) {
    patient.diagnosis_draws[k] = patient.diagnosis_draws[k % distinct];
  }
  patient.diagnosis_count = count;
}

Patient make_patient(const GenerationSpec& spec, std::size_t index) {
  // Every draw comes from the patient's own stream in a fixed order, so adding, removing or
  // reordering a draw changes every later value of every patient for the same seed.
  Rng rng = stream(spec.seed, Stream::Patient, index);
  const Profile profile = profile_named(spec.edge_case_profile);
  Patient patient;
  patient.index = index;
  // A maternal profile sets sex 1 (Female in kSexes) and 18 to 44 without drawing the sex.
  patient.sex = profile == Profile::Maternal ? 1 : static_cast<int>(rng.weighted(kSexWeights));
  if (profile == Profile::Maternal) {
    patient.age = static_cast<int>(rng.range(18, 44));
  } else {
    const std::size_t group = profile == Profile::Pediatric   ? 0
                              : profile == Profile::Geriatric ? 4
                              : profile == Profile::Oncology  ? rng.weighted(kOncologyAges)
                                                              : rng.weighted(kNationalAges);
    patient.age = static_cast<int>(rng.range(kGroupBounds[group][0], kGroupBounds[group][1]));
  }
  patient.age_group = group_of(patient.age);
  patient.race = static_cast<int>(rng.weighted(kRaceWeights));
  // A focus puts every patient in that state and skips the state draw, so names, addresses and
  // everything drawn afterwards differ from the same seed without a focus.
  const int focus = state_named(spec.geographic_focus);
  patient.state = focus >= 0 ? focus : static_cast<int>(rng.weighted(state_weights()));
  // City 0 or 1, one of the two entries of UsState::cities.
  patient.city = static_cast<int>(rng.below(2));
  patient.first_name = static_cast<int>(rng.below(first_names(patient.sex).size()));
  patient.last_name = static_cast<int>(rng.below(last_names().size()));
  patient.street = static_cast<int>(rng.below(street_names().size()));
  patient.house_number = static_cast<int>(rng.range(1, 9999));
  patient.zip_suffix = static_cast<int>(rng.below(100));
  patient.phone = static_cast<int>(rng.range(2000000, 9999999));
  const int year = civil_from_days(kReferenceDay).year;
  // With the reference day on 1 January of `year`, a birth from 2 January of year − age − 1
  // through 1 January of year − age makes the patient exactly `age` on that day; age 30 in 2026
  // gives 1995-01-02 to 1996-01-01.
  const std::int32_t earliest = days_from_civil(year - patient.age - 1, 1, 2);
  const std::int32_t latest = days_from_civil(year - patient.age, 1, 1);
  patient.birth_day = static_cast<std::int32_t>(rng.range(earliest, latest));
  draw_diagnoses(rng, patient, profile);
  draw_labs(rng, patient);
  // The chance of death depends on the age group; days_to_death is drawn whether or not the
  // patient dies.
  patient.dies = rng.percent(kDeathPercents[patient.age_group]);
  patient.days_to_death = static_cast<std::int32_t>(rng.range(1, 90));
  return patient;
}

// The number is 1-based: index 41 gives "MRN0000042".
std::string patient_mrn(const Patient& patient) { return "MRN" + padded(patient.index + 1, 7); }

std::string_view patient_first_name(const Patient& patient) {
  return first_names(patient.sex)[static_cast<std::size_t>(patient.first_name)];
}

std::string_view patient_last_name(const Patient& patient) {
  return last_names()[static_cast<std::size_t>(patient.last_name)];
}

std::string patient_street(const Patient& patient) {
  return std::to_string(patient.house_number) + " " +
         std::string(street_names()[static_cast<std::size_t>(patient.street)]);
}

std::string_view patient_city(const Patient& patient) {
  return us_states()[static_cast<std::size_t>(patient.state)]
      .cities[static_cast<std::size_t>(patient.city)];
}

std::string_view patient_state_code(const Patient& patient) {
  return us_states()[static_cast<std::size_t>(patient.state)].code;
}

// The state's prefix followed by two digits, so a suffix of 7 adds "07".
std::string patient_zip(const Patient& patient) {
  return std::string(us_states()[static_cast<std::size_t>(patient.state)].zip_prefix) +
         padded(static_cast<std::uint64_t>(patient.zip_suffix), 2);
}

std::string patient_phone(const Patient& patient) {
  const auto digits = padded(static_cast<std::uint64_t>(patient.phone), 7);
  // A 7-digit number of at least 2000000 splits 3 and 4: 1234567 gives "555-123-4567".
  return "555-" + digits.substr(0, 3) + "-" + digits.substr(3);
}

std::string patient_email(const Patient& patient) {
  // Adding index + 1 gives two patients with the same names different addresses.
  return folded(patient_first_name(patient)) + "." + folded(patient_last_name(patient)) +
         std::to_string(patient.index + 1) + "@example.com";
}

std::string_view ethnicity_of(int race) {
  // race indexes kRaces; only the "Hispanic" entry gives "Hispanic or Latino".
  return kRaces[static_cast<std::size_t>(race)] == "Hispanic" ? "Hispanic or Latino"
                                                              : "Not Hispanic or Latino";
}

std::string tenths_text(std::int32_t tenths) {
  const bool negative = tenths < 0;
  // The value is widened before it is negated, and the sign is written on its own because -4 / 10
  // is 0 and would lose it: -4 gives "-0.4" and 56 gives "5.6".
  const std::int64_t magnitude = negative ? -static_cast<std::int64_t>(tenths) : tenths;
  return (negative ? "-" : "") + std::to_string(magnitude / 10) + "." +
         std::to_string(magnitude % 10);
}

}  // namespace corvane_standins::bridge
