// Every form a password may take in a trace, and each occurrence found and masked.
#include "camera/trace_mask.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "camera/percent_encoding.h"

namespace {

constexpr std::size_t npos = std::string::npos;

std::string lowerHex(std::string encoded)
{
    // Only the two digits after each "%" change: the unreserved letters stay as they are.
    for (std::size_t at = encoded.find('%'); at != std::string::npos; at = encoded.find('%', at + 1))
        for (std::size_t digit = at + 1; digit < at + 3 && digit < encoded.size(); ++digit)
            encoded[digit] = static_cast<char>(std::tolower(static_cast<unsigned char>(encoded[digit])));
    return encoded;
}

std::string plusForSpace(std::string encoded)
{
    for (std::size_t at = encoded.find("%20"); at != std::string::npos; at = encoded.find("%20", at + 1))
        encoded.replace(at, 3, "+");
    return encoded;
}

std::string hexByte(unsigned char byte, const char* digits)
{
    return {digits[byte >> 4], digits[byte & 0x0F]};
}

std::string htmlForm(const std::string& password)
{
    std::string form;
    for (const char c : password) {
        switch (c) {
        case '&': form += "&amp;"; break;
        case '<': form += "&lt;"; break;
        case '>': form += "&gt;"; break;
        case '"': form += "&quot;"; break;
        case '\'': form += "&#39;"; break;
        default: form.push_back(c);
        }
    }
    return form;
}

std::string jsonForm(const std::string& password)
{
    std::string form;
    for (const char c : password) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || c == '/')
            form += std::string("\\") + c;
        else if (byte < 0x20)
            form += "\\u00" + hexByte(byte, "0123456789abcdef");
        else
            form.push_back(c);
    }
    return form;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code point as UTF-8; empty for one that has none.
std::string utf8(uint32_t code)
{
    std::string bytes;
    if (code < 0x80) {
        bytes.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        bytes.push_back(static_cast<char>(0xC0 | (code >> 6)));
        bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        if (code >= 0xD800 && code < 0xE000)
            return "";
        bytes.push_back(static_cast<char>(0xE0 | (code >> 12)));
        bytes.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x110000) {
        bytes.push_back(static_cast<char>(0xF0 | (code >> 18)));
        bytes.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    return bytes;
}

// The value of `count` hex digits at `at`; -1 when they are not all there.
long hexDigits(const std::string& text, std::size_t at, std::size_t count)
{
    if (at + count > text.size())
        return -1;
    long value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int digit = hexValue(text[at + i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// One way of reading the text at a place as one encoded character: how many bytes of the text
// it spans and the bytes it stands for.
struct Reading {
    std::size_t length = 0;
    std::string bytes;
};

// "&amp;", "&#38;", "&#x26;" and the like at `at`.
Reading htmlEntityAt(const std::string& text, std::size_t at)
{
    static const std::pair<const char*, const char*> kNamed[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", "\xC2\xA0"}};
    for (const auto& [entity, bytes] : kNamed)
        if (text.compare(at, std::strlen(entity), entity) == 0)
            return {std::strlen(entity), bytes};
    if (text.compare(at, 2, "&#") != 0)
        return {};
    const bool hex = at + 2 < text.size() && (text[at + 2] == 'x' || text[at + 2] == 'X');
    std::size_t end = at + (hex ? 3 : 2);
    uint32_t code = 0;
    const std::size_t digitsStart = end;
    for (; end < text.size() && end - digitsStart < 8; ++end) {
        const bool decimal = std::isdigit(static_cast<unsigned char>(text[end])) != 0;
        const int digit = hex ? hexValue(text[end]) : (decimal ? text[end] - '0' : -1);
        if (digit < 0)
            break;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    }
    if (end == digitsStart || end >= text.size() || text[end] != ';')
        return {};
    const std::string bytes = utf8(code);
    return bytes.empty() ? Reading{} : Reading{end + 1 - at, bytes};
}

// "\/", "\"", "\u00e9", a surrogate pair and the like at `at`.
Reading jsonEscapeAt(const std::string& text, std::size_t at)
{
    if (text[at] != '\\' || at + 1 >= text.size())
        return {};
    static const char kSimple[] = "\"\"\\\\//b\bf\fn\nr\rt\t";
    for (std::size_t i = 0; i + 1 < sizeof kSimple; i += 2)
        if (text[at + 1] == kSimple[i])
            return {2, std::string(1, kSimple[i + 1])};
    if (text[at + 1] != 'u')
        return {};
    const long high = hexDigits(text, at + 2, 4);
    if (high < 0)
        return {};
    if (high >= 0xD800 && high < 0xDC00 && text.compare(at + 6, 2, "\\u") == 0) {
        const long low = hexDigits(text, at + 8, 4);
        if (low >= 0xDC00 && low < 0xE000)
            return {12, utf8(0x10000 + ((static_cast<uint32_t>(high) - 0xD800) << 10) +
                             (static_cast<uint32_t>(low) - 0xDC00))};
    }
    const std::string bytes = utf8(static_cast<uint32_t>(high));
    return bytes.empty() ? Reading{} : Reading{6, bytes};
}

// Every reading of the text at `at`: the byte itself, and what an encoding starting there stands for.
std::size_t readingsAt(const std::string& text, std::size_t at, Reading (&readings)[3])
{
    std::size_t count = 0;
    readings[count++] = {1, std::string(1, text[at])};
    Reading encoded;
    if (text[at] == '%') {
        const long byte = hexDigits(text, at + 1, 2);
        if (byte >= 0)
            encoded = {3, std::string(1, static_cast<char>(byte))};
    } else if (text[at] == '+') {
        encoded = {1, " "};
    } else if (text[at] == '&') {
        encoded = htmlEntityAt(text, at);
    } else if (text[at] == '\\') {
        encoded = jsonEscapeAt(text, at);
    }
    if (encoded.length != 0)
        readings[count++] = std::move(encoded);
    return count;
}

// Where a reading of the whole password that starts at `at` ends in the text; npos when none does.
std::size_t passwordEnd(const std::string& text, std::size_t at, const std::string& password, std::size_t matched)
{
    if (matched == password.size())
        return at;
    if (at >= text.size())
        return npos;
    // Most places start no encoding and hold another character: nothing to read there.
    const char here = text[at];
    if (here != password[matched] && here != '%' && here != '+' && here != '&' && here != '\\')
        return npos;
    Reading readings[3];
    const std::size_t count = readingsAt(text, at, readings);
    for (std::size_t i = 0; i < count; ++i) {
        const Reading& reading = readings[i];
        if (password.compare(matched, reading.bytes.size(), reading.bytes) != 0)
            continue;
        const std::size_t end = passwordEnd(text, at + reading.length, password, matched + reading.bytes.size());
        if (end != npos)
            return end;
    }
    return npos;
}

}  // namespace

std::vector<std::string> passwordForms(const std::string& password)
{
    if (password.empty())
        return {};
    const std::string upper = percentEncode(password);
    std::vector<std::string> forms = {password,
                                      upper,
                                      lowerHex(upper),
                                      plusForSpace(upper),
                                      plusForSpace(lowerHex(upper)),
                                      encodeUrlSpacesAndNonAscii(password),
                                      htmlForm(password),
                                      jsonForm(password)};
    std::sort(forms.begin(), forms.end());
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    return forms;
}

std::string maskPasswords(std::string text, const std::vector<std::string>& passwords)
{
    std::vector<const std::string*> present;
    for (const std::string& password : passwords)
        if (!password.empty())
            present.push_back(&password);
    if (present.empty())
        return text;

    // One pass over the text: a mask already written is never searched again, and at each place
    // the longest stretch that reads as a password wins, so one inside another is never masked
    // by halves.
    std::string masked;
    masked.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t longest = npos;
        for (const std::string* password : present) {
            const std::size_t end = passwordEnd(text, at, *password, 0);
            if (end != npos && (longest == npos || end > longest))
                longest = end;
        }
        if (longest == npos) {
            masked.push_back(text[at++]);
            continue;
        }
        masked += kPasswordMask;
        at = longest;
    }
    return masked;
}
