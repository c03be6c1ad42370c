#pragma once
// Structured tool results and the artifacts they carry: each artifact is named by the SHA-256
// of its content ("sha256:" and 64 lower-case hex digits) and described by its codec, size,
// dates and provenance.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace corvane_standins::bridge {

// Lower-case hex SHA-256 of `bytes`.
std::string sha256_hex(std::string_view bytes);

// Who made an artifact.
struct Provenance {
  std::string capability_id;  // "corvane.schema.inspect"
  std::string operation_ref;  // the tool's name
  std::string run_id;         // "" outside a background run
  std::string provider_id;
  std::string model_id;  // "" when none
};

struct Artifact {
  std::string id;  // "sha256:..."
  nlohmann::ordered_json descriptor;
};

// `codec` is one of "validation", "diff", "scorecard", "evidence-pack", "migration-plan", and
// also the artifact's type; the content is kept as compact JSON.
Artifact make_artifact(std::string_view codec, const nlohmann::ordered_json& content,
                       const Provenance& provenance, const std::vector<std::string>& inputs = {});

enum class Verification { NotRequired, Passed, Failed };

struct ToolResult {
  std::string status;  // "succeeded", "refused", "failed"
  std::string summary;
  nlohmann::ordered_json machine;  // null: left out
  std::vector<Artifact> artifacts;
  Verification verification = Verification::NotRequired;
  std::string verification_summary;
  // Set for a refused or failed result: {code, reason, remedy}.
  std::string unavailable_code;
  std::string unavailable_reason;
  std::string unavailable_remedy;
};

// The result as the text of a tool call: a strict structured tool result.
std::string tool_result_text(const ToolResult& result);

}  // namespace corvane_standins::bridge
