#pragma once
// The window shell: application, window `main`, web view and facilities. This header is the
// only door into src/shell/ and includes no GTK or WebKit header.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_handle.hpp"
#include "app/context.hpp"
#include "app/invocation.hpp"
#include "shell/single_instance.hpp"

namespace corvane_desktop::shell {

enum class Facility {
  SingleInstance,
  Notifications,
  Dialogs,
  DeepLink,
  WindowState,
  Store,
  OsInfo
};

enum class WindowEvent { CloseRequested, Other };

class Application;

using InvokeHandler = std::function<bool(const AppHandlePtr&, Invocation&)>;
using WindowEventHandler =
    std::function<void(const AppHandlePtr&, std::string_view label, WindowEvent)>;
using SetupHook = std::function<void(Application&)>;
using SecondInstanceHandler = std::function<void(Application&, SecondLaunch)>;
using OpenUrlsListener = std::function<void(const AppHandlePtr&, std::vector<std::string>)>;

// The running application as the host's callbacks see it.
class Application {
 public:
  virtual ~Application() = default;
  virtual AppHandlePtr handle() = 0;
  // The custom-URL-scheme facility's listener: receives each batch of opened URLs.
  virtual void on_open_urls(OpenUrlsListener listener) = 0;
  virtual void deliver_open_urls(std::vector<std::string> urls) = 0;
};

class Builder {
 public:
  Builder();
  ~Builder();
  Builder& plugin(Facility facility);
  Builder& on_second_instance(SecondInstanceHandler handler);
  StateRegistry& states();
  Builder& invoke_handler(InvokeHandler handler);
  Builder& on_window_event(WindowEventHandler handler);
  Builder& setup(SetupHook hook);
  // Builds the application and runs its event loop on this thread; answers the loop's exit
  // code, or an error when the application could not be built.
  Result<int> run(AppContext context, int argc, char** argv);

  struct Parts;

 private:
  std::unique_ptr<Parts> parts_;
};

}  // namespace corvane_desktop::shell
