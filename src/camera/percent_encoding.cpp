// Percent-encoding of a query value, and of the spaces and other bytes a URL may not hold.
#include "camera/percent_encoding.h"

namespace {

bool unreserved(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

constexpr char kHex[] = "0123456789ABCDEF";

void appendEncoded(std::string& encoded, unsigned char byte)
{
    encoded.push_back('%');
    // Upper four bits first, then lower: byte 0xE9 becomes "%E9" and a space (0x20) becomes "%20".
    encoded.push_back(kHex[byte >> 4]);
    encoded.push_back(kHex[byte & 0x0F]);
}

}  // namespace

std::string percentEncode(const std::string& text)
{
    std::string encoded;
    // Three output bytes per input byte is the most any byte can become, so the string never grows
    // past this reserve.
    encoded.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (unreserved(byte)) {
            encoded.push_back(c);
            continue;
        }
        appendEncoded(encoded, byte);
    }
    return encoded;
}

std::string encodeUrlSpacesAndNonAscii(const std::string& url)
{
    std::string encoded;
    encoded.reserve(url.size());
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        // Only a space and bytes from 0x80 up are encoded; "%", "?", "#" and every other ASCII
        // byte pass as they are, so a "%20" already in the URL stays "%20".
        if (c == ' ' || byte >= 0x80)
            appendEncoded(encoded, byte);
        else
            encoded.push_back(c);
    }
    return encoded;
}
