#pragma once
// Classification of tables by their names within their schemas ("Patient", "Encounter",
// "Diagnosis", "Procedure", "Lab", "Medication", "Billing", "Insurance", "Provider", else
// "Unknown"), with a confidence from 0 to 1: highest for a name that is the classification's own
// ("patients"), lower when only a part of the name matches ("patient_notes"), low for "Unknown".
// Run-together names are split at a known word ("labevents"), and endings that only say how rows
// are kept ("_occurrence", "_events") are passed over. Column names nudge it, and decide it for a
// table whose name says nothing.
#include <string>

#include "schema/schema_model.hpp"

namespace corvane_standins::bridge {

struct Classification {
  std::string name;
  double confidence = 0.0;
};

Classification classify_table(const Table& table);

// Sets the classification and confidence of every table.
void classify_tables(Schema& schema);

}  // namespace corvane_standins::bridge
