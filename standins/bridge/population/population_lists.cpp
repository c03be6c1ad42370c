// The built-in lists synthetic patients are drawn from.
#include "population/population_values.hpp"

namespace corvane_standins::bridge {
namespace {

using Cities = std::array<std::string_view, 2>;

// Each state holds its name, two-letter code, a number, a three-character string and two of its
// cities, read through us_states(). City names repeat across states (Portland, Charleston), so a
// city alone does not tell the state.
const UsState kStates[] = {
    {"Alabama", "AL", 50, "350", Cities{"Birmingham", "Montgomery"}},
    {"Alaska", "AK", 7, "995", Cities{"Anchorage", "Juneau"}},
    {"Arizona", "AZ", 73, "850", Cities{"Phoenix", "Tucson"}},
    {"Arkansas", "AR", 30, "722", Cities{"Little Rock", "Fayetteville"}},
    {"California", "CA", 390, "900", Cities{"Los Angeles", "Sacramento"}},
    {"Colorado", "CO", 58, "802", Cities{"Denver", "Colorado Springs"}},
    {"Connecticut", "CT", 36, "061", Cities{"Hartford", "New Haven"}},
    {"Delaware", "DE", 10, "198", Cities{"Wilmington", "Dover"}},
    {"Florida", "FL", 222, "331", Cities{"Miami", "Tallahassee"}},
    {"Georgia", "GA", 110, "303", Cities{"Atlanta", "Savannah"}},
    {"Hawaii", "HI", 14, "968", Cities{"Honolulu", "Hilo"}},
    {"Idaho", "ID", 19, "837", Cities{"Boise", "Idaho Falls"}},
    {"Illinois", "IL", 126, "606", Cities{"Chicago", "Springfield"}},
    {"Indiana", "IN", 68, "462", Cities{"Indianapolis", "Fort Wayne"}},
    {"Iowa", "IA", 32, "503", Cities{"Des Moines", "Cedar Rapids"}},
    {"Kansas", "KS", 29, "672", Cities{"Wichita", "Topeka"}},
    {"Kentucky", "KY", 45, "402", Cities{"Louisville", "Frankfort"}},
    {"Louisiana", "LA", 46, "701", Cities{"New Orleans", "Baton Rouge"}},
    {"Maine", "ME", 14, "041", Cities{"Portland", "Augusta"}},
    {"Maryland", "MD", 62, "212", Cities{"Baltimore", "Annapolis"}},
    {"Massachusetts", "MA", 70, "021", Cities{"Boston", "Worcester"}},
    {"Michigan", "MI", 100, "482", Cities{"Detroit", "Lansing"}},
    {"Minnesota", "MN", 57, "554", Cities{"Minneapolis", "Saint Paul"}},
    {"Mississippi", "MS", 29, "392", Cities{"Jackson", "Gulfport"}},
    {"Missouri", "MO", 62, "631", Cities{"Saint Louis", "Kansas City"}},
    {"Montana", "MT", 11, "591", Cities{"Billings", "Helena"}},
    {"Nebraska", "NE", 20, "681", Cities{"Omaha", "Lincoln"}},
    {"Nevada", "NV", 32, "891", Cities{"Las Vegas", "Carson City"}},
    {"New Hampshire", "NH", 14, "031", Cities{"Manchester", "Concord"}},
    {"New Jersey", "NJ", 93, "071", Cities{"Newark", "Trenton"}},
    {"New Mexico", "NM", 21, "871", Cities{"Albuquerque", "Santa Fe"}},
    {"New York", "NY", 197, "100", Cities{"New York", "Albany"}},
    {"North Carolina", "NC", 107, "276", Cities{"Charlotte", "Raleigh"}},
    {"North Dakota", "ND", 8, "581", Cities{"Fargo", "Bismarck"}},
    {"Ohio", "OH", 118, "432", Cities{"Columbus", "Cleveland"}},
    {"Oklahoma", "OK", 40, "731", Cities{"Oklahoma City", "Tulsa"}},
    {"Oregon", "OR", 42, "972", Cities{"Portland", "Salem"}},
    {"Pennsylvania", "PA", 130, "191", Cities{"Philadelphia", "Harrisburg"}},
    {"Rhode Island", "RI", 11, "029", Cities{"Providence", "Warwick"}},
    {"South Carolina", "SC", 53, "292", Cities{"Columbia", "Charleston"}},
    {"South Dakota", "SD", 9, "571", Cities{"Sioux Falls", "Pierre"}},
    {"Tennessee", "TN", 71, "372", Cities{"Nashville", "Memphis"}},
    {"Texas", "TX", 300, "770", Cities{"Houston", "Austin"}},
    {"Utah", "UT", 34, "841", Cities{"Salt Lake City", "Provo"}},
    {"Vermont", "VT", 6, "054", Cities{"Burlington", "Montpelier"}},
    {"Virginia", "VA", 87, "232", Cities{"Richmond", "Virginia Beach"}},
    {"Washington", "WA", 78, "981", Cities{"Seattle", "Olympia"}},
    {"West Virginia", "WV", 18, "253", Cities{"Charleston", "Huntington"}},
    {"Wisconsin", "WI", 59, "532", Cities{"Milwaukee", "Madison"}},
    {"Wyoming", "WY", 6, "820", Cities{"Cheyenne", "Casper"}},
};

// Lab tests first, so that conditions can name the test that follows them up.
enum Lab {
  // The enum is unscoped, so each test's enumerator is its index into kLabTests: kA1c is 0, and
  // the Hemoglobin A1c row comes first. A new test needs its row at the same place in both lists.
  kA1c,
  kGlucose,
  kCholesterol,
  kLdl,
  kCreatinine,
  kTsh,
  kHemoglobin,
  kWbc,
  kSodium,
  kPotassium,
  kVitaminD,
  // kBnp is 11, the twelfth and last row of kLabTests.
  kBnp
};

// Twelve tests, one per Lab enumerator and in the same order. Each holds a code, a name, two unit
// strings and two numbers, read through lab_tests().
const LabTest kLabTests[] = {
    {"4548-4", "Hemoglobin A1c", "%", "%", 40, 56},
    {"2345-7", "Glucose", "mg/dL", "mg/dL", 700, 990},
    {"2093-3", "Total cholesterol", "mg/dL", "mg/dL", 1250, 1990},
    {"13457-7", "LDL cholesterol", "mg/dL", "mg/dL", 500, 990},
    {"2160-0", "Creatinine", "mg/dL", "mg/dL", 6, 13},
    {"3016-3", "Thyrotropin", "mIU/L", "m[IU]/L", 4, 40},
    {"718-7", "Hemoglobin", "g/dL", "g/dL", 120, 175},
    {"6690-2", "White blood cell count", "10*3/uL", "10*3/uL", 45, 110},
    {"2951-2", "Sodium", "mmol/L", "mmol/L", 1350, 1450},
    {"2823-3", "Potassium", "mmol/L", "mmol/L", 35, 51},
    {"1989-3", "Vitamin D, 25-hydroxy", "ng/mL", "ng/mL", 300, 1000},
    {"30934-4", "Natriuretic peptide B", "pg/mL", "pg/mL", 0, 1000},
};

// kEither and kNone are both -1 but fill different fields of a condition: the first its sex, the
// second its follow-up test.
constexpr int kEither = -1;
// kMale is 0, as first_names expects; any other sex value, kFemale included, gives the female
// names.
constexpr int kMale = 0;
constexpr int kFemale = 1;
// kNone marks a condition with no test following it up; every other value in that field is a Lab
// enumerator.
constexpr int kNone = -1;
using enum ConditionKind;

// Each condition holds a code, a name, two numbers, a sex from kEither, kMale or kFemale, another
// number, its kind and the test that follows it up. Example: Osteoporosis names kVitaminD, index
// 10, which is the Vitamin D row of kLabTests.
const Condition kConditions[] = {
    {"E11.9", "Type 2 diabetes", 25, 120, kEither, 10, General, kA1c},
    {"I10", "Hypertension", 25, 120, kEither, 14, General, kNone},
    {"E78.5", "Hyperlipidemia", 30, 120, kEither, 10, General, kLdl},
    {"J45.909", "Asthma", 2, 120, kEither, 6, General, kNone},
    {"F41.1", "Generalized anxiety disorder", 12, 120, kEither, 5, General, kNone},
    {"F32.9", "Major depressive disorder", 12, 120, kEither, 5, General, kNone},
    {"M54.50", "Low back pain", 18, 120, kEither, 6, General, kNone},
    {"E66.9", "Obesity", 5, 120, kEither, 6, General, kGlucose},
    {"K21.9", "Gastro-esophageal reflux disease", 18, 120, kEither, 5, General, kNone},
    {"J06.9", "Upper respiratory infection", 0, 120, kEither, 8, General, kWbc},
    {"I25.10", "Coronary artery disease", 45, 120, kEither, 5, General, kCholesterol},
    {"I48.91", "Atrial fibrillation", 55, 120, kEither, 3, General, kPotassium},
    {"I50.9", "Heart failure", 60, 120, kEither, 3, General, kBnp},
    {"J44.9", "Chronic obstructive pulmonary disease", 45, 120, kEither, 4, General, kNone},
    {"N18.30", "Chronic kidney disease stage 3", 50, 120, kEither, 3, General, kCreatinine},
    {"E03.9", "Hypothyroidism", 20, 120, kEither, 5, General, kTsh},
    {"M17.9", "Osteoarthritis of knee", 45, 120, kEither, 4, General, kNone},
    {"M81.0", "Osteoporosis", 55, 120, kFemale, 3, General, kVitaminD},
    {"G43.909", "Migraine", 10, 70, kEither, 4, General, kNone},
    {"F90.9", "Attention deficit hyperactivity disorder", 5, 40, kEither, 3, General, kNone},
    {"H66.90", "Otitis media", 0, 12, kEither, 5, General, kNone},
    {"J02.9", "Acute pharyngitis", 3, 40, kEither, 4, General, kWbc},
    {"L20.9", "Atopic dermatitis", 0, 30, kEither, 3, General, kNone},
    {"F03.90", "Dementia", 70, 120, kEither, 2, General, kNone},
    {"G47.33", "Obstructive sleep apnea", 30, 120, kEither, 3, General, kNone},
    {"N39.0", "Urinary tract infection", 0, 120, kEither, 4, General, kWbc},
    {"D64.9", "Anemia", 0, 120, kEither, 3, General, kHemoglobin},
    {"E55.9", "Vitamin D deficiency", 0, 120, kEither, 3, General, kVitaminD},
    {"E87.1", "Hyponatremia", 40, 120, kEither, 1, General, kSodium},
    {"C50.911", "Breast cancer", 25, 120, kFemale, 1, Cancer, kNone},
    {"C61", "Prostate cancer", 45, 120, kMale, 1, Cancer, kNone},
    {"C34.90", "Lung cancer", 40, 120, kEither, 1, Cancer, kNone},
    {"C18.9", "Colon cancer", 40, 120, kEither, 1, Cancer, kHemoglobin},
    {"C43.9", "Melanoma", 20, 120, kEither, 1, Cancer, kNone},
    {"C64.9", "Kidney cancer", 40, 120, kEither, 1, Cancer, kCreatinine},
    {"C91.00", "Acute lymphoblastic leukemia", 0, 40, kEither, 1, Cancer, kWbc},
    {"C71.9", "Brain cancer", 0, 120, kEither, 1, Cancer, kNone},
    {"Z34.90", "Normal pregnancy supervision", 15, 49, kFemale, 6, Pregnancy, kNone},
    {"O24.419", "Gestational diabetes", 15, 49, kFemale, 2, Pregnancy, kGlucose},
    {"O13.9", "Gestational hypertension", 15, 49, kFemale, 2, Pregnancy, kNone},
    {"O99.019", "Anemia complicating pregnancy", 15, 49, kFemale, 2, Pregnancy, kHemoglobin},
    {"O21.0", "Mild hyperemesis gravidarum", 15, 49, kFemale, 1, Pregnancy, kSodium},
};

// Each drug holds a code, a name, its strength as text and its route, read through drugs().
const Drug kDrugs[] = {
    {"860975", "Metformin 500 mg oral tablet", "500 mg", "oral"},
    {"197361", "Amlodipine 5 mg oral tablet", "5 mg", "oral"},
    {"617312", "Atorvastatin 10 mg oral tablet", "10 mg", "oral"},
    {"314076", "Lisinopril 10 mg oral tablet", "10 mg", "oral"},
    {"966247", "Levothyroxine 50 mcg oral tablet", "50 mcg", "oral"},
    {"745679", "Albuterol 90 mcg inhaler", "90 mcg", "inhalation"},
    {"308182", "Amoxicillin 500 mg oral capsule", "500 mg", "oral"},
    {"310798", "Hydrochlorothiazide 25 mg oral tablet", "25 mg", "oral"},
    {"312961", "Simvastatin 20 mg oral tablet", "20 mg", "oral"},
    {"1659149", "Enoxaparin 40 mg injection", "40 mg", "subcutaneous"},
};

// Twenty names each for men and women, so a first-name index is drawn over the same range
// whichever sex was picked.
const std::string_view kMaleNames[] = {"James",   "John",   "Robert", "Michael", "William",
                                       "David",   "Joseph", "Carlos", "Daniel",  "Matthew",
                                       "Anthony", "Luis",   "Andrew", "Joshua",  "Kevin",
                                       "Brian",   "Wei",    "Jamal",  "Ethan",   "Noah"};
const std::string_view kFemaleNames[] = {"Mary",  "Patricia", "Jennifer", "Linda", "Elizabeth",
                                         "Maria", "Susan",    "Jessica",  "Sarah", "Karen",
                                         "Lisa",  "Nancy",    "Ana",      "Emily", "Michelle",
                                         "Aisha", "Mei",      "Olivia",   "Sofia", "Grace"};
// Thirty last names, shared by both sexes.
const std::string_view kLastNames[] = {
    "Smith",     "Johnson",  "Williams",  "Brown",  "Jones",    "Garcia",  "Miller",   "Davis",
    "Rodriguez", "Martinez", "Hernandez", "Lopez",  "Gonzalez", "Wilson",  "Anderson", "Thomas",
    "Taylor",    "Moore",    "Jackson",   "Martin", "Lee",      "Perez",   "Thompson", "White",
    "Harris",    "Clark",    "Nguyen",    "Kim",    "Patel",    "Robinson"};
// Twelve street names, read through street_names().
const std::string_view kStreets[] = {"Main St", "Oak Ave",  "Maple Dr",    "Cedar Ln",
                                     "Elm St",  "Park Ave", "Pine St",     "Lake Rd",
                                     "Hill St", "River Rd", "Sunset Blvd", "Washington Ave"};

// Outpatient is listed three times, so a pick by uniform index lands on it 3 times in 7.
const std::string_view kEncounterTypes[] = {"Outpatient", "Outpatient", "Outpatient", "Emergency",
                                            "Inpatient",  "Telehealth", "Urgent care"};
const std::string_view kFacilities[] = {"Riverside Medical Center", "Northgate Clinic",
                                        "Saint Anne Hospital", "Lakeview Health Center",
                                        "Summit Family Practice"};
const std::string_view kDepartments[] = {"Internal Medicine", "Pediatrics",         "Cardiology",
                                         "Oncology",          "Emergency Medicine", "Obstetrics",
                                         "Family Medicine",   "Neurology"};
const std::string_view kSpecialties[] = {
    "Family Medicine",           "Internal Medicine",  "Pediatrics",    "Cardiology", "Oncology",
    "Obstetrics and Gynecology", "Emergency Medicine", "Endocrinology", "Neurology",  "Psychiatry"};
const std::string_view kCpt[] = {"99213", "99214", "99203", "93000", "80053",
                                 "85025", "36415", "71046", "99283", "90471"};
const std::string_view kPayers[] = {"Blue Meadow Health", "Unity Care", "Pinnacle Insurance",
                                    "Medicare", "Medicaid"};
const std::string_view kPlanNames[] = {"Gold PPO", "Silver HMO", "Bronze EPO", "Medicare Advantage",
                                       "Standard Plan"};
const std::string_view kPlanTypes[] = {"PPO", "HMO", "EPO", "POS", "HDHP"};
// Repeats weight picks in the same way: paid is 2 of the 5 claim statuses.
const std::string_view kClaimStatuses[] = {"submitted", "paid", "paid", "denied", "pending"};
// completed is 2 of the 4 statuses.
const std::string_view kStatuses[] = {"active", "completed", "completed", "cancelled"};

// In the order of `Words`.
const std::span<const std::string_view> kWordLists[] = {
    kEncounterTypes, kFacilities, kDepartments, kSpecialties,   kCpt,
    kPayers,         kPlanNames,  kPlanTypes,   kClaimStatuses, kStatuses};
// Checks only that there is one list per Words value up to Status. Two lists swapped would still
// pass, so the order must follow Words by hand.
static_assert(std::size(kWordLists) == static_cast<std::size_t>(Words::Status) + 1);

}  // namespace

// These spans view arrays at namespace scope, which live for the whole program, so callers may
// keep them.
std::span<const UsState> us_states() { return kStates; }
std::span<const Condition> conditions() { return kConditions; }
std::span<const LabTest> lab_tests() { return kLabTests; }
std::span<const Drug> drugs() { return kDrugs; }

// Only 0 gives the male list; every other value gives the female list.
std::span<const std::string_view> first_names(int sex) {
  if (sex == kMale) return kMaleNames;
  return kFemaleNames;
}
std::span<const std::string_view> last_names() { return kLastNames; }
std::span<const std::string_view> street_names() { return kStreets; }

// Indexes the table with no bounds check, so `list` must be a Words value no greater than Status.
std::span<const std::string_view> words(Words list) {
  return kWordLists[static_cast<std::size_t>(list)];
}

}  // namespace corvane_standins::bridge
