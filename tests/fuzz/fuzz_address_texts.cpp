// Address and mask texts through the Utils parsers.
// The input's first two lines are the texts; a pair of them is what range and network checks
// compare. Only the exceptions the parsers document are caught: anything else thrown ends the
// run as a finding.
#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "quiet_traces.h"
#include "utils/address.h"

namespace {

// Dotted quads have four octets of 0 to 255; trimOctets is tried with keep from 0 to 4.
constexpr int kOctets = 4;
constexpr int kOctetMax = 255;
constexpr int kMaxKeep = 4;

// Accepts the nine mask octets (0xFF00 >> ones) & 0xFF for ones from 0 to 8. For example, ones 3
// gives 0x1FE0 & 0xFF, which is 0xE0, or 224.
bool isMaskOctet(int octet)
{
    for (int ones = 0; ones <= 8; ++ones)
        if (octet == ((0xFF00 >> ones) & 0xFF))
            return true;
    return false;
}

// Packs octets big-endian: {192, 168, 1, 16} becomes 0xC0A80110.
uint32_t numberOf(const std::vector<int>& octets)
{
    uint32_t number = 0;
    for (int octet : octets)
        number = (number << 8) | static_cast<uint32_t>(octet);
    return number;
}

// split must drop all whitespace and nothing else, so its words joined equal the text with spaces
// removed. split_string rejoined with its delimiter must give back the text exactly. isNumber only
// has to return without throwing.
void checkSplitting(const std::string& text, const std::string& delimiter)
{
    std::string joined;
    for (const std::string& word : Utils::split(text)) {
        FUZZ_CHECK(!word.empty());
        for (char c : word)
            FUZZ_CHECK(!std::isspace(static_cast<unsigned char>(c)));
        joined += word;
    }
    std::string withoutSpace;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            withoutSpace += c;
    FUZZ_CHECK(joined == withoutSpace);

    const std::vector<std::string> pieces = Utils::split_string(text, delimiter);
    FUZZ_CHECK(!pieces.empty());
    std::string rejoined = pieces.front();
    for (std::size_t i = 1; i < pieces.size(); ++i)
        rejoined += delimiter + pieces[i];
    FUZZ_CHECK(rejoined == text);
    Utils::isNumber(text);
}

// What any text gives; a valid address or mask must also be read as one by every other parser.
void checkText(const std::string& text)
{
    std::vector<int> octets;
    // getOctetsIP returns true on rejection. The octets are handed to calculateDhcpNetmask even
    // then, so it must cope with whatever was left in them.
    const bool ipRejected = Utils::getOctetsIP(text, octets);
    if (!ipRejected) {
        FUZZ_CHECK(octets.size() == kOctets);
        for (int octet : octets)
            FUZZ_CHECK(octet >= 0 && octet <= kOctetMax);
    }
    const std::string netmask = Utils::calculateDhcpNetmask(octets);
    FUZZ_CHECK(netmask.empty() || Utils::validateSubnetMask(netmask));

    std::vector<int> maskOctets;
    const bool maskRejected = Utils::getOctetsMask(text, maskOctets);
    if (!maskRejected) {
        FUZZ_CHECK(maskOctets.size() == kOctets);
        for (int octet : maskOctets)
            FUZZ_CHECK(isMaskOctet(octet));
    }

    const bool valid = Utils::validateIpAddress(text);
    const std::string prefix = Utils::calculatePrefix(text);
    // calculatePrefix must give an empty result exactly for texts validateIpAddress rejects.
    FUZZ_CHECK(prefix.empty() == !valid);
    if (valid) {
        FUZZ_CHECK(!ipRejected && Utils::IPToUInt(text) == numberOf(octets));
        const std::string subnet = Utils::calculateDhcpSubnet(text);
        FUZZ_CHECK(subnet.empty() || Utils::validateIpAddress(subnet));
        // Trimming a valid address by any keep from 0 to 4 must still leave a valid address.
        for (int keep = 0; keep <= kMaxKeep; ++keep)
            FUZZ_CHECK(Utils::validateIpAddress(Utils::trimOctets(text, keep)));
    } else {
        Utils::IPToUInt(text);
        for (int keep = 0; keep <= kMaxKeep; ++keep)
            Utils::trimOctets(text, keep);
        // On invalid text, invalid_argument is the only exception calculateDhcpSubnet may throw
        // without ending the run.
        try {
            Utils::calculateDhcpSubnet(text);
        } catch (const std::invalid_argument&) {
        }
    }
    // A mask's prefix must be 1 to 32 and match its leading ones: 24 gives 0xFFFFFFFF << 8, kept
    // to 32 bits, which is 0xFFFFFF00. The 64-bit literal keeps the shift defined.
    if (Utils::validateSubnetMask(text)) {
        FUZZ_CHECK(valid && !maskRejected);
        const int ones = std::stoi(prefix);
        FUZZ_CHECK(ones >= 1 && ones <= 32);
        FUZZ_CHECK(numberOf(maskOctets) == static_cast<uint32_t>(0xFFFFFFFFull << (32 - ones)));
    }
    // Whatever omitLastSegment returns must be a prefix of the text.
    const std::string network = Utils::omitLastSegment(text);
    FUZZ_CHECK(text.compare(0, network.size(), network) == 0);
}

// validateDhcpNetwork must hold for an address against itself and give the same answer either way
// round. validateIpRange is strict: it never holds both ways, never holds from an address to
// itself, and may throw invalid_argument.
void checkPair(const std::string& start, const std::string& end)
{
    FUZZ_CHECK(Utils::validateDhcpNetwork(start, start));
    FUZZ_CHECK(Utils::validateDhcpNetwork(start, end) == Utils::validateDhcpNetwork(end, start));
    try {
        if (Utils::validateIpRange(start, end))
            FUZZ_CHECK(!Utils::validateIpRange(end, start));
        FUZZ_CHECK(!Utils::validateIpRange(start, start));
    } catch (const std::invalid_argument&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Runs once before any input, so traces stay quiet through the run.
    silenceTraces();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // The first two lines give the texts to check, and the second also serves as the delimiter for
    // checkSplitting on the whole input.
    const std::string text = textOf(data, size);
    const std::vector<std::string> lines = linesOf(text);
    const std::string first = lines.front();
    const std::string second = lineOf(lines, 1);
    checkSplitting(text, second);
    checkText(first);
    checkText(second);
    checkPair(first, second);
    return 0;
}
