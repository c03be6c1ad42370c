#pragma once
// The scripted chat answer: what the stand-in knows of its schema, its last job and its last
// dry run, led by what the question asks about and naming a pinned table when there is one.
// The question itself is never quoted back.
#include <httplib.h>

#include <string>
#include <vector>

#include "assistant/ai_facts.hpp"
#include "common/expected.hpp"
#include "routes/routes.hpp"

namespace corvane_standins::bridge {

struct ChatAsk {
  std::string question;                // the last user message
  bool explain = false;                // posture "explain"
  std::vector<std::string> pin_names;  // texts of the pins that may name a table
};

// The chat request body {messages, context, posture}, or the VALIDATION_ERROR answer.
Expected<ChatAsk, Reply> read_chat_ask(const httplib::Request& request);

std::string chat_answer(const ChatAsk& ask, const AssistantFacts& facts);

// The answer in the pieces it is streamed in: one word with its following blank each.
std::vector<std::string> answer_pieces(const std::string& text);

}  // namespace corvane_standins::bridge
