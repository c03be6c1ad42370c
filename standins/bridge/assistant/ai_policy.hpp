#pragma once
// What the scripted assistant needs of the AI settings: the approval ceiling it enforces, the
// provider it names and the bounds of a run. The settings routes answer it; the assistant
// routes ask for it afresh on every request, so a change applies to the next one.
#include <functional>
#include <string>

namespace corvane_standins::bridge {

struct AssistantPolicy {
  std::string max_autonomy = "read-only";  // "advisory", "read-only" or "approved-writes"
  bool capability_override = false;
  std::string active_provider = "local";  // a provider id
  std::string active_model;               // "" when the provider names none
  int max_steps = 5;
  int max_wall_clock_seconds = 600;
  int max_concurrent_background = 1;
};

using PolicySource = std::function<AssistantPolicy()>;

}  // namespace corvane_standins::bridge
