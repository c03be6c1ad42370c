#pragma once
// The subject of a JSON Web Token in compact form, read without checking its signature.
#include <optional>
#include <string>
#include <string_view>

namespace corvane_desktop::tokens {

// The `sub` claim when the token has three pieces, a strict base64url payload holding one JSON
// object (read strictly: no claim twice, nothing after it but white space) and a string `sub`;
// nothing otherwise.
std::optional<std::string> jwt_subject(std::string_view token);
// The `sub` of a decoded payload, by the same rules.
std::optional<std::string> payload_subject(std::string_view payload);

// Strict base64url without padding: an "=" or any character outside the alphabet fails, a final
// group of one character fails, and unused low bits of the last character must be zero.
std::optional<std::string> decode_base64url(std::string_view text);

}  // namespace corvane_desktop::tokens
