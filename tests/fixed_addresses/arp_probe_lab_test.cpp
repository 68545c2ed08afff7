// The address probe on the lab's eth1 finds who holds an address.
// A device that answers no discovery shows that it holds its address, a camera answers at its
// own, a free address stays silent.
#include <gtest/gtest.h>

#include <chrono>

#include "../camera/lab_support.h"
#include "fixed_addresses/arp_probe.h"

namespace {

constexpr const char* kStranger = "192.168.1.77";
constexpr const char* kFree = "192.168.1.78";

TEST(LabAddressProbe, AnswersComeFromTheirHoldersOnly)
{
    ASSERT_TRUE(lab::command(std::string("bridge-host ") + kStranger + " add"));
    struct Remove {
        ~Remove() { lab::command(std::string("bridge-host ") + kStranger + " del"); }
    } remove;
    const std::string camera = lab::address(lab::kDefault);
    const std::string cameraMac = lab::state(lab::kDefault, "s[\"mac\"]");
    ASSERT_FALSE(camera.empty());

    const auto started = std::chrono::steady_clock::now();
    const ArpProbeResult result =
        probeAddresses("eth1", "192.168.1.1", {kStranger, kFree, camera}, std::chrono::milliseconds(3000));
    ASSERT_TRUE(result.probed) << result.error;
    ASSERT_EQ(result.held.count(kStranger), 1u);
    EXPECT_NE(result.held.at(kStranger), cameraMac);
    ASSERT_EQ(result.held.count(camera), 1u);
    EXPECT_EQ(result.held.at(camera), cameraMac);
    EXPECT_EQ(result.held.count(kFree), 0u);
    // The free address keeps the probe to its limit, and no longer.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3000));
}

TEST(LabAddressProbe, AGoneDeviceNoLongerHoldsItsAddress)
{
    ASSERT_TRUE(lab::command(std::string("bridge-host ") + kStranger + " add"));
    ASSERT_TRUE(lab::command(std::string("bridge-host ") + kStranger + " del"));
    const ArpProbeResult result = probeAddresses("eth1", "192.168.1.1", {kStranger}, std::chrono::milliseconds(600));
    ASSERT_TRUE(result.probed) << result.error;
    EXPECT_TRUE(result.held.empty());
}

}  // namespace
