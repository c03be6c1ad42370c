#pragma once
// The exports under way in this process and the temporary files each keeps in the download
// folder: the program's end ends them, and the start removes what an earlier run left.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <vector>

namespace corvane_desktop::commands {

// One export under way, known to the process from its making to its end.
class ExportRun {
 public:
  ExportRun();
  ~ExportRun();
  ExportRun(const ExportRun&) = delete;
  ExportRun& operator=(const ExportRun&) = delete;

  // Whether end_exports asked it to end.
  bool ending() const { return ending_.load(); }

  // Makes a new hidden temporary file in `folder` (mode 0600, close-on-exec) and keeps its path
  // in `path`: its descriptor, else -1 with errno set.
  int create_temp(const std::filesystem::path& folder, std::filesystem::path& path);
  // The file at `path` is no longer one of its temporary files: removed, or renamed.
  void release_temp(const std::filesystem::path& path);

 private:
  friend struct ExportRegistry;
  std::atomic<bool> ending_{false};
  std::vector<std::filesystem::path> temps_;  // under the registry's lock
};

// Asks every export under way to end, waits up to `wait` for them to remove their own
// temporary files, then removes those of the exports still running.
void end_exports(std::chrono::milliseconds wait);

// Removes the temporary files that exports cut short (the process killed or crashed) left
// directly in `folder`: regular files only, never one that an export under way keeps.
void remove_export_leftovers(const std::filesystem::path& folder);

}  // namespace corvane_desktop::commands
