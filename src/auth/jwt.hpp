#pragma once
// The subject of a JSON Web Token in compact form, read without checking its signature.
#include <optional>
#include <string>
#include <string_view>

namespace corvane_desktop::session {

// The `sub` claim when the token has three pieces, a strict base64url payload holding one JSON
// object and a string `sub`; nothing otherwise.
std::optional<std::string> jwt_subject(std::string_view token);

// Strict base64url without padding: an "=" or any character outside the alphabet fails, a final
// group of one character fails, and unused low bits of the last character must be zero.
std::optional<std::string> decode_base64url(std::string_view text);

}  // namespace corvane_desktop::session
