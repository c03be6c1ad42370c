#pragma once
// Managed states, registered once at start-up and looked up by their type.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <typeindex>

namespace corvane_desktop {

class StateRegistry {
 public:
  template <class T, class... Args>
  T& manage(Args&&... args) {
    auto state = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *state;
    states_.emplace(std::type_index(typeid(T)), std::move(state));
    return ref;
  }

  // A state used before it is registered is a programming error: the process ends.
  template <class T>
  T& get() const {
    auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end()) {
      std::fprintf(stderr, "state not managed: %s\n", typeid(T).name());
      std::abort();
    }
    return *static_cast<T*>(it->second.get());
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace corvane_desktop
