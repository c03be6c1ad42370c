// For the path of the session a service opened.
#define SECRET_API_SUBJECT_TO_CHANGE
#include "tokens/secret_call.hpp"

#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "tokens/token_store.hpp"

namespace corvane_desktop::tokens {
namespace {

constexpr int kCloseTimeoutMs = 5000;
constexpr char kPromptWaitKey[] = "corvane-prompt-wait";

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct ContextUnref {
  void operator()(GMainContext* context) const { g_main_context_unref(context); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using BusPtr = std::unique_ptr<GDBusConnection, ObjectUnref>;

// Errors that mean the service could not be reached at all, rather than a refusal by it.
bool is_unreachable(const GError* error) {
  if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_REPLY:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_TIMEOUT:
      case G_DBUS_ERROR_TIMED_OUT:
      case G_DBUS_ERROR_DISCONNECTED:
        return true;
      default:
        return error->code >= G_DBUS_ERROR_SPAWN_EXEC_FAILED &&
               error->code <= G_DBUS_ERROR_SPAWN_NO_MEMORY;
    }
  }
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// The listener of the prompt notices and how many calls wait for an unlock prompt. Never
// destroyed: a call given up at its deadline may end after the program's statics.
struct PromptNotices {
  std::mutex mutex;
  std::function<void(bool)> listener;
  int waiting = 0;
};

PromptNotices& prompt_notices() {
  static auto* notices = new PromptNotices();
  return *notices;
}

// Whether one call waits for an unlock prompt; counted once however often it is told, and no
// more once its caller has the answer.
class PromptWait {
 public:
  void begin() {
    int idle = kIdle;
    if (state_.compare_exchange_strong(idle, kWaiting)) change(+1);
  }
  void end() {
    int waiting = kWaiting;
    if (state_.compare_exchange_strong(waiting, kIdle)) change(-1);
  }
  void close() {
    if (state_.exchange(kClosed) == kWaiting) change(-1);
  }

 private:
  static constexpr int kIdle = 0, kWaiting = 1, kClosed = 2;

  static void change(int delta) {
    PromptNotices& notices = prompt_notices();
    std::lock_guard lock(notices.mutex);
    notices.waiting += delta;
    if (notices.listener) notices.listener(delta > 0 || notices.waiting > 0);
  }

  std::atomic<int> state_{kIdle};
};

// A Secret Service that tells its call's PromptWait when libsecret waits for a prompt.
struct NoticingService {
  SecretService parent;
};
struct NoticingServiceClass {
  SecretServiceClass parent_class;
};

G_DEFINE_TYPE(NoticingService, noticing_service, SECRET_TYPE_SERVICE)

PromptWait* prompt_wait_of(SecretService* service) {
  return static_cast<PromptWait*>(g_object_get_data(G_OBJECT(service), kPromptWaitKey));
}

SecretServiceClass* parent_service_class() {
  return SECRET_SERVICE_CLASS(noticing_service_parent_class);
}

GVariant* noticing_prompt_sync(SecretService* self, SecretPrompt* prompt, GCancellable* cancellable,
                               const GVariantType* return_type, GError** error) {
  PromptWait* wait = prompt_wait_of(self);
  if (wait != nullptr) wait->begin();
  GVariant* result =
      parent_service_class()->prompt_sync(self, prompt, cancellable, return_type, error);
  if (wait != nullptr) wait->end();
  return result;
}

void noticing_prompt_async(SecretService* self, SecretPrompt* prompt,
                           const GVariantType* return_type, GCancellable* cancellable,
                           GAsyncReadyCallback callback, gpointer user_data) {
  if (PromptWait* wait = prompt_wait_of(self)) wait->begin();
  parent_service_class()->prompt_async(self, prompt, return_type, cancellable, callback, user_data);
}

GVariant* noticing_prompt_finish(SecretService* self, GAsyncResult* result, GError** error) {
  if (PromptWait* wait = prompt_wait_of(self)) wait->end();
  return parent_service_class()->prompt_finish(self, result, error);
}

void noticing_service_class_init(NoticingServiceClass* klass) {
  klass->parent_class.prompt_sync = noticing_prompt_sync;
  klass->parent_class.prompt_async = noticing_prompt_async;
  klass->parent_class.prompt_finish = noticing_prompt_finish;
}

void noticing_service_init(NoticingService*) {}

// What the caller and the call's thread share. The context is iterated only by the caller,
// while it waits; what is dispatched there runs on the caller's thread.
struct CallState {
  std::mutex mutex;
  std::optional<SecretReply> reply;  // set by the call's thread
  std::unique_ptr<GCancellable, ObjectUnref> cancellable{g_cancellable_new()};
  std::unique_ptr<GMainContext, ContextUnref> waiting{g_main_context_new()};
  PromptWait prompt;
  // The caller's own.
  bool timed_out = false;
  bool service_left = false;
  guint watch = 0;
};

// The unique name of the service that took the call, handed to the caller to watch.
struct OwnerToWatch {
  CallState* call;  // lives while the caller waits, the only time this runs
  BusPtr bus;
  std::string owner;
};

void on_service_vanished(GDBusConnection*, const gchar*, gpointer call) {
  static_cast<CallState*>(call)->service_left = true;
}

gboolean start_watch(gpointer data) {
  auto* request = static_cast<OwnerToWatch*>(data);
  request->call->watch = g_bus_watch_name_on_connection(
      request->bus.get(), request->owner.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
      on_service_vanished, request->call, nullptr);
  return G_SOURCE_REMOVE;
}

// A unique name is never owned again once it left, so a service started again later is not the
// one watched. Should it have left already, the watch says so at once.
void watch_owner(CallState& call, GDBusConnection* bus, SecretService* service) {
  std::unique_ptr<gchar, decltype(&g_free)> owner(
      g_dbus_proxy_get_name_owner(G_DBUS_PROXY(service)), &g_free);
  if (!owner) return;
  g_main_context_invoke_full(
      call.waiting.get(), G_PRIORITY_DEFAULT, start_watch,
      new OwnerToWatch{&call, BusPtr(G_DBUS_CONNECTION(g_object_ref(bus))), owner.get()},
      [](gpointer data) { delete static_cast<OwnerToWatch*>(data); });
}

// Closes the session `service` opened, on the service that gave it: the service keeps a session
// until it is closed or this process leaves the bus, and the process stays. A service that left
// the bus took its sessions with it, and one started since never sees this call.
void close_session(GDBusConnection* bus, SecretService* service) {
  const gchar* path = secret_service_get_session_dbus_path(service);
  std::unique_ptr<gchar, decltype(&g_free)> owner(
      g_dbus_proxy_get_name_owner(G_DBUS_PROXY(service)), &g_free);
  if (path == nullptr || !owner) return;
  // Not the call's cancellable: a call given up at its deadline still closes what it opened.
  GVariant* closed = g_dbus_connection_call_sync(
      bus, owner.get(), path, "org.freedesktop.Secret.Session", "Close", nullptr, nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kCloseTimeoutMs, nullptr, nullptr);
  if (closed != nullptr) g_variant_unref(closed);
}

// On the call's thread. No service object is shared between calls: a call given up may still
// be inside libsecret, and nothing it uses is torn down under it; and after the service ended and
// was started again, the next call opens a session with the new one.
SecretReply run_on_service(CallState& call, const SecretWork& work) {
  GCancellable* cancellable = call.cancellable.get();
  GError* error = nullptr;
  BusPtr bus(g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &error));
  if (!bus) return secret_failed(std::string(kUnreachable) + ErrorPtr(error)->message);
  std::unique_ptr<SecretService, ObjectUnref> service(secret_service_open_sync(
      noticing_service_get_type(), nullptr, SECRET_SERVICE_OPEN_SESSION, cancellable, &error));
  if (error != nullptr) return secret_failed(error);
  if (!service) return secret_failed(std::string(kUnreachable) + "the Secret Service did not open");
  watch_owner(call, bus.get(), service.get());
  g_object_set_data(G_OBJECT(service.get()), kPromptWaitKey, &call.prompt);
  SecretReply reply = work(service.get(), cancellable);
  g_object_set_data(G_OBJECT(service.get()), kPromptWaitKey, nullptr);
  call.prompt.end();
  close_session(bus.get(), service.get());
  return reply;
}

gboolean on_deadline(gpointer call) {
  static_cast<CallState*>(call)->timed_out = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

void set_unlock_prompt_listener(std::function<void(bool waiting)> listener) {
  PromptNotices& notices = prompt_notices();
  std::lock_guard lock(notices.mutex);
  notices.listener = std::move(listener);
}

SecretReply secret_done() {
  SecretReply reply;
  reply.found = true;
  return reply;
}

SecretReply secret_failed(std::string message) {
  SecretReply reply;
  reply.failure = std::move(message);
  return reply;
}

SecretReply secret_failed(GError* error) {
  ErrorPtr owned(error);
  g_dbus_error_strip_remote_error(error);
  return secret_failed(std::string(is_unreachable(error) ? kUnreachable : kFailure) +
                       error->message);
}

// libsecret's calls can wait without end (a prompt that nobody answers or that the service
// drops), and cancelling them does not always end the wait. So the call runs on a thread of its
// own, and its caller answers without it at the deadline or when the service left the bus.
SecretReply call_secret_service(SecretWork work, std::chrono::milliseconds deadline) {
  auto call = std::make_shared<CallState>();
  GMainContext* context = call->waiting.get();
  g_main_context_push_thread_default(context);
  try {
    std::thread([call, work = std::move(work)] {
      SecretReply reply = run_on_service(*call, work);
      {
        std::lock_guard lock(call->mutex);
        call->reply = std::move(reply);
      }
      g_main_context_wakeup(call->waiting.get());
    }).detach();
  } catch (const std::system_error& error) {
    g_main_context_pop_thread_default(context);
    return secret_failed(std::string(kFailure) + error.what());
  }
  GSource* timer = g_timeout_source_new(static_cast<guint>(deadline.count()));
  g_source_set_callback(timer, on_deadline, call.get(), nullptr);
  g_source_attach(timer, context);

  std::optional<SecretReply> reply;
  for (;;) {
    {
      std::lock_guard lock(call->mutex);
      if (call->reply) reply = std::move(call->reply);
    }
    if (reply || call->timed_out || call->service_left) break;
    g_main_context_iteration(context, TRUE);
  }
  g_source_destroy(timer);
  g_source_unref(timer);
  if (call->watch != 0) g_bus_unwatch_name(call->watch);
  g_main_context_pop_thread_default(context);
  call->prompt.close();
  if (reply) return std::move(*reply);

  g_cancellable_cancel(call->cancellable.get());
  return secret_failed(std::string(kUnreachable) +
                       (call->service_left ? "the Secret Service left the bus"
                                           : "the Secret Service did not answer in time"));
}

}  // namespace corvane_desktop::tokens
