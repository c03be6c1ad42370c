#include "assistant/ai_chat.hpp"

#include <cctype>
#include <cstddef>
#include <utility>

#include "routes/request_body.hpp"

namespace corvane_standins::bridge {
namespace {

// Caps the foreign keys, primary keys and referencing tables listed before " and N more".
constexpr std::size_t kListedKeys = 6;

enum class Topic { Schema, Keys, Job, Seed };

Topic topic_of(const std::string& question) {
  const std::string words = lower_text(question);
  const auto has = [&words](const char* word) { return words.find(word) != std::string::npos; };
  // Order matters and the tests are substring matches: "seed 500 rows" is Seed because seed is
  // checked before rows, and "generat" covers both generate and generation.
  if (has("seed") || has("dry")) return Topic::Seed;
  if (has("job") || has("generat") || has("rows") || has("population")) return Topic::Job;
  if (has("key") || has("foreign") || has("order")) return Topic::Keys;
  return Topic::Schema;
}

std::string joined(const std::vector<std::string>& items, std::size_t limit) {
  std::string text;
  for (std::size_t i = 0; i < items.size() && i < limit; ++i) {
    text += (i == 0 ? "" : ", ") + items[i];
  }
  // For example, eight items with a limit of 6 give "a, b, c, d, e, f and 2 more".
  if (items.size() > limit) text += " and " + std::to_string(items.size() - limit) + " more";
  return text;
}

std::string schema_part(const AssistantFacts& facts) {
  if (!facts.schema) {
    return "No schema is loaded yet: choose one from the sample library, upload DDL or connect a "
           "database.";
  }
  std::vector<std::string> names;
  for (const auto& table : facts.schema->tables) names.push_back(table.name);
  return "The current schema (" + facts.source + ") has " + std::to_string(names.size()) +
         (names.size() == 1 ? " table: " : " tables: ") + joined(names, names.size()) + ".";
}

std::string keys_part(const AssistantFacts& facts) {
  // Without a schema the part is empty, and chat_answer drops it.
  if (!facts.schema) return "";
  std::vector<std::string> keys;
  for (const auto& table : facts.schema->tables) {
    for (auto& key : foreign_keys(table)) keys.push_back(std::move(key));
  }
  // Also reached for a schema with no tables.
  if (keys.empty()) return "It has no foreign keys, so any table order is safe.";
  return "Its foreign keys: " + joined(keys, kListedKeys) +
         "; referenced tables are written first.";
}

std::string job_part(const AssistantFacts& facts) {
  if (!facts.last_job) return "No generation job has completed yet.";
  const LastJob& job = *facts.last_job;
  return "The last complete job generated " + std::to_string(job.total_rows) + " rows over " +
         std::to_string(job.tables.size()) + " tables.";
}

std::string seed_part(const AssistantFacts& facts) {
  if (!facts.last_dry_run) return "No seed dry run has been made yet.";
  const DryRunRecord& run = *facts.last_dry_run;
  return "The last dry run (" + run.provider + ", " + run.at + ") planned " +
         std::to_string(total_rows(run.tables)) + " rows over " +
         std::to_string(run.tables.size()) + " tables without writing.";
}

std::string pin_part(const ChatAsk& ask, const AssistantFacts& facts) {
  if (ask.pin_names.empty()) return "";
  const Table* table = nullptr;
  // The first pin name that matches a table wins.
  for (const auto& text : ask.pin_names) {
    if (facts.schema && (table = table_named(*facts.schema, text)) != nullptr) break;
  }
  // This also covers a missing schema, so the facts.schema dereference below only runs with a
  // schema loaded.
  if (table == nullptr) return "The pinned item names no table of the current schema.";
  const auto keys = primary_keys(*table);
  std::vector<std::string> referenced_by;
  for (const auto& other : facts.schema->tables) {
    for (const auto& column : other.columns) {
      // The table names are compared after lowering. The break lists each referencing table once,
      // even when it has several keys to the pinned table.
      if (column.foreign_key && lower_text(column.referenced_table) == lower_text(table->name)) {
        referenced_by.push_back(other.name);
        break;
      }
    }
  }
  std::string text = "The pinned table " + table->name + " has " +
                     std::to_string(table->columns.size()) + " columns";
  text += keys.empty() ? " and no primary key" : ", primary key " + joined(keys, kListedKeys);
  if (!referenced_by.empty())
    text += ", and is referenced by " + joined(referenced_by, kListedKeys);
  return text + ".";
}

// The words of `text` split at everything but letters, digits and "_".
void add_words(std::vector<std::string>& out, const std::string& text) {
  std::string word;
  // The appended space flushes the last word, so "orders.customer_id" gives "orders" and
  // "customer_id".
  for (const char c : text + ' ') {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word += c;
    } else if (!word.empty()) {
      out.push_back(std::exchange(word, {}));
    }
  }
}

void add_pin_names(std::vector<std::string>& out, const nlohmann::json& pin) {
  if (!pin.is_object()) return;
  // Each word of summary and kind becomes a candidate name.
  for (const char* key : {"summary", "kind"}) {
    if (pin.contains(key) && pin[key].is_string()) add_words(out, pin[key].get<std::string>());
  }
  const auto payload = pin.find("fullPayload");
  if (payload == pin.end()) return;
  // A string payload is taken whole. An object payload contributes its tableName, table and name
  // texts unchanged.
  if (payload->is_string()) out.push_back(payload->get<std::string>());
  if (!payload->is_object()) return;
  for (const char* key : {"tableName", "table", "name"}) {
    if (payload->contains(key) && (*payload)[key].is_string()) {
      out.push_back((*payload)[key].get<std::string>());
    }
  }
}

}  // namespace

Expected<ChatAsk, Reply> read_chat_ask(const httplib::Request& request) {
  const auto body = object_body(request);
  if (!body) return body.error();
  const nlohmann::json& object = body.value();
  const auto messages = object.find("messages");
  if (messages == object.end() || !messages->is_array()) {
    return validation_error("messages must be a list of {role, content}");
  }
  ChatAsk ask;
  bool found = false;
  // Scanning from the end makes the latest user message win. Entries that are not objects, or
  // whose content is not a string, are skipped.
  for (auto it = messages->rbegin(); it != messages->rend() && !found; ++it) {
    if (it->is_object() && it->value("role", "") == "user" && it->contains("content") &&
        (*it)["content"].is_string()) {
      ask.question = (*it)["content"].get<std::string>();
      found = true;
    }
  }
  if (!found) return validation_error("messages must hold a user message");
  // explain is set only when posture equals the string "explain".
  ask.explain = object.contains("posture") && object["posture"] == "explain";
  const auto context = object.find("context");
  // Pins are ignored unless context is an object holding a pins array.
  if (context != object.end() && context->is_object() && context->contains("pins") &&
      (*context)["pins"].is_array()) {
    for (const auto& pin : (*context)["pins"]) add_pin_names(ask.pin_names, pin);
  }
  return ask;
}

std::string chat_answer(const ChatAsk& ask, const AssistantFacts& facts) {
  std::vector<std::string> parts;
  parts.push_back(ask.explain
                      ? "Here is what this schema models \u2014 from the stand-in's own state."
                      : "Here is what the stand-in knows \u2014 from its own state.");
  const std::string pinned = pin_part(ask, facts);
  if (!pinned.empty()) parts.push_back(pinned);
  const Topic topic = topic_of(ask.question);
  // The topic's own part moves ahead of the schema. The Schema and Keys topics both give the order
  // schema, keys, job, seed.
  if (topic == Topic::Job) parts.push_back(job_part(facts));
  if (topic == Topic::Seed) parts.push_back(seed_part(facts));
  parts.push_back(schema_part(facts));
  const std::string keys = keys_part(facts);
  if (!keys.empty()) parts.push_back(keys);
  if (topic != Topic::Job) parts.push_back(job_part(facts));
  if (topic != Topic::Seed) parts.push_back(seed_part(facts));
  std::string text;
  // Parts are joined with single spaces.
  for (const auto& part : parts) text += (text.empty() ? "" : " ") + part;
  return text;
}

std::vector<std::string> answer_pieces(const std::string& text) {
  std::vector<std::string> pieces;
  std::string piece;
  // Each piece keeps its trailing space, so "No schema yet." gives "No ", "schema " and "yet.".
  for (const char c : text) {
    piece += c;
    if (c == ' ') pieces.push_back(std::exchange(piece, {}));
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

}  // namespace corvane_standins::bridge
