// Rows per patient: how many under each parent row, then their values, then their keys.
#include <algorithm>
#include <optional>
#include <vector>

#include "population/population_rows.hpp"

namespace corvane_standins::bridge {
namespace {

// Turns the generator's draw into an index below `bound`. Each caller here passes a bound above
// zero: a count of 4, an earlier row number k > 0, or the size of a list it has just checked is
// not empty.
std::size_t pick_below(Rng& rng, std::size_t bound) {
  return static_cast<std::size_t>(rng.below(bound));
}

// Whether link `l` is the one whose parent rows the table's rows hang under. Diagnoses and lab
// results hang under the patient's items instead; their keys pick among the parent rows.
bool drives(const PlannedTable& table, std::size_t l) {
  // Only tables laid out under encounters or under another table's rows have a driving link. For
  // rows from the patient, diagnoses, labs or a fixed count, no link drives, even when `driver` is
  // set.
  const bool under_parent =
      table.rows_from == RowsFrom::Encounters || table.rows_from == RowsFrom::Children;
  return under_parent && static_cast<int>(l) == table.driver;
}

// Another link of the same composite key chooses the parent row: the one that drives, else
// the first.
bool follows(const PlannedTable& table, std::size_t l) {
  // Links that share a non-negative `key` form one composite key and take their parent row
  // together through take_parent, so only one of them may choose. Example: links 0, 2 and 3 share
  // key 1 and link 2 drives; then 0 and 3 follow and 2 does not. With no driving link, link 0
  // chooses and 2 and 3 follow.
  const int key = table.links[l].key;
  if (key < 0) return false;
  int chooser = -1;
  for (std::size_t m = 0; m < table.links.size(); ++m) {
    if (table.links[m].key != key) continue;
    if (drives(table, m)) return m != l;
    if (chooser < 0) chooser = static_cast<int>(m);
  }
  return chooser != static_cast<int>(l);
}

}  // namespace

// Sets up the reference tables once for all patients. Each table gets a KeyGuard, and each
// reference table is sized to what its one-column primary key has room for, at most
// `reference_rows`. Values come first for every reference table and links after them, since
// take_parent copies a parent row's column values and a reference table may point at another.
// Links draw from stream count + t, apart from the values' stream t, so the two never share draws.
PopulationRows::PopulationRows(const PopulationPlan& plan, const GenerationSpec& spec)
    : plan_(plan),
      spec_(spec),
      rows_(plan.tables.size()),
      totals_(plan.tables.size(), 0),
      first_row_(plan.tables.size(), 0) {
  const std::size_t count = plan.tables.size();
  for (const PlannedTable& table : plan.tables) keys_.emplace_back(*table.table, table.rules);
  for (std::size_t t = 0; t < count; ++t) {
    const PlannedTable& table = plan.tables[t];
    if (table.role != TableRole::Reference || table.table->columns.empty()) continue;
    rows_[t].resize(row_capacity(*table.table, table.rules, plan.reference_rows));
    // Reference rows are numbered from 0 in both `local` and `ordinal`, and first_row_ stays 0 for
    // them.
    for (std::size_t r = 0; r < rows_[t].size(); ++r) rows_[t][r].local = rows_[t][r].ordinal = r;
    totals_[t] = rows_[t].size();
  }
  for (std::size_t t = 0; t < count; ++t) {
    if (plan.tables[t].role != TableRole::Reference) continue;
    Rng rng = stream(spec.seed, Stream::Reference, t);
    fill_values(nullptr, t, rng);
  }
  for (std::size_t t = 0; t < count; ++t) {
    if (plan.tables[t].role != TableRole::Reference) continue;
    Rng rng = stream(spec.seed, Stream::Reference, count + t);
    fill_links(t, rng, false);
    // Rows whose foreign-only key finds no free combination of parent rows are dropped here. The
    // other keys are made distinct only after the links are set, since fill_values with no patient
    // skips keep_distinct. Self and back links come last, once the rows they point at exist and
    // hold values.
    keep_foreign_keys(t, rng);
    for (GeneratedRow& row : rows_[t]) keys_[t].keep_distinct(row.values);
    fill_links(t, rng, true);
  }
}

// Fills record_ and every non-reference table's rows for patient `index`; the reference returned
// is to the member, which the next call overwrites. first_row_ takes the row count of all earlier
// patients, so this patient's rows are numbered on from there, and lay_out restarts totals_ from
// it. With `values` false, only the shape and the record are made.
const PatientRecord& PopulationRows::add_patient(std::size_t index, bool values) {
  record_.patient = make_patient(spec_, index);
  Patient& patient = record_.patient;
  // A patient table that must give a death date makes every patient die, whatever make_patient
  // drew.
  if (death_required(plan_.tables[plan_.patient].rules)) patient.dies = true;
  for (std::size_t t = 0; t < plan_.tables.size(); ++t) {
    if (plan_.tables[t].role != TableRole::Reference) first_row_[t] = totals_[t];
  }
  lay_out(patient);
  // Only what the schema's tables hold; laid out again when that is less than was drawn. Where
  // the encounters' reasons are the only place for diagnoses, each visit has one.
  if (plan_.visit_reasons >= 0) draw_visit_reasons(spec_, patient, rows_of(plan_.encounters));
  // Example: 5 labs were drawn but the lab table laid out only 3 rows, so lab_count becomes 3 and
  // lay_out runs again. It reseeds its stream from the patient index, so it begins from the same
  // draws. Diagnoses are not capped when the encounters' reasons hold them.
  const std::size_t diagnoses = plan_.visit_reasons >= 0
                                    ? patient.diagnosis_count
                                    : std::min(patient.diagnosis_count, rows_of(plan_.diagnoses));
  const std::size_t labs = std::min(patient.lab_count, rows_of(plan_.labs));
  if (diagnoses != patient.diagnosis_count || labs != patient.lab_count) {
    patient.diagnosis_count = diagnoses;
    patient.lab_count = labs;
    lay_out(patient);
  }
  // Visits are drawn for exactly the encounter rows laid out. Death is settled after them because
  // it must come after the last visit.
  draw_visits(spec_, rows_of(plan_.encounters), record_);
  settle_death(patient);
  if (plan_.encounters >= 0) {
    auto& visits = rows_[static_cast<std::size_t>(plan_.encounters)];
    // Encounter row k stands for visit k. fill_values reads that visit's day and type through
    // `item`, and fill_links sends a diagnosis or lab to the row of its visit.
    for (std::size_t k = 0; k < visits.size(); ++k) visits[k].item = static_cast<int>(k);
  }
  if (!values) return record_;
  // Table by table in insert order: a row's parents first, so that its dates can follow theirs.
  Rng rng = stream(spec_.seed, Stream::Values, index);
  // A table's own links come before its values because bounds_of reads the spans of the parent
  // rows chosen. keep_foreign_keys may change those choices, so it also runs before the values.
  for (std::size_t t = 0; t < plan_.tables.size(); ++t) {
    if (plan_.tables[t].role == TableRole::Reference) continue;
    fill_links(t, rng, false);
    keep_foreign_keys(t, rng);
    fill_values(&patient, t, rng);
  }
  // Self and back links wait until every table of the patient has values, since take_parent copies
  // a value from the row it picks.
  for (std::size_t t = 0; t < plan_.tables.size(); ++t) {
    if (plan_.tables[t].role != TableRole::Reference) fill_links(t, rng, true);
  }
  return record_;
}

// A death of 0 means none. Otherwise the latest moment on record is found, starting from birth or
// from three years before the reference day, whichever is later. Diagnoses count to the last
// second of their day, since they carry no time. Example: the last item is a visit on day D at
// second s and days_to_death is 10, so death is day D + 10 at second s, unless that passes
// kLastMoment.
void PopulationRows::settle_death(Patient& patient) const {
  patient.death = 0;
  if (!patient.dies) return;
  // After the last of what the records hold of them.
  std::int64_t last =
      std::int64_t{std::max(patient.birth_day, kReferenceDay - 3 * 365)} * kDaySeconds;
  for (const Visit& visit : record_.visits) {
    last = std::max(last, std::int64_t{visit.day} * kDaySeconds + visit.second);
  }
  for (const auto& diagnosis : patient.diagnoses()) {
    last = std::max(last, std::int64_t{diagnosis.day + 1} * kDaySeconds - 1);
  }
  for (const auto& lab : patient.labs()) {
    last = std::max(last, std::int64_t{lab.day} * kDaySeconds + lab.second);
  }
  patient.death = std::min(last + std::int64_t{patient.days_to_death} * kDaySeconds, kLastMoment);
}

std::size_t PopulationRows::rows_of(int table) const {
  // A table index below 0 stands for a table the plan lacks, and it has no rows.
  return table < 0 ? 0 : rows_[static_cast<std::size_t>(table)].size();
}

// Rebuilds the shape of every non-reference table for one patient. It can be called twice, so rows
// are cleared and totals_ restarts from first_row_. Tables are walked in plan order, and a
// parent's rows must already be laid out for the counts read from rows_[parent] to be this
// patient's.
void PopulationRows::lay_out(const Patient& patient) {
  Rng rng = stream(spec_.seed, Stream::Shape, patient.index);
  for (std::size_t t = 0; t < plan_.tables.size(); ++t) {
    const PlannedTable& table = plan_.tables[t];
    if (table.role == TableRole::Reference) continue;
    auto& rows = rows_[t];
    rows.clear();
    totals_[t] = first_row_[t];
    if (table.table->columns.empty()) continue;
    switch (table.rows_from) {
      case RowsFrom::Patient:
        rows.push_back({});
        break;
      case RowsFrom::Diagnoses:
      case RowsFrom::Labs: {
        const bool diagnoses = table.rows_from == RowsFrom::Diagnoses;
        const std::size_t items = diagnoses ? patient.diagnosis_count : patient.lab_count;
        for (std::size_t k = 0; k < items; ++k) {
          // One row per diagnosis or lab drawn, each carrying its item index k so that fill_values
          // takes that item's date.
          rows.push_back({-1, k, 0, static_cast<int>(k), {}});
        }
        break;
      }
      case RowsFrom::Encounters:
      case RowsFrom::Children: {
        const ParentLink& driver = table.links[static_cast<std::size_t>(table.driver)];
        const bool encounters = table.rows_from == RowsFrom::Encounters;
        const auto room = foreign_key_room(t, table.driver);
        for (std::size_t p = 0; p < rows_[driver.parent].size(); ++p) {
          // For the same draw, encounters take one more row per parent row than children do, so
          // each parent row has at least one encounter before the caps. A one-to-one driver allows
          // one row. A foreign-only key that includes the driver column allows no more rows per
          // parent than it has distinct combinations.
          std::size_t under = encounters ? 1 + pick_below(rng, 4) : pick_below(rng, 4);
          if (driver.one_to_one) under = std::min<std::size_t>(under, 1);
          if (room) under = std::min(under, *room);
          for (std::size_t k = 0; k < under; ++k)
            rows.push_back({static_cast<int>(p), k, 0, -1, {}});
        }
        break;
      }
      case RowsFrom::Fixed:
        break;
    }
    // A patient dies at most once: one row of a table of deaths for those who die.
    const bool deaths = table.role == TableRole::Linked && records_death(table.rules);
    // A patient who dies keeps only the first row, and one who does not keeps none.
    if (deaths) rows.resize(patient.dies ? std::min<std::size_t>(rows.size(), 1) : 0);
    // If the death table drew no rows for a dying patient and its driver's parent is the patient
    // table, it still gets one row, under patient row 0.
    if (deaths && patient.dies && rows.empty() &&
        table.links[static_cast<std::size_t>(table.driver)].parent == plan_.patient) {
      GeneratedRow death;
      death.parent_row = 0;
      rows.push_back(std::move(death));
    }
    // When the table has a foreign-only key, the whole table is capped at the distinct
    // combinations of that key across this patient's parents.
    if (const auto room = foreign_key_room(t, -1)) rows.resize(std::min(rows.size(), *room));
    // The primary key's room counts every patient's rows. The cap is its capacity less the rows
    // earlier patients used, kept from going below zero. Example: capacity 100 with 98 rows used
    // gives room 100, so only 2 of 5 laid-out rows remain.
    const std::size_t room = row_capacity(*table.table, table.rules, first_row_[t] + rows.size());
    rows.resize(std::min(rows.size(), room - std::min(room, first_row_[t])));
    // A row needs a parent row for every key that cannot be NULL; a one-to-one key one each.
    for (std::size_t l = 0; l < table.links.size(); ++l) {
      const ParentLink& link = table.links[l];
      // Back links are skipped, since their parents are counted later. So are the driving link,
      // which lay_out already met, and reference parents, which are laid out once for all
      // patients.
      if (link.back || drives(table, l) || plan_.tables[link.parent].role == TableRole::Reference) {
        continue;
      }
      const std::size_t parents = rows_[link.parent].size();
      // With no parent row for a key that cannot be NULL, no row of this table can be inserted.
      if (parents == 0 && !table.rules[link.column].nullable) rows.clear();
      if (link.one_to_one && rows.size() > parents) rows.resize(parents);
    }
    // Rows are renumbered after the cuts so that `local` matches each row's position.
    for (std::size_t k = 0; k < rows.size(); ++k) rows[k].local = k;
    totals_[t] += rows.size();
  }
}

// Starts with the span from birth to kLastMoment and narrows it to each parent row's span. Links
// that are unset, back, to the same table or to a reference table are skipped. `bounded` is set
// only when a parent other than the patient table narrowed the span, so fill_values can tell a
// date held by another of the patient's rows from one held only by the patient.
Span PopulationRows::bounds_of(const GeneratedRow& row, std::size_t t, std::int32_t born,
                               bool& bounded) const {
  const PlannedTable& table = plan_.tables[t];
  Span bounds{std::int64_t{born} * kDaySeconds, kLastMoment};
  bounded = false;
  for (std::size_t l = 0; l < table.links.size() && l < row.parents.size(); ++l) {
    const ParentLink& link = table.links[l];
    if (row.parents[l] < 0 || link.back || link.parent == t ||
        plan_.tables[link.parent].role == TableRole::Reference) {
      continue;
    }
    const Span& parent = rows_[link.parent][static_cast<std::size_t>(row.parents[l])].span;
    bounds.start = std::max(bounds.start, parent.start);
    bounds.end = std::min(bounds.end, parent.end);
    bounded = bounded || link.parent != plan_.patient;
  }
  // Parents whose spans do not meet: the latest start of them.
  bounds.end = std::max(bounds.end, bounds.start);
  return bounds;
}

// Draws each row's context and its non-foreign column values. Reference tables pass no patient and
// count from three years before the reference day. The first six draws of every row are the same
// in kind and order, whether or not an item's date then replaces them.
void PopulationRows::fill_values(const Patient* patient, std::size_t t, Rng& rng) {
  const PlannedTable& table = plan_.tables[t];
  const std::int32_t born = patient != nullptr ? patient->birth_day : kReferenceDay - 3 * 365;
  const std::int32_t first_day = std::max(born, kReferenceDay - 3 * 365);
  const std::string& classification = table.table->classification;
  const bool validity =
      std::any_of(table.rules.begin(), table.rules.end(),
                  [](const ColumnRule& rule) { return rule.field == Field::EndDate; });
  for (GeneratedRow& row : rows_[t]) {
    RowContext context;
    context.patient = patient;
    context.patient_table = table.role == TableRole::Patient;
    context.billing = table.table->classification == "Billing";
    context.table_name = table.table->name;
    context.row = first_row_[t] + row.local;
    // An ordinal under a parent is the row's number within that parent. Per patient it is the
    // row's position among the patient's rows. Otherwise it is the row's number across all
    // patients.
    context.ordinal = table.ordinal == OrdinalScope::Parent    ? row.ordinal
                      : table.ordinal == OrdinalScope::Patient ? row.local
                                                               : context.row;
    if (table.rows_from == RowsFrom::Diagnoses) context.diagnosis = row.item;
    if (table.rows_from == RowsFrom::Labs) context.lab = row.item;
    // The shift keeps `pick` within the non-negative half of 64 bits.
    context.pick = static_cast<std::size_t>(rng.next() >> 1);
    context.person_sex = static_cast<int>(rng.below(2));
    context.person_first = static_cast<int>(rng.below(first_names(context.person_sex).size()));
    context.person_last = static_cast<int>(rng.below(last_names().size()));
    context.day = static_cast<std::int32_t>(rng.range(first_day, kReferenceDay));
    // A whole minute from 7:00 to 18:59, in seconds.
    context.second = static_cast<std::int32_t>(rng.range(7 * 60, 19 * 60 - 1) * 60);
    if (patient != nullptr && context.diagnosis >= 0) {
      context.day = patient->diagnoses()[static_cast<std::size_t>(context.diagnosis)].day;
    }
    if (patient != nullptr && context.lab >= 0) {
      const LabDraw& lab = patient->labs()[static_cast<std::size_t>(context.lab)];
      context.day = lab.day;
      context.second = lab.second;
    }
    // An encounter row with an item takes its visit's date and type. `item` is set on encounter
    // rows only in add_patient, so reference rows keep the drawn date.
    const bool visit = static_cast<int>(t) == plan_.encounters && row.item >= 0;
    if (visit) {
      const Visit& drawn = record_.visits[static_cast<std::size_t>(row.item)];
      context.day = drawn.day;
      context.second = drawn.second;
      context.visit_type = static_cast<int>(drawn.type);
      // Its reason: the first diagnosis made at it.
      for (std::size_t k = 0; patient != nullptr && k < patient->diagnosis_count; ++k) {
        if (visit_of(k, record_.visits) == row.item) {
          context.diagnosis = static_cast<int>(k);
          break;
        }
      }
    }
    bool bounded = false;
    const Span bounds = bounds_of(row, t, born, bounded);
    // What happens to a patient happens by the reference day, and within the spans of the rows
    // it refers to.
    const std::int64_t latest_start = std::max(bounds.start, std::min(bounds.end, kLastMoment));
    std::int64_t start = std::int64_t{context.day} * kDaySeconds + context.second;
    const bool own_date = visit || context.diagnosis >= 0 || context.lab >= 0;
    if (table.role == TableRole::Patient) {
      start = std::int64_t{born} * kDaySeconds;
    } else if (!own_date && classification == "Insurance") {
      // A coverage runs from before the patient's visits to after the last of them.
      const std::int64_t latest = std::max(bounds.start, std::int64_t{first_day} * kDaySeconds);
      // Example: a patient born on day 10 with the window opening on day 50 gets a start between
      // day 10 and day 50, within the parents' bounds.
      start = std::clamp(latest - rng.range(0, 2 * 365) * kDaySeconds, bounds.start, latest_start);
    } else if (!own_date && bounded) {
      // A row with no date of its own, held by other rows of the patient, starts anywhere within
      // them.
      start = rng.range(bounds.start, latest_start);
    } else {
      start = std::clamp(start, bounds.start, latest_start);
    }
    std::int64_t end = start;
    if (table.role == TableRole::Patient) {
      end = patient != nullptr && patient->death != 0 ? patient->death : kOpenEnd;
    } else if (classification == "Insurance") {
      // Coverage lasts at least a year and runs 30 to 730 days past kLastMoment, whichever ends
      // later.
      end = std::max(start + 365 * kDaySeconds, kLastMoment + rng.range(30, 730) * kDaySeconds);
    } else if (classification == "Medication") {
      // A prescription runs 7 to 180 days, but not past kLastMoment unless it starts later.
      end = std::min(std::max(start, kLastMoment), start + rng.range(7, 180) * kDaySeconds);
    } else {
      // Other rows last 0 to 14 days. A zero-day row lasts 7200 seconds instead, under the same
      // cap.
      const std::int64_t days = rng.range(0, 14);
      end = std::min(std::max(start, kLastMoment),
                     start + days * kDaySeconds + (days == 0 ? 7200 : 0));
    }
    // It ends within what it refers to; a prescription may run on after the visit.
    if (table.role != TableRole::Patient && classification != "Medication") {
      end = std::min(end, bounds.end);
    } else if (table.role != TableRole::Patient && patient != nullptr && patient->death != 0) {
      end = std::min(end, patient->death);
    }
    // The caps can fall before the start, so end is raised to it and a span never runs backwards.
    end = std::max(end, start);
    // A reference row with a span (a code's validity) holds every row that uses it.
    if (patient == nullptr && validity) {
      start = std::int64_t{days_from_civil(1900, 1, 1)} * kDaySeconds;
      end = std::int64_t{days_from_civil(2099, 12, 31)} * kDaySeconds;
    }
    row.span = {start, end};
    // The context's dates are taken again from the final span, so the column values agree with the
    // span that bounds child rows.
    context.day = static_cast<std::int32_t>(start / kDaySeconds);
    context.second = static_cast<std::int32_t>(start % kDaySeconds);
    context.end_day = static_cast<std::int32_t>(end / kDaySeconds);
    context.end_second = static_cast<std::int32_t>(end % kDaySeconds);
    // Only the patient table and tables recording deaths see the death date; others get 0.
    const bool tells_death = table.role == TableRole::Patient || records_death(table.rules);
    context.death = patient != nullptr && tells_death ? patient->death : 0;
    // Ordinals under a parent count from the driving parent row's start, and per-patient ordinals
    // from the window's first day.
    if (table.ordinal == OrdinalScope::Parent && row.parent_row >= 0) {
      const ParentLink& driver = table.links[static_cast<std::size_t>(table.driver)];
      context.ordinal_base =
          rows_[driver.parent][static_cast<std::size_t>(row.parent_row)].span.start;
    } else if (table.ordinal == OrdinalScope::Patient) {
      context.ordinal_base = std::int64_t{first_day} * kDaySeconds;
    }
    row.values.resize(table.rules.size());
    for (std::size_t c = 0; c < table.rules.size(); ++c) {
      // Foreign columns keep what fill_links set, or stay empty in a reference table whose links
      // come later. resize keeps values already set.
      if (table.rules[c].field != Field::Foreign) {
        row.values[c] = column_value(table.rules[c], context, rng);
      }
    }
    // Reference rows are made distinct in the constructor after their links, since their keys may
    // hold foreign columns.
    if (patient != nullptr) keys_[t].keep_distinct(row.values);
  }
}

// Points each row's foreign columns at parent rows. The first pass (`later` false) takes links to
// other tables inserted before this one. The second takes back links and links to the same table.
// A link that follows another of its composite key is skipped, because take_parent sets it along
// with its chooser. Each row's parents start at -1, meaning none.
void PopulationRows::fill_links(std::size_t t, Rng& rng, bool later) {
  const PlannedTable& table = plan_.tables[t];
  const bool reference = table.role == TableRole::Reference;
  auto& rows = rows_[t];
  for (std::size_t k = 0; k < rows.size(); ++k) {
    rows[k].values.resize(table.rules.size());
    rows[k].parents.resize(table.links.size(), -1);
    for (std::size_t l = 0; l < table.links.size(); ++l) {
      const ParentLink& link = table.links[l];
      if ((link.back || link.parent == t) != later || follows(table, l)) continue;
      const bool nullable = table.rules[link.column].nullable;
      const auto& parents = rows_[link.parent];
      const bool parent_reference = plan_.tables[link.parent].role == TableRole::Reference;
      Value& value = rows[k].values[link.column];
      std::size_t chosen = parents.size();
      if (link.parent == t) {
        // An earlier row of the same table; the first row points at itself unless NULL will do.
        if (k > 0) {
          chosen = pick_below(rng, k);
        } else if (!nullable) {
          // On the first row, a key that cannot be NULL copies the row's own referenced column,
          // and its parent entry stays -1.
          value = rows[k].values[link.parent_column];
          continue;
        }
      } else if (link.back) {
        // The parent's rows are inserted later: a row that will exist (the load sets it once
        // that row is in, or checks it when the load ends).
        if (!parents.empty() && (parent_reference || !reference)) {
          chosen = pick_below(rng, parents.size());
        }
      } else if (parent_reference) {
        if (!parents.empty()) {
          chosen =
              link.one_to_one && reference ? k % parents.size() : pick_below(rng, parents.size());
        }
      } else if (!parents.empty()) {
        const bool at_visit =
            static_cast<int>(link.parent) == plan_.encounters && rows[k].item >= 0 &&
            !link.one_to_one &&
            (table.rows_from == RowsFrom::Diagnoses || table.rows_from == RowsFrom::Labs);
        // The driving link keeps the parent row laid out, and a diagnosis or lab points at the
        // encounter row of its visit. A one-to-one link takes row k, which lay_out kept within the
        // parents' count. Any other link picks at random.
        chosen = drives(table, l) ? static_cast<std::size_t>(rows[k].parent_row)
                 : at_visit       ? static_cast<std::size_t>(
                                  visit_of(static_cast<std::size_t>(rows[k].item), record_.visits))
                 : link.one_to_one ? k
                                   : pick_below(rng, parents.size());
      }
      // Any choice left out of range sets NULL through take_parent.
      take_parent(t, rows[k], l, chosen < parents.size() ? static_cast<int>(chosen) : -1);
    }
    // Runs only for patient tables, and only once their links to earlier tables are set.
    if (!later && !reference) agree_parents(t, rows[k], rng);
  }
}

// Makes a row's parent rows agree when one parent's table links to another's. For links a and b,
// if b's parent table has a link `via` to a's parent table, b's row must point through `via` at
// the row a chose. Example: a row points at admission 2 and at a stay of admission 5; if stays 0
// and 1 belong to admission 2, one of them replaces it. Failing that, b is set NULL if it may be,
// or else a follows b's own parent. A driving link is never moved.
void PopulationRows::agree_parents(std::size_t t, GeneratedRow& row, Rng& rng) {
  const PlannedTable& table = plan_.tables[t];
  const auto linked = [&](const ParentLink& link) {
    return !link.back && link.parent != t && plan_.tables[link.parent].role != TableRole::Reference;
  };
  const auto set = [&](std::size_t l, int parent) { take_parent(t, row, l, parent); };
  // Parent b's table refers to parent a's: b's row must be one of a's row (a stay of the
  // admission the row refers to).
  for (std::size_t b = 0; b < table.links.size(); ++b) {
    if (!linked(table.links[b])) continue;
    const PlannedTable& middle = plan_.tables[table.links[b].parent];
    for (std::size_t a = 0; a < table.links.size(); ++a) {
      if (a == b || !linked(table.links[a]) || row.parents[a] < 0) continue;
      std::size_t via = middle.links.size();
      // Where the middle table has several such links, the last one is used.
      for (std::size_t m = 0; m < middle.links.size(); ++m) {
        if (!middle.links[m].back && middle.links[m].parent == table.links[a].parent) via = m;
      }
      if (via == middle.links.size()) continue;
      const auto& candidates = rows_[table.links[b].parent];
      const auto of_a = [&](const GeneratedRow& candidate) {
        return via < candidate.parents.size() && candidate.parents[via] == row.parents[a];
      };
      if (row.parents[b] >= 0 && of_a(candidates[static_cast<std::size_t>(row.parents[b])])) {
        continue;
      }
      std::vector<int> fitting;
      for (std::size_t c = 0; c < candidates.size(); ++c) {
        if (of_a(candidates[c])) fitting.push_back(static_cast<int>(c));
      }
      const int b_row = row.parents[b];
      const int b_parent =
          b_row < 0 || via >= candidates[static_cast<std::size_t>(b_row)].parents.size()
              ? -1
              : candidates[static_cast<std::size_t>(b_row)].parents[via];
      if (!fitting.empty() && !drives(table, b)) {
        set(b, fitting[pick_below(rng, fitting.size())]);
      } else if (table.rules[table.links[b].column].nullable && !drives(table, b)) {
        set(b, -1);
      } else if (b_parent >= 0 && !drives(table, a)) {
        set(a, b_parent);
      }
    }
  }
}

// Sets link l and every link of its composite key to parent row `parent`, copying each link's
// parent column from that row. -1 sets no parent and an empty value. The parent row must exist and
// already hold its values.
void PopulationRows::take_parent(std::size_t t, GeneratedRow& row, std::size_t l,
                                 int parent) const {
  const PlannedTable& table = plan_.tables[t];
  const int key = table.links[l].key;
  for (std::size_t m = 0; m < table.links.size(); ++m) {
    if (m != l && (key < 0 || table.links[m].key != key)) continue;
    const ParentLink& link = table.links[m];
    row.parents[m] = parent;
    row.values[link.column] =
        parent < 0
            ? Value{}
            : rows_[link.parent][static_cast<std::size_t>(parent)].values[link.parent_column];
  }
}

// How many rows a table may take without repeating its foreign-only keys: with `under` set to a
// driving link, per row of that parent; with -1, for the whole table. There is no limit (nullopt)
// when there is no such key, when `under` is not in it, or when a key column is a back or self
// link. The same holds, with -1, when every key column is from a reference table. Example: a key
// of encounter and drug under the encounter driver, with a 10-row drug table, gives room 10.
std::optional<std::size_t> PopulationRows::foreign_key_room(std::size_t t, int under) const {
  const PlannedTable& table = plan_.tables[t];
  const auto& columns = keys_[t].foreign_key_columns();
  const auto in_key = [&](std::size_t column) {
    return std::find(columns.begin(), columns.end(), column) != columns.end();
  };
  if (columns.empty()) return std::nullopt;
  if (under >= 0 && !in_key(table.links[static_cast<std::size_t>(under)].column)) {
    return std::nullopt;
  }
  std::size_t room = 1;
  bool own = under >= 0;  // some key column holds a row of this patient's
  for (std::size_t l = 0; l < table.links.size(); ++l) {
    const ParentLink& link = table.links[l];
    if (static_cast<int>(l) == under || !in_key(link.column) || follows(table, l)) continue;
    if (link.back || link.parent == t) return std::nullopt;
    own = own || plan_.tables[link.parent].role != TableRole::Reference;
    room =
        std::min(room * std::max<std::size_t>(rows_[link.parent].size(), 1), std::size_t{1} << 32);
  }
  if (!own) return std::nullopt;
  return room;
}

// Claims each row's foreign-only key in the KeyGuard; a row whose key is taken gets other parents
// until it claims one. Only links free to be picked again change: not back, self, one-to-one or
// driving, and with parent rows to pick from.
void PopulationRows::keep_foreign_keys(std::size_t t, Rng& rng) {
  const PlannedTable& table = plan_.tables[t];
  KeyGuard& guard = keys_[t];
  const auto& columns = guard.foreign_key_columns();
  if (columns.empty()) return;
  // The key's links whose parent may be picked again.
  std::vector<std::size_t> free;
  for (std::size_t l = 0; l < table.links.size(); ++l) {
    const ParentLink& link = table.links[l];
    if (!link.back && link.parent != t && !link.one_to_one && !drives(table, l) &&
        !rows_[link.parent].empty() &&
        std::find(columns.begin(), columns.end(), link.column) != columns.end()) {
      free.push_back(l);
    }
  }
  const auto pick = [&](GeneratedRow& row, std::size_t l, std::size_t parent) {
    take_parent(t, row, l, static_cast<int>(parent));
  };
  auto& rows = rows_[t];
  std::size_t kept = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    GeneratedRow& row = rows[k];
    bool claimed = guard.claim_foreign_keys(row.values);
    // A few parents at random, then each in turn.
    for (int attempt = 0; !claimed && !free.empty() && attempt < 8; ++attempt) {
      const std::size_t l = free[pick_below(rng, free.size())];
      pick(row, l, pick_below(rng, rows_[table.links[l].parent].size()));
      claimed = guard.claim_foreign_keys(row.values);
    }
    for (std::size_t f = 0; !claimed && f < free.size(); ++f) {
      const std::size_t parents = rows_[table.links[free[f]].parent].size();
      for (std::size_t p = 0; !claimed && p < parents; ++p) {
        pick(row, free[f], p);
        claimed = guard.claim_foreign_keys(row.values);
      }
    }
    // A patient's rows are as many as were laid out; the room for them was kept there.
    if (claimed || table.role != TableRole::Reference) {
      if (kept != k) rows[kept] = std::move(row);
      rows[kept].local = kept;
      ++kept;
    }
  }
  // The dropped reference rows have been closed up, so totals_ falls by their count.
  totals_[t] -= rows.size() - kept;
  rows.resize(kept);
}

}  // namespace corvane_standins::bridge
