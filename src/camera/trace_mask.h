// Keeps passwords out of traces: whatever a camera or a message echoes, it is shown masked.
#pragma once

#include <string>
#include <vector>

// What a trace shows in place of a password.
inline constexpr const char* kPasswordMask = "********";

// The usual forms a password takes in a request or an echo of it: as typed; percent-encoded with
// upper- and lower-case hex, and each of those with "+" for a space; as the transport re-encodes
// a redirect's target (only spaces and non-ASCII bytes encoded); HTML-escaped; JSON-escaped.
// Empty for an empty password.
std::vector<std::string> passwordForms(const std::string& password);

// Every stretch of the text that reads as one of the non-empty passwords replaced by "********":
// each character of it may stand as typed, percent-encoded in either case, "+" for a space, an
// HTML entity (named or numeric) or a JSON escape, in any mixture, so no encoding a camera or the
// transport chooses shows it in clear.
std::string maskPasswords(std::string text, const std::vector<std::string>& passwords);
