// Text from a camera or a datagram made fit for the screen: bytes that are not UTF-8 mended.
#pragma once

#include <string>

// A datagram's text as the list may show it: every byte that is not valid UTF-8 becomes
// U+FFFD, so the toolkit neither refuses nor garbles the cell. Valid text stays as it is.
std::string mendUtf8(const std::string& text);
