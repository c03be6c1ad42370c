// The strict record readers on arbitrary bytes: the stored token record, the redeem answer and a
// token's payload. A token record that reads must write back to a text that reads to the same
// record; a refusal's text is UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "auth/redeem.hpp"
#include "tokens/jwt.hpp"
#include "tokens/token_store.hpp"
#include "utf8_check.hpp"

namespace {

using namespace corvane_desktop;

void check_token_record(std::string_view text) {
  const auto record = tokens::parse_tokens(text);
  if (!record.ok()) {
    corvane_fuzz::require_utf8("token record", record.error().message());
    return;
  }
  const std::string written = tokens::serialize_tokens(record.value());
  const auto again = tokens::parse_tokens(written);
  if (!again.ok() || !(again.value() == record.value())) {
    std::fprintf(stderr, "a token record does not read back: %s\n", written.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_token_record(text);
  const auto redeemed = auth::read_redeem_answer(200, text);
  if (!redeemed) corvane_fuzz::require_utf8("redeem answer", redeemed.error());
  (void)tokens::payload_subject(text);
  return 0;
}
