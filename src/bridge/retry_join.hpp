#pragma once
// The restart under way: a retry asked for while another runs joins it and answers what it
// answers, so overlapping retries start one Bridge between them.
#include <future>
#include <mutex>
#include <optional>
#include <utility>

#include "errors/result.hpp"

namespace corvane_desktop::bridge {

class RetryJoin {
 public:
  // The answer of the retry under way; nullopt when there is none: the caller runs the retry
  // then, and hands its answer to `finish`.
  std::optional<std::shared_future<Status>> join() {
    std::lock_guard lock(mutex_);
    if (running_) return answer_;
    running_ = true;
    promise_ = std::promise<Status>();
    answer_ = promise_.get_future().share();
    return std::nullopt;
  }

  void finish(Status answer) {
    std::lock_guard lock(mutex_);
    running_ = false;
    promise_.set_value(std::move(answer));
  }

 private:
  std::mutex mutex_;
  bool running_ = false;
  std::promise<Status> promise_;
  std::shared_future<Status> answer_;
};

}  // namespace corvane_desktop::bridge
