/*
 * Keeps the four seed steps in one constant table. The rest of the file reads that table in three
 * ways: as a span, as plan texts picked by id, and as the playbook's JSON. The table's order sets
 * the order of steps and plan texts in every output. The step texts handed out here are the same
 * texts the agent proposes its plans from.
 */
#include "assistant/ai_playbook.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace corvane_standins::bridge {
namespace {

// Fields follow PlaybookStep: id, title, tool, effect, then requires_approval,
// requires_verification, checkpoint, optional, then degradation and plan_text. Only "seed"
// requires approval, and only "score" is optional.
constexpr std::array<PlaybookStep, 4> kSeedSteps{{
    {"inspect", "Inspect the connected schema", "inspect_schema", "read", false, false, false,
     false, "The schema step of the product panels shows the same tables and keys.",
     "[inspect_schema] Inspect the connected schema \u2014 its tables and keys"},
    {"fingerprint", "Fingerprint the target with a zero-write dry run", "seed_dry_run", "read",
     false, true, true, false, "Runs as the deterministic zero-write dry run.",
     "[seed_dry_run] Fingerprint the target \u2014 a zero-write dry run"},
    {"seed", "Seed the approved target", "seed_target", "external-write", true, true, true, false,
     "Runs as the deterministic seed after your approval.",
     "[seed_target] Seed the approved target \u2014 synthetic-prefix rows only"},
    {"score", "Score the seeded population", "summarize_last_job", "read", false, false, false,
     true, "The analytics page shows the population's distributions.",
     "[summarize_last_job] Summarise the last generation job \u2014 rows per table"},
}};

}  // namespace

// The span views static storage, so it stays valid for the whole program.
std::span<const PlaybookStep> seed_playbook_steps() { return kSeedSteps; }

std::vector<std::string> plan_texts(std::span<const std::string_view> ids) {
  std::vector<std::string> texts;
  // The loop walks the playbook, not `ids`. So ids {"seed", "inspect"} yield inspect's text and
  // then seed's. An unknown id adds nothing, and a repeated id adds its text only once.
  for (const auto& step : kSeedSteps) {
    if (std::find(ids.begin(), ids.end(), step.id) != ids.end()) {
      texts.emplace_back(step.plan_text);
    }
  }
  return texts;
}

nlohmann::ordered_json seed_playbook_json() {
  nlohmann::ordered_json steps = nlohmann::ordered_json::array();
  nlohmann::ordered_json plan = nlohmann::ordered_json::array();
  for (const auto& step : kSeedSteps) {
    nlohmann::ordered_json entry;
    entry["id"] = step.id;
    entry["title"] = step.title;
    entry["tool"] = step.tool;
    entry["effect"] = step.effect;
    entry["requiresApproval"] = step.requires_approval;
    entry["requiresVerification"] = step.requires_verification;
    entry["checkpoint"] = step.checkpoint;
    entry["optional"] = step.optional;
    // The degradation text goes out under the key "engineOnlyDegradation".
    entry["engineOnlyDegradation"] = step.degradation;
    steps.push_back(std::move(entry));
    // editablePlan holds the plan texts in the same order as "steps", so index i in one matches
    // index i in the other.
    plan.push_back(step.plan_text);
  }
  nlohmann::ordered_json playbook;
  playbook["id"] = "corvane.playbook.seed-test-environment";
  playbook["title"] = "Seed a test environment";
  playbook["summary"] =
      "Fingerprint the target with a zero-write dry run, disclose what the seed writes, then "
      "seed it after approval and reconcile the counts.";
  playbook["supportedExecutionBands"] = nlohmann::ordered_json::array({"C0", "C1"});
  playbook["steps"] = std::move(steps);
  playbook["editablePlan"] = std::move(plan);
  return playbook;
}

}  // namespace corvane_standins::bridge
