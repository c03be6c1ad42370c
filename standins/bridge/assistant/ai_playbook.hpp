#pragma once
// The first-party seed playbook: its steps, with the plan text of each, and its wire form. The
// agent proposes its plans from the same step texts.
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane_standins::bridge {

struct PlaybookStep {
  std::string_view id;
  std::string_view title;
  std::string_view tool;
  std::string_view effect;
  bool requires_approval;
  bool requires_verification;
  bool checkpoint;
  bool optional;
  std::string_view degradation;
  std::string_view plan_text;
};

std::span<const PlaybookStep> seed_playbook_steps();

// The plan texts of the steps with these ids, in the playbook's order.
std::vector<std::string> plan_texts(std::span<const std::string_view> ids);

// {id, title, summary, supportedExecutionBands, steps, editablePlan}.
nlohmann::ordered_json seed_playbook_json();

}  // namespace corvane_standins::bridge
