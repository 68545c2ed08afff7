// The percent-encoding of a query value.
// The requests that carry one share it with the masking that must recognise it in traces.
#pragma once

#include <string>

// Percent-encodes every byte but ASCII letters, digits and "-", ".", "_", "~", with upper-case hex.
std::string percentEncode(const std::string& text);

// A URL as the transport asks for it when a camera's redirect names it: spaces and non-ASCII
// bytes percent-encoded (upper-case hex), every other byte as it is.
std::string encodeUrlSpacesAndNonAscii(const std::string& url);
