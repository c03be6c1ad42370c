/*
 * Keeps a process-wide list of live export runs and the temporary file paths each holds, all
 * guarded by one mutex. A run joins the list in its constructor and leaves it in its destructor,
 * waking end_exports. create_temp makes a file and records its path in the same locked step, and
 * release_temp drops a path. end_exports flags every run, waits for the list to empty, then
 * unlinks the files of runs still listed. remove_export_leftovers deletes files that
 * is_export_temp_name accepts, unless a listed run holds them.
 */
#include "commands/export_runs.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/download_folder.hpp"
#include "platform/temp_files.hpp"

namespace corvane_desktop::commands {

// A temporary file is made and known here under one lock, so that a removal of leftovers never
// takes a file that an export has just made.
struct ExportRegistry {
  std::mutex lock;
  std::condition_variable ended;
  std::vector<ExportRun*> runs;

  static ExportRegistry& process() {
    static auto* registry = new ExportRegistry;  // never destroyed: exports may outlive main
    return *registry;
  }

  // Called with the lock held. It searches every run's paths linearly, and paths compare lexically
  // rather than as resolved files.
  bool keeps(const std::filesystem::path& path) const {
    return std::any_of(runs.begin(), runs.end(), [&](const ExportRun* run) {
      return std::find(run->temps_.begin(), run->temps_.end(), path) != run->temps_.end();
    });
  }

  static void ask_to_end(ExportRun& run) { run.ending_ = true; }

  static void remove_temps(ExportRun& run) {
    for (const auto& temp : run.temps_) ::unlink(temp.c_str());
    run.temps_.clear();
  }
};

ExportRun::ExportRun() {
  auto& registry = ExportRegistry::process();
  std::lock_guard held(registry.lock);
  registry.runs.push_back(this);
}

ExportRun::~ExportRun() {
  auto& registry = ExportRegistry::process();
  std::lock_guard held(registry.lock);
  std::erase(registry.runs, this);
  registry.ended.notify_all();
}

int ExportRun::create_temp(const std::filesystem::path& folder, std::filesystem::path& path) {
  auto& registry = ExportRegistry::process();
  std::lock_guard held(registry.lock);
  std::string temp = platform::export_temp_template(folder);
  // mkostemp rewrites the template in place to the name it created, so `temp` then holds the real
  // path; on failure `path` is left as it was.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fd;
  path = temp;
  temps_.push_back(path);
  return fd;
}

void ExportRun::release_temp(const std::filesystem::path& path) {
  auto& registry = ExportRegistry::process();
  std::lock_guard held(registry.lock);
  std::erase(temps_, path);
}

void end_exports(std::chrono::milliseconds wait) {
  auto& registry = ExportRegistry::process();
  std::unique_lock held(registry.lock);
  for (ExportRun* run : registry.runs) ExportRegistry::ask_to_end(*run);
  // The predicate is rechecked under the lock each time a destructor notifies, so the wait ends
  // early when the last run leaves.
  registry.ended.wait_for(held, wait, [&] { return registry.runs.empty(); });
  // A run held up by a stalled disk: its files go without it.
  for (ExportRun* run : registry.runs) ExportRegistry::remove_temps(*run);
}

void remove_export_leftovers(const std::filesystem::path& folder) {
  auto& registry = ExportRegistry::process();
  platform::for_each_plain_file(folder, [&](const std::filesystem::path& path) {
    if (!platform::is_export_temp_name(path.filename().string())) return;
    std::lock_guard held(registry.lock);
    std::error_code ignored;
    if (!registry.keeps(path)) std::filesystem::remove(path, ignored);
  });
}

}  // namespace corvane_desktop::commands
