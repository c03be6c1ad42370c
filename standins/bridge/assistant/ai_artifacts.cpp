/*
 * Builds content-addressed artifact descriptors and renders a ToolResult as compact JSON text.
 * make_artifact hashes the same compact dump whose size it records, so the id and byteLength
 * describe identical bytes. tool_result_text embeds each descriptor and links its id as evidence.
 * When verification applies, it also lists those ids as the verification evidence.
 */
#include "assistant/ai_artifacts.hpp"

#include <openssl/evp.h>

#include <array>
#include <memory>

#include "common/utc_clock.hpp"

namespace corvane_standins::bridge {
namespace {

// Artifacts expire 86400 seconds after they are created.
constexpr std::int64_t kArtifactLifetimeSeconds = 24 * 60 * 60;

std::string compact(const nlohmann::ordered_json& value) {
  // The output has no indentation. Invalid UTF-8 is replaced instead of throwing, and ordered_json
  // keeps insertion order, so equal content always dumps to equal bytes and hashes to the same id.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// NotRequired, and any value outside the three enumerators, falls through to "not-required".
const char* verification_name(Verification verification) {
  switch (verification) {
    case Verification::Passed:
      return "passed";
    case Verification::Failed:
      return "failed";
    case Verification::NotRequired:
      break;
  }
  return "not-required";
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  // The buffer holds the largest digest OpenSSL supports. For SHA-256, length comes back as 32,
  // which gives 64 hex characters.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) {
    // If context creation or any digest step fails, the result is 64 '0' characters, the same
    // length as a real digest, instead of an error.
    return std::string(64, '0');
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // The high nibble comes first, so byte 0xA3 becomes "a3".
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xf];
  }
  return hex;
}

Artifact make_artifact(std::string_view codec, const nlohmann::ordered_json& content,
                       const Provenance& provenance, const std::vector<std::string>& inputs) {
  const std::string bytes = compact(content);
  const std::int64_t now = now_seconds();
  // The descriptor starts empty and is filled field by field below, in the order it will be
  // emitted.
  Artifact artifact{"sha256:" + sha256_hex(bytes), {}};
  nlohmann::ordered_json& d = artifact.descriptor;
  d["artifactFormatVersion"] = 1;
  d["artifactId"] = artifact.id;
  d["artifactType"] = codec;
  d["codecId"] = codec;
  d["codecVersion"] = 1;
  d["mediaType"] = "application/json";
  d["dataClass"] = "D0";
  d["byteLength"] = bytes.size();
  d["createdAtUtc"] = utc_time(now);
  d["expiresAtUtc"] = utc_time(now + kArtifactLifetimeSeconds);
  nlohmann::ordered_json origin;
  origin["capabilityId"] = provenance.capability_id;
  origin["operationRef"] = provenance.operation_ref;
  // runId, providerId and modelId are left out when empty, while capabilityId and operationRef are
  // written even when empty.
  if (!provenance.run_id.empty()) origin["runId"] = provenance.run_id;
  origin["inputArtifactIds"] = inputs;
  if (!provenance.provider_id.empty()) origin["providerId"] = provenance.provider_id;
  if (!provenance.model_id.empty()) origin["modelId"] = provenance.model_id;
  origin["engineVersion"] = "standin-1";
  d["provenance"] = std::move(origin);
  return artifact;
}

std::string tool_result_text(const ToolResult& result) {
  nlohmann::ordered_json out;
  out["status"] = result.status;
  out["safeSummary"] = result.summary;
  // A null machine value is left out rather than written as null.
  if (!result.machine.is_null()) out["machine"] = result.machine;
  nlohmann::ordered_json artifacts = nlohmann::ordered_json::array();
  nlohmann::ordered_json evidence = nlohmann::ordered_json::array();
  std::vector<std::string> ids;
  // Each artifact adds its descriptor, a produced-by-tool evidence link and its id, all in the
  // same order.
  for (const auto& artifact : result.artifacts) {
    artifacts.push_back(artifact.descriptor);
    evidence.push_back({{"artifactId", artifact.id}, {"relationship", "produced-by-tool"}});
    ids.push_back(artifact.id);
  }
  out["artifacts"] = std::move(artifacts);
  out["evidence"] = std::move(evidence);
  out["citations"] = nlohmann::ordered_json::array();
  // The unavailable block appears only when a code is set. The reason and remedy are written even
  // if empty.
  if (!result.unavailable_code.empty()) {
    out["unavailable"] = {{"code", result.unavailable_code},
                          {"reason", result.unavailable_reason},
                          {"remedy", result.unavailable_remedy}};
  }
  nlohmann::ordered_json verification;
  verification["status"] = verification_name(result.verification);
  // verifiedAtUtc is set only for Passed or Failed, and it records the time of rendering.
  if (result.verification != Verification::NotRequired) {
    verification["verifiedAtUtc"] = utc_now();
  }
  if (!result.verification_summary.empty()) verification["summary"] = result.verification_summary;
  // NotRequired lists no evidence. Otherwise every artifact id of this result is listed.
  verification["evidenceArtifactIds"] =
      result.verification == Verification::NotRequired ? std::vector<std::string>{} : ids;
  out["verification"] = std::move(verification);
  return compact(out);
}

}  // namespace corvane_standins::bridge
