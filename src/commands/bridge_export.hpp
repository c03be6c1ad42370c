#pragma once
// save_bridge_export: the host fetches a job's files from the Bridge and writes them into the
// download folder itself, streaming, so that the page never holds their text.
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace corvane_desktop::commands {

struct ExportRequest {
  // The Bridge's base, as the host knows it; never one the page names.
  std::string api_base;
  std::string job_id;
  std::string format;
  // The name of the only file of an answer that has one; several keep their own names.
  std::string single_file_name;
  std::filesystem::path folder;
  // The whole export's limit, the writing of the files included: the page's limit of its bulk
  // calls, which it also waits for this command.
  std::chrono::milliseconds time_limit{600'000};
};

// Answers, once every file is complete in `folder` or nothing is left there:
// {"outcome":"saved"};
// {"outcome":"unreachable","refused":bool}: no whole answer came;
// {"outcome":"answer","status":n,"body":envelope or null}: an answer without files to save
//   (null: its body was not JSON), the files' texts left out;
// {"outcome":"failed","message":"Could not save NAME: REASON"}, or a sentence on an answer the
//   host does not read (nested too deeply, too large besides its files);
// {"outcome":"unsupported"}: a file's value was not a string.
// Each file is written to a temporary file in `folder`, renamed to its free name once the whole
// answer has been read, and removed when the export fails or end_exports ends it; a file
// renamed before a later one failed is removed again.
nlohmann::ordered_json save_bridge_export(const ExportRequest& request);

// The URL of the job's files in one format, both parts percent-encoded.
std::string export_url(const std::string& api_base, const std::string& job_id,
                       const std::string& format);

}  // namespace corvane_desktop::commands
