/*
 * Routes the page's commands to host handlers through one fixed table of names. invoke_handler
 * finds the entry by name and picks one of three paths: main-thread entries run their body and
 * answer at once, task entries run the body inside runtime::spawn and answer from there, and later
 * entries get the reply itself and answer when they can. Handlers read their arguments with
 * string_arg and optional_string_arg, so every argument error has the same wording, and they reach
 * the app's shared states by type through Call.
 */
#include "commands/dispatcher.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "app/rate_limit.hpp"
#include "auth/redeem.hpp"
#include "auth/relay.hpp"
#include "auth/sign_out.hpp"
#include "bridge/bridge_state.hpp"
#include "bridge/supervisor.hpp"
#include "commands/bridge_export.hpp"
#include "commands/bridge_stream.hpp"
#include "commands/diagnostics_log.hpp"
#include "commands/external_links.hpp"
#include "platform/download_folder.hpp"
#include "runtime/runtime.hpp"
#include "session/session.hpp"

namespace corvane_desktop::commands {
namespace {

using nlohmann::ordered_json;

// Example: key "url" and command "open_external_url" give "invalid args `url` for command
// `open_external_url`: " followed by the reason.
std::string arg_error(std::string_view command, std::string_view key, std::string_view reason) {
  std::string out = "invalid args `";
  out.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return out;
}

// The reader's reason for a value that is not a string.
std::string type_reason(const nlohmann::json& value) {
  // Quotes the value's JSON text, so true gives "invalid type: boolean `true`, expected a string".
  const auto shown = [&](const char* kind) {
    return std::string("invalid type: ") + kind + " `" + value.dump() + "`, expected a string";
  };
  // Null, arrays and objects are named without their contents. Any type not listed takes the bytes
  // wording; callers only pass values that are not strings.
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "invalid type: null, expected a string";
    case nlohmann::json::value_t::boolean:
      return shown("boolean");
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return shown("integer");
    case nlohmann::json::value_t::number_float:
      return shown("floating point");
    case nlohmann::json::value_t::array:
      return "invalid type: sequence, expected a string";
    case nlohmann::json::value_t::object:
      return "invalid type: map, expected a string";
    default:
      return "invalid type: bytes, expected a string";
  }
}

// When args is not an object (null or an array, say), every key reads as missing. Otherwise the
// pointer points into args and is valid only as long as args is.
const nlohmann::json* find_arg(const nlohmann::json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

// Index 1 of Answer carries the error message and index 0 the JSON result; the builders below keep
// to that order.
Answer failure(std::string message) { return Answer(std::in_place_index<1>, std::move(message)); }

// A successful Status has no value, so it answers JSON null.
Answer to_answer(Status status) {
  if (!status) return failure(status.error());
  return Answer(std::in_place_index<0>, nullptr);
}

Answer to_answer(Result<ordered_json> result) {
  if (!result) return failure(result.error());
  return Answer(std::in_place_index<0>, std::move(result).value());
}

// Holds only references, so a Call must not outlive the app handle, the name or the args it was
// built from. state<T>() returns the app's shared state of type T.
struct Call {
  const AppHandlePtr& app;
  std::string_view command;
  const nlohmann::json& args;

  template <class T>
  T& state() const {
    return app->states().get<T>();
  }
};

// Later: the body runs on the main thread and keeps the reply to answer when it can, so that a
// command that waits holds no thread.
enum class Runs { MainThread, Task, Later };

// Main-thread and task entries use body. Later entries leave body null and use later, which
// receives the reply instead of returning an Answer.
struct Command {
  std::string_view name;
  Runs runs;
  Answer (*body)(const Call&);
  void (*later)(const Call&, Reply) = nullptr;
};

// The array size must equal the number of entries. Lookup walks the table in order, so each name
// should appear once.
const std::array<Command, 14> kCommands = {{
    // It may read the keyring, which can wait on an unlock prompt: never on the main thread.
    {"get_session", Runs::Task,
     [](const Call& c) {
       // Both states are fetched from the app on the task thread and passed by reference.
       return to_answer(
           session::get_session(c.state<RateLimitState>(), c.state<session::SessionState>()));
     }},
    {"sign_out", Runs::MainThread,
     [](const Call& c) {
       return to_answer(
           auth::sign_out(c.app, c.state<RateLimitState>(), c.state<session::SessionState>()));
     }},
    {"start_relay", Runs::Task,
     [](const Call& c) {
       // When redirectAfter is missing or null, start_relay gets an empty optional.
       auto redirect_after = optional_string_arg(c.args, c.command, "redirectAfter");
       if (!redirect_after) return failure(redirect_after.error());
       return to_answer(
           auth::start_relay(c.state<RateLimitState>(), std::move(redirect_after).value()));
     }},
    {"complete_relay", Runs::Task,
     [](const Call& c) {
       // A bad token answers with the argument error before any state is touched.
       auto token = string_arg(c.args, c.command, "token");
       if (!token) return failure(token.error());
       return to_answer(auth::complete_relay(c.app, c.state<RateLimitState>(),
                                             c.state<session::SessionState>(),
                                             std::move(token).value()));
     }},
    {"retry_bridge", Runs::Task,
     [](const Call& c) { return to_answer(bridge::retry_bridge(c.app)); }},
    {"open_bridge_logs", Runs::MainThread,
     [](const Call&) { return to_answer(bridge::open_bridge_logs()); }},
    {"open_external_url", Runs::MainThread,
     [](const Call& c) {
       auto url = string_arg(c.args, c.command, "url");
       if (!url) return failure(url.error());
       return to_answer(open_external_url(std::move(url).value()));
     }},
    {"get_bridge_status", Runs::MainThread,
     [](const Call& c) {
       // Reads the current status from BridgeState on the main thread and answers it as JSON.
       return Answer(std::in_place_index<0>,
                     bridge::status_json(c.state<bridge::BridgeState>().status()));
     }},
    {"get_bridge_connection", Runs::MainThread,
     [](const Call& c) {
       return Answer(std::in_place_index<0>,
                     bridge::connection_json(c.state<bridge::BridgeState>().connection()));
     }},
    {"append_diagnostics_log", Runs::MainThread,
     [](const Call& c) {
       auto text = string_arg(c.args, c.command, "text");
       if (!text) return failure(text.error());
       return to_answer(append_diagnostics_log(std::move(text).value()));
     }},
    // Streams a large answer to disk: long, and never on the main thread.
    {"save_bridge_export", Runs::Task,
     [](const Call& c) {
       // The arguments are checked in order jobId, format, fileName; the first one that fails is
       // the only error reported.
       auto job_id = string_arg(c.args, c.command, "jobId");
       if (!job_id) return failure(job_id.error());
       auto format = string_arg(c.args, c.command, "format");
       if (!format) return failure(format.error());
       auto file_name = string_arg(c.args, c.command, "fileName");
       if (!file_name) return failure(file_name.error());
       // The API base is taken from the bridge connection at the moment of the call, and the
       // target folder is the platform download folder.
       ExportRequest request{c.state<bridge::BridgeState>().connection().api_base,
                             std::move(job_id).value(), std::move(format).value(),
                             std::move(file_name).value(), platform::download_folder()};
       return Answer(std::in_place_index<0>, save_bridge_export(request));
     }},
    // Answers once the answer's head came.
    {"open_bridge_stream", Runs::Later, nullptr,
     [](const Call& c, Reply reply) {
       // Each bad argument rejects the reply and returns. Only when all four are valid is the
       // reply moved into open, which then owns the job of answering.
       auto id = string_arg(c.args, c.command, "stream");
       if (!id) return reply.reject(id.error());
       auto method = string_arg(c.args, c.command, "method");
       if (!method) return reply.reject(method.error());
       auto path = string_arg(c.args, c.command, "path");
       if (!path) return reply.reject(path.error());
       // A missing or null body is sent as an empty string.
       auto body = optional_string_arg(c.args, c.command, "body");
       if (!body) return reply.reject(body.error());
       c.state<BridgeStreams>().open(
           StreamOpen{c.state<bridge::BridgeState>().connection().api_base, std::move(id).value(),
                      std::move(method).value(), std::move(path).value(),
                      std::move(body).value().value_or("")},
           std::move(reply));
     }},
    // Answers once there is text or the end.
    {"read_bridge_stream", Runs::Later, nullptr,
     [](const Call& c, Reply reply) {
       auto id = string_arg(c.args, c.command, "stream");
       if (!id) return reply.reject(id.error());
       // The reply is moved into read, which keeps it until there is text or the end.
       c.state<BridgeStreams>().read(id.value(), std::move(reply));
     }},
    {"close_bridge_stream", Runs::MainThread,
     [](const Call& c) {
       auto id = string_arg(c.args, c.command, "stream");
       if (!id) return failure(id.error());
       c.state<BridgeStreams>().close(id.value());
       // Answers null once close returns.
       return Answer(std::in_place_index<0>, nullptr);
     }},
}};

}  // namespace

// A missing key reads, for example, "invalid args `url` for command `open_external_url`: command
// open_external_url missing required key url".
Result<std::string> string_arg(const nlohmann::json& args, std::string_view command,
                               std::string_view key) {
  const nlohmann::json* value = find_arg(args, key);
  if (value == nullptr) {
    std::string reason = "command ";
    reason.append(command).append(" missing required key ").append(key);
    return Error{arg_error(command, key, reason)};
  }
  // A present null lands here too and gives "invalid type: null, expected a string".
  if (!value->is_string()) return Error{arg_error(command, key, type_reason(*value))};
  return value->get<std::string>();
}

Result<std::optional<std::string>> optional_string_arg(const nlohmann::json& args,
                                                       std::string_view command,
                                                       std::string_view key) {
  const nlohmann::json* value = find_arg(args, key);
  // A null value counts as absent, the same as a missing key.
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return Error{arg_error(command, key, type_reason(*value))};
  return std::optional<std::string>(value->get<std::string>());
}

// Name lookup comes first, so an unknown name returns false without building a Call or touching
// the reply.
bool invoke_handler(const AppHandlePtr& app, Invocation& invocation) {
  // Exact, case-sensitive byte match.
  const auto* command = std::find_if(kCommands.begin(), kCommands.end(), [&](const Command& c) {
    return c.name == std::string_view(invocation.command);
  });
  if (command == kCommands.end()) return false;

  if (command->runs == Runs::Later) {
    // The Call refers to invocation.args only for the length of this call; anything the later
    // function keeps must be copied or moved out of it.
    command->later(Call{app, command->name, invocation.args}, invocation.reply);
    return true;
  }
  if (command->runs == Runs::MainThread) {
    invocation.reply.answer(command->body(Call{app, command->name, invocation.args}));
    return true;
  }
  // The task captures its own copies of the app pointer, the body pointer, the name and the args.
  // Its Call then refers to storage that lives as long as the task, not to the invocation.
  runtime::spawn([app, body = command->body, name = command->name, args = invocation.args,
                  reply = invocation.reply]() mutable {
    reply.answer(body(Call{app, name, args}));
  });
  return true;
}

}  // namespace corvane_desktop::commands
