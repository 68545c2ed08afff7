// The address probe's reading of ARP packets, and its refusals before anything is sent.
#include <gtest/gtest.h>

#include <vector>

#include "fixed_addresses/arp_probe.h"

namespace {

// Ethernet, IPv4, 6 and 4 bytes, then the operation; sender 02:56:4c:00:00:0a at 192.168.1.16.
std::vector<unsigned char> arp(unsigned char hardwareLow, unsigned char op, std::size_t keep = 28)
{
    // Hardware type 0x00 then hardwareLow (1 for Ethernet), protocol 0x0800, lengths 6 and 4,
    // opcode, sender MAC and IP, then target MAC and IP: 28 bytes. keep cuts the packet short.
    std::vector<unsigned char> packet{0x00, hardwareLow, 0x08, 0x00, 6,    4,    0x00, op,   0x02, 0x56,
                                      0x4c, 0x00, 0x00, 0x0a, 192,  168,  1,    16,   0x02, 0x56,
                                      0x4c, 0x00, 0x00, 0x01, 192,  168,  1,    1};
    packet.resize(keep);
    return packet;
}

struct SenderCase {
    const char* name;
    std::vector<unsigned char> packet;
    bool read;
};

void PrintTo(const SenderCase& c, std::ostream* os) { *os << c.name; }

// Requests (op 1) and replies (op 2) are both read, since either sender holds its address. 27
// bytes is one short, and hardware type 6 is not Ethernet.
const SenderCase kSenders[] = {
    {"Reply", arp(1, 2), true},
    {"RequestOfTheHolderItself", arp(1, 1), true},
    {"Truncated", arp(1, 2, 27), false},
    {"NotEthernet", arp(6, 2), false},
};

class ArpSenderTest : public ::testing::TestWithParam<SenderCase> {};

TEST_P(ArpSenderTest, TheSenderHoldsItsAddress)
{
    std::string address;
    std::string mac;
    ASSERT_EQ(arpSender(GetParam().packet.data(), GetParam().packet.size(), address, mac), GetParam().read);
    if (GetParam().read) {
        EXPECT_EQ(address, "192.168.1.16");
        // The MAC comes back in upper case, although the packet bytes are the same either way.
        EXPECT_EQ(mac, "02:56:4C:00:00:0A");
    }
}

INSTANTIATE_TEST_SUITE_P(Packets, ArpSenderTest, ::testing::ValuesIn(kSenders),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ArpProbeTest, NothingIsAskedWithoutAnAddressOrAnInterface)
{
    // An empty source address, or an interface that does not exist, stops the probe before
    // anything is sent and sets error; held stays empty.
    ArpProbeResult result = probeAddresses("eth1", "", {"192.168.1.16"});
    EXPECT_FALSE(result.probed);
    EXPECT_FALSE(result.error.empty());
    result = probeAddresses("no-such-if0", "192.168.1.1", {"192.168.1.16"});
    EXPECT_FALSE(result.probed);
    EXPECT_FALSE(result.error.empty());
    EXPECT_TRUE(result.held.empty());
}

}  // namespace
