#pragma once
// The four files of one population read back into what they say of each patient: who they are
// (record number, name, sex, birth date) and how many encounters, diagnoses and lab results
// they have, so that the formats can be compared with one another.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace corvane_standins::bridge::test_support {

struct PatientFacts {
  std::string who;  // "MRN0000001|Smith|John|M|1980-01-31"
  std::size_t encounters = 0;
  std::size_t diagnoses = 0;
  std::size_t labs = 0;
  std::vector<std::string> visit_times;  // "2025-03-14T09:30:00", in file order

  bool operator==(const PatientFacts&) const = default;
};

// By record number.
using PopulationFacts = std::map<std::string, PatientFacts>;

inline std::ostream& operator<<(std::ostream& out, const PatientFacts& facts) {
  out << facts.who << " e" << facts.encounters << " d" << facts.diagnoses << " l" << facts.labs;
  for (const auto& time : facts.visit_times) out << " " << time;
  return out;
}

// RFC 4180 records; false when a quote is left open or a record does not end in CRLF.
inline bool read_csv(const std::string& text, std::vector<std::vector<std::string>>& records) {
  std::vector<std::string> record;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"' && field.empty()) {
      quoted = true;
    } else if (c == ',') {
      record.push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      record.push_back(field);
      records.push_back(record);
      record.clear();
      field.clear();
      ++i;
    } else {
      field += c;
    }
  }
  return !quoted && record.empty() && field.empty();
}

inline std::string who_of(const std::string& mrn, const std::string& last, const std::string& first,
                          const std::string& sex, const std::string& birth) {
  return mrn + "|" + last + "|" + first + "|" + sex.substr(0, 1) + "|" + birth;
}

// The CSV files of a schema whose patients are in "patients.csv" (with id, mrn, first_name,
// last_name, sex and birth_date) and whose other tables name them in "patient_id".
// `encounters`, `diagnoses` and `labs` are the tables' file names ("" for none), `visit_time`
// the encounter column that holds the visit's time, `visit_reason` the encounter column that
// holds its diagnosis where no table holds them ("" for none).
struct CsvTables {
  std::string encounters;
  std::string visit_time;
  std::string diagnoses;
  std::string labs;
  std::string visit_reason;
};

inline PopulationFacts facts_from_csv(const std::map<std::string, std::string>& files,
                                      const CsvTables& tables) {
  PopulationFacts facts;
  const auto read = [&](const std::string& name) {
    std::vector<std::vector<std::string>> records;
    const auto file = files.find(name);
    EXPECT_NE(file, files.end()) << name;
    if (file != files.end()) {
      EXPECT_TRUE(read_csv(file->second, records)) << name;
    }
    return records;
  };
  const auto column = [](const std::vector<std::string>& header, const std::string& name) {
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (header[i] == name) return i;
    }
    ADD_FAILURE() << "no column " << name;
    return std::size_t{0};
  };
  const auto patients = read("patients.csv");
  if (patients.empty()) return facts;
  std::map<std::string, std::string> mrn_of_id;
  const auto& head = patients[0];
  for (std::size_t r = 1; r < patients.size(); ++r) {
    const auto& row = patients[r];
    const std::string mrn = row[column(head, "mrn")];
    mrn_of_id[row[column(head, "id")]] = mrn;
    facts[mrn].who = who_of(mrn, row[column(head, "last_name")], row[column(head, "first_name")],
                            row[column(head, "sex")], row[column(head, "birth_date")]);
  }
  const auto count = [&](const std::string& name, const std::string& time,
                         std::size_t PatientFacts::*field, const std::string& reason) {
    if (name.empty()) return;
    const auto records = read(name);
    if (records.empty()) return;
    for (std::size_t r = 1; r < records.size(); ++r) {
      const std::string mrn = mrn_of_id[records[r][column(records[0], "patient_id")]];
      ++(facts[mrn].*field);
      if (!reason.empty() && !records[r][column(records[0], reason)].empty()) {
        ++facts[mrn].diagnoses;
      }
      if (!time.empty()) {
        std::string when = records[r][column(records[0], time)];
        if (when.size() == 10) when += "T00:00:00";
        facts[mrn].visit_times.push_back(when);
      }
    }
  };
  count(tables.encounters, tables.visit_time, &PatientFacts::encounters, tables.visit_reason);
  count(tables.diagnoses, "", &PatientFacts::diagnoses, "");
  count(tables.labs, "", &PatientFacts::labs, "");
  return facts;
}

inline PopulationFacts facts_from_fhir(const std::string& text) {
  PopulationFacts facts;
  const auto bundle = nlohmann::json::parse(text, nullptr, false);
  EXPECT_TRUE(bundle.is_object()) << "the bundle is not JSON";
  if (!bundle.is_object()) return facts;
  std::map<std::string, std::string> mrn_of_url;
  for (const auto& entry : bundle["entry"]) {
    const auto& resource = entry["resource"];
    const std::string type = resource.value("resourceType", "");
    if (type == "Patient") {
      const std::string mrn = resource["identifier"][0]["value"];
      mrn_of_url[entry["fullUrl"]] = mrn;
      const std::string gender = resource["gender"];
      facts[mrn].who = who_of(mrn, resource["name"][0]["family"], resource["name"][0]["given"][0],
                              gender == "male" ? "M" : "F", resource["birthDate"]);
      continue;
    }
    // The resources of the schema's other tables tell nothing of these facts.
    if (type != "Encounter" && type != "Condition" && type != "Observation") continue;
    const auto mrn = mrn_of_url.find(resource["subject"]["reference"]);
    EXPECT_NE(mrn, mrn_of_url.end()) << type << " before its patient";
    if (mrn == mrn_of_url.end()) continue;
    PatientFacts& patient = facts[mrn->second];
    if (type == "Encounter") {
      ++patient.encounters;
      std::string start = resource["period"]["start"];
      patient.visit_times.push_back(start.substr(0, 19));
    } else if (type == "Condition") {
      ++patient.diagnoses;
    } else {
      ++patient.labs;
    }
  }
  return facts;
}

// Segments split at "\r" and fields at "|".
inline std::vector<std::vector<std::string>> hl7_segments(const std::string& text) {
  std::vector<std::vector<std::string>> segments;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\r', start);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> fields;
    for (std::size_t at = start; at <= end;) {
      std::size_t bar = text.find('|', at);
      if (bar == std::string::npos || bar > end) bar = end;
      fields.push_back(text.substr(at, bar - at));
      at = bar + 1;
    }
    segments.push_back(fields);
    start = end + 1;
  }
  return segments;
}

inline std::string hl7_field(const std::vector<std::string>& fields, std::size_t index) {
  return index < fields.size() ? fields[index] : "";
}

inline std::string hl7_component(const std::string& field, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = field.find('^', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  return field.substr(start, field.find('^', start) - start);
}

// A message with a visit counts one encounter; its DG1 and OBX segments are diagnoses and lab
// results.
inline PopulationFacts facts_from_hl7(const std::string& text) {
  PopulationFacts facts;
  std::string mrn;
  for (const auto& fields : hl7_segments(text)) {
    const std::string& name = fields[0];
    if (name == "PID") {
      mrn = hl7_component(hl7_field(fields, 3), 0);
      const std::string birth = hl7_field(fields, 7);
      const std::string iso = birth.substr(0, 4) + "-" + birth.substr(4, 2) + "-" + birth.substr(6);
      facts[mrn].who = who_of(mrn, hl7_component(hl7_field(fields, 5), 0),
                              hl7_component(hl7_field(fields, 5), 1), hl7_field(fields, 8), iso);
    } else if (name == "PV1" && hl7_field(fields, 2) != "N") {
      ++facts[mrn].encounters;
      const std::string at = hl7_field(fields, 44);
      facts[mrn].visit_times.push_back(at.substr(0, 4) + "-" + at.substr(4, 2) + "-" +
                                       at.substr(6, 2) + "T" + at.substr(8, 2) + ":" +
                                       at.substr(10, 2) + ":" + at.substr(12, 2));
    } else if (name == "DG1") {
      ++facts[mrn].diagnoses;
    } else if (name == "OBX") {
      ++facts[mrn].labs;
    }
  }
  return facts;
}

// Rows per table of a script of one-line INSERTs, by the table's name as written.
inline std::map<std::string, std::size_t> sql_rows(const std::string& script) {
  std::map<std::string, std::size_t> rows;
  for (std::size_t start = 0; start < script.size();) {
    std::size_t end = script.find('\n', start);
    if (end == std::string::npos) end = script.size();
    const std::string line = script.substr(start, end - start);
    start = end + 1;
    // The load's transaction and sequences.
    if (line == "BEGIN;" || line == "COMMIT;" || line.starts_with("SELECT setval(")) continue;
    EXPECT_EQ(line.rfind("INSERT INTO ", 0), 0u) << line;
    ++rows[line.substr(12, line.find(' ', 12) - 12)];
  }
  return rows;
}

}  // namespace corvane_standins::bridge::test_support
