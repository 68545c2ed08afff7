// The plan of fixed addresses: each port's address and every check before anything is sent.
// Also the order of the moves and the default first address.
#include <gtest/gtest.h>

#include "fixed_addresses/address_plan.h"

namespace {

// kNetwork is a /24 with the recorder at .1. kPool and kNoPool share the range .100 to .200 and
// differ only in whether the DHCP server is on. Every case below is measured against these three.
const CameraNetwork kNetwork{"eth1", "192.168.1.1", "255.255.255.0"};
const DhcpPool kPool{true, "192.168.1.1", "192.168.1.100", "192.168.1.200"};
const DhcpPool kNoPool{false, "192.168.1.1", "192.168.1.100", "192.168.1.200"};

// Only the first address varies between tests. The fields are first address, mask, gateway and DNS
// server, in that order, and the last three are fixed here.
PlanSettings settingsFrom(const std::string& first)
{
    return {first, "255.255.255.0", "192.168.1.1", "192.168.1.1"};
}

PlanCamera connected(const std::string& address, const std::string& port, const std::string& mac = "")
{
    return {"LAB-IPC-3200", mac.empty() ? "02:56:4C:00:00:" + address.substr(address.rfind('.') + 1) : mac,
            address, "Connected", port};
}

// Flattens the plan into "port=target" texts in the plan's own order, so one comparison checks
// both the order of the lines and their addresses.
std::vector<std::string> targets(const AddressPlan& plan)
{
    std::vector<std::string> result;
    for (const PlanLine& line : plan.lines)
        result.push_back(std::to_string(line.port) + "=" + line.target);
    return result;
}

TEST(AddressPlanTest, EachPortGetsFirstPlusPortMinusOneInPortOrder)
{
    const std::vector<PlanCamera> cameras{connected("192.168.1.120", "10"), connected("192.168.1.121", "1"),
                                          connected("192.168.1.122", "16"), connected("192.168.1.123", "6")};
    const AddressPlan plan = planAddresses(cameras, settingsFrom("192.168.1.11"), kNetwork, kPool);
    EXPECT_EQ(targets(plan), (std::vector<std::string>{"1=192.168.1.11", "6=192.168.1.16", "10=192.168.1.20",
                                                       "16=192.168.1.26"}));
    EXPECT_TRUE(plan.sound());
    EXPECT_TRUE(plan.leftOut.empty());
    EXPECT_EQ(plan.waves().size(), 1u);
}

TEST(AddressPlanTest, CamerasWithoutALineAreListedWithWhy)
{
    std::vector<PlanCamera> cameras{connected("192.168.1.120", ""),     // no port
                                    connected("192.168.1.121", "3"),    // the one line
                                    connected("10.0.0.5", "4"),         // another network
                                    connected("0.0.0.0", "5"),          // no address yet
                                    connected("192.168.1.124", "17")};  // no port of the sixteen
    cameras.push_back({"LAB-IPC-2100", "02:56:4C:00:00:01", "192.168.1.125", "Need Password", "2"});
    cameras.push_back({"LAB-IPC-2100", "02:56:4C:00:00:02", "192.168.1.126", "Not Connected", "7"});
    const AddressPlan plan = planAddresses(cameras, settingsFrom("192.168.1.11"), kNetwork, kPool);
    ASSERT_EQ(plan.lines.size(), 1u);
    EXPECT_EQ(plan.lines[0].camera, 1u);
    const std::vector<std::pair<std::size_t, LeftOut>> expected{
        {0, LeftOut::NoPort},       {2, LeftOut::NotReached},   {3, LeftOut::NotReached},
        {4, LeftOut::NoPort},       {5, LeftOut::NotConnected}, {6, LeftOut::NotConnected}};
    EXPECT_EQ(plan.leftOut, expected);
}

// One placement case: the network and pool to plan in, the first address, the single camera's
// port, and the problem its line must get.
struct PlaceCase {
    const char* name;
    CameraNetwork network;
    DhcpPool pool;
    const char* first;
    const char* port;
    LineProblem problem;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

const PlaceCase kPlaces[] = {
    {"Inside", kNetwork, kPool, "192.168.1.11", "16", LineProblem::None},
    {"JustBelowThePool", kNetwork, kPool, "192.168.1.95", "5", LineProblem::None},
    {"FirstOfThePool", kNetwork, kPool, "192.168.1.95", "6", LineProblem::InDhcpPool},
    {"LastOfThePool", kNetwork, kPool, "192.168.1.200", "1", LineProblem::InDhcpPool},
    {"JustAboveThePool", kNetwork, kPool, "192.168.1.200", "2", LineProblem::None},
    {"PoolWhileTheServerIsOff", kNetwork, kNoPool, "192.168.1.95", "6", LineProblem::None},
    {"UnreadablePoolRefuses", kNetwork, {true, "192.168.1.1", "", ""}, "192.168.1.11", "1",
     LineProblem::InDhcpPool},
    {"PoolAcrossAnOctetOnWholeAddresses", {"eth1", "192.168.0.1", "255.255.254.0"},
     {true, "192.168.0.1", "192.168.0.200", "192.168.1.20"}, "192.168.1.1", "6", LineProblem::InDhcpPool},
    {"AboveAPoolAcrossAnOctet", {"eth1", "192.168.0.1", "255.255.254.0"},
     {true, "192.168.0.1", "192.168.0.200", "192.168.1.20"}, "192.168.1.20", "2", LineProblem::None},
    {"AnotherNetwork", kNetwork, kPool, "192.168.2.11", "1", LineProblem::OutsideNetwork},
    {"RangeRunsPastTheNetwork", kNetwork, kPool, "192.168.1.250", "7", LineProblem::OutsideNetwork},
    {"Broadcast", kNetwork, kPool, "192.168.1.250", "6", LineProblem::BroadcastAddress},
    {"NetworkAddress", kNetwork, kPool, "192.168.1.0", "1", LineProblem::NetworkAddress},
    {"RecordersOwn", kNetwork, kPool, "192.168.1.1", "1", LineProblem::RecorderAddress},
    {"PastTheLastAddress", kNetwork, kPool, "255.255.255.250", "16", LineProblem::Invalid},
    {"NoNetworkKnown", {"", "", ""}, kNoPool, "192.168.1.11", "1", LineProblem::OutsideNetwork},
};

class LinePlaceTest : public ::testing::TestWithParam<PlaceCase> {};

// The camera at .50 is inside kNetwork and outside the pool, so only the target decides the
// problem.
TEST_P(LinePlaceTest, CheckedBeforeAnythingIsSent)
{
    const PlaceCase& c = GetParam();
    const std::vector<PlanCamera> cameras{connected("192.168.1.50", c.port)};
    const AddressPlan plan = planAddresses(cameras, settingsFrom(c.first), c.network, c.pool);
    if (c.network.address.empty()) {
        // With no network known nothing is inside it: the camera is not even reached.
        EXPECT_TRUE(plan.lines.empty());
        return;
    }
    ASSERT_EQ(plan.lines.size(), 1u);
    EXPECT_EQ(plan.lines[0].problem, c.problem);
    // With sound settings, a plan is sound exactly when its one line has no problem.
    EXPECT_EQ(plan.sound(), c.problem == LineProblem::None);
}

INSTANTIATE_TEST_SUITE_P(Addresses, LinePlaceTest, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

// First .91 gives port 1 .91, port 6 .96, port 10 .100 and port 16 .106. Only the last two fall in
// the pool, and that one refused line is enough to make the whole plan unsound.
TEST(AddressPlanTest, OnlyTheLinesReachingIntoThePoolAreRefused)
{
    const std::vector<PlanCamera> cameras{connected("192.168.1.150", "1"), connected("192.168.1.151", "6"),
                                          connected("192.168.1.152", "10"), connected("192.168.1.153", "16")};
    const AddressPlan plan = planAddresses(cameras, settingsFrom("192.168.1.91"), kNetwork, kPool);
    std::vector<LineProblem> problems;
    for (const PlanLine& line : plan.lines)
        problems.push_back(line.problem);
    EXPECT_EQ(problems, (std::vector<LineProblem>{LineProblem::None, LineProblem::None, LineProblem::InDhcpPool,
                                                  LineProblem::InDhcpPool}));
    EXPECT_FALSE(plan.sound());
}

// One holder case: the cameras, the addresses the probe found answering, and the problem expected
// on port 6's line.
struct HolderCase {
    const char* name;
    std::vector<PlanCamera> cameras;  // the first is the camera on port 6, aimed at 192.168.1.16
    HeldAddresses held;
    LineProblem problem;
};

void PrintTo(const HolderCase& c, std::ostream* os) { *os << c.name; }

// Port 6 always aims at .16 here. In AlreadyThere, the held MAC is lower case and the camera's is
// upper case, yet it still counts as the camera's own address. A camera with no port, or one not
// connected, stays where it is and keeps .16. A camera on port 1 at .16 moves to .11 first, so it
// frees .16. Only an answer at .16 itself matters; an answer at .17 does not.
const HolderCase kHolders[] = {
    {"Free", {connected("192.168.1.150", "6")}, {}, LineProblem::None},
    {"AlreadyThere", {connected("192.168.1.16", "6")}, {{"192.168.1.16", "02:56:4c:00:00:16"}}, LineProblem::None},
    {"CameraWithoutAPortKeepsIt", {connected("192.168.1.150", "6"), connected("192.168.1.16", "")}, {},
     LineProblem::HeldByCamera},
    {"NotConnectedCameraKeepsIt",
     {connected("192.168.1.150", "6"), {"M", "02:56:4C:00:00:99", "192.168.1.16", "Not Connected", "2"}}, {},
     LineProblem::HeldByCamera},
    {"CameraThatMovesAwayFirst", {connected("192.168.1.150", "6"), connected("192.168.1.16", "1")},
     {{"192.168.1.16", "02:56:4C:00:00:16"}}, LineProblem::None},
    {"AnotherDeviceAnswers", {connected("192.168.1.150", "6")}, {{"192.168.1.16", "52:54:00:aa:bb:cc"}},
     LineProblem::HeldByDevice},
    {"AnotherAddressAnswers", {connected("192.168.1.150", "6")}, {{"192.168.1.17", "52:54:00:aa:bb:cc"}},
     LineProblem::None},
};

class LineHolderTest : public ::testing::TestWithParam<HolderCase> {};

TEST_P(LineHolderTest, AnAddressSomebodyKeepsIsRefused)
{
    const HolderCase& c = GetParam();
    // The probe's findings go in as the fifth argument; every other test plans without any.
    const AddressPlan plan = planAddresses(c.cameras, settingsFrom("192.168.1.11"), kNetwork, kPool, c.held);
    // Some cases add a camera with a port of its own, so the line is found by port rather than by
    // position.
    const auto line = std::find_if(plan.lines.begin(), plan.lines.end(), [](const PlanLine& l) { return l.port == 6; });
    ASSERT_NE(line, plan.lines.end());
    EXPECT_EQ(line->problem, c.problem);
}

INSTANTIATE_TEST_SUITE_P(Holders, LineHolderTest, ::testing::ValuesIn(kHolders),
                         [](const auto& info) { return std::string(info.param.name); });

// A held camera is named by its address and MAC. Another device is named only by its MAC, printed
// in upper case even though the held entry is lower case.
TEST(AddressPlanTest, AHeldAddressNamesItsHolder)
{
    const std::vector<PlanCamera> cameras{connected("192.168.1.150", "6"), connected("192.168.1.16", "")};
    PlanLine line = planAddresses(cameras, settingsFrom("192.168.1.11"), kNetwork, kPool).lines.at(0);
    EXPECT_EQ(problemReason(line), "held by camera 192.168.1.16 (02:56:4C:00:00:16)");
    line = planAddresses({cameras[0]}, settingsFrom("192.168.1.11"), kNetwork, kPool,
                         {{"192.168.1.16", "52:54:00:aa:bb:cc"}})
               .lines.at(0);
    EXPECT_EQ(problemReason(line), "in use by another device (52:54:00:AA:BB:CC)");
}

TEST(AddressPlanTest, NoCameraMovesOntoAnAddressAnotherStillHolds)
{
    // Port 3's target is held by port 2's camera, whose target is held by port 1's.
    const std::vector<PlanCamera> cameras{connected("192.168.1.12", "1"), connected("192.168.1.13", "2"),
                                          connected("192.168.1.140", "3"), connected("192.168.1.141", "4")};
    const AddressPlan plan = planAddresses(cameras, settingsFrom("192.168.1.11"), kNetwork, kPool);
    ASSERT_TRUE(plan.sound());
    std::vector<int> waves;
    for (const PlanLine& line : plan.lines)
        waves.push_back(line.wave);
    EXPECT_EQ(waves, (std::vector<int>{0, 1, 2, 0}));
    // waves() groups positions in plan.lines by wave, from wave 0 upward.
    EXPECT_EQ(plan.waves(), (std::vector<std::vector<std::size_t>>{{0, 3}, {1}, {2}}));
}

TEST(AddressPlanTest, ACycleOfSwapsIsRefusedWithItsReason)
{
    // Ports 1 and 2 would take each other's addresses; port 3 waits for port 4's camera, which may move.
    const std::vector<PlanCamera> swap{connected("192.168.1.12", "1"), connected("192.168.1.11", "2"),
                                       connected("192.168.1.150", "3"), connected("192.168.1.13", "4")};
    const AddressPlan plan = planAddresses(swap, settingsFrom("192.168.1.11"), kNetwork, kPool);
    ASSERT_EQ(plan.lines.size(), 4u);
    EXPECT_EQ(plan.lines[0].problem, LineProblem::SwapCycle);
    EXPECT_EQ(plan.lines[1].problem, LineProblem::SwapCycle);
    EXPECT_EQ(problemReason(plan.lines[0]),
              "cameras would swap addresses (192.168.1.12 \u2192 192.168.1.11 \u2192 192.168.1.12): move one by "
              "IP Assign first");
    EXPECT_EQ(plan.lines[2].problem, LineProblem::None);
    EXPECT_EQ(plan.lines[3].problem, LineProblem::None);
    EXPECT_FALSE(plan.sound());

    // Three cameras going round: port 1 .12 -> .11 (port 4's), port 4 .11 -> .14 (port 2's),
    // port 2 .14 -> .12 (port 1's). Port 3 .160 -> .13 is free.
    const std::vector<PlanCamera> round{connected("192.168.1.12", "1"), connected("192.168.1.14", "2"),
                                        connected("192.168.1.160", "3"), connected("192.168.1.11", "4")};
    // Port 1 .12 to .11, port 4 .11 to .14 and port 2 .14 to .12 form one cycle, and all three
    // lines get SwapCycle. Port 3's target .13 is free, so it is unaffected.
    const AddressPlan three = planAddresses(round, settingsFrom("192.168.1.11"), kNetwork, kPool);
    std::vector<LineProblem> problems;
    for (const PlanLine& line : three.lines)
        problems.push_back(line.problem);
    EXPECT_EQ(problems, (std::vector<LineProblem>{LineProblem::SwapCycle, LineProblem::SwapCycle, LineProblem::None,
                                                  LineProblem::SwapCycle}));
}

// Waves follow the chain from its free end: ports 3 and 4 take free addresses in wave 0, then port
// 1 moves in wave 1, port 2 in wave 2 and port 5 in wave 3.
TEST(AddressPlanTest, AChainMovesFromItsFreeEnd)
{
    // Port 4 .11 -> .14 (free) first, then port 1 .12 -> .11, port 2 .15 -> .12, port 5 .170 -> .15.
    const std::vector<PlanCamera> chain{connected("192.168.1.12", "1"), connected("192.168.1.15", "2"),
                                        connected("192.168.1.160", "3"), connected("192.168.1.11", "4"),
                                        connected("192.168.1.170", "5")};
    const AddressPlan plan = planAddresses(chain, settingsFrom("192.168.1.11"), kNetwork, kPool);
    ASSERT_TRUE(plan.sound());
    std::vector<int> waves;
    for (const PlanLine& line : plan.lines)
        waves.push_back(line.wave);
    EXPECT_EQ(waves, (std::vector<int>{1, 2, 0, 0, 3}));
}

// A null refusal means the settings must be accepted and the plan must be sound.
struct SettingsCase {
    const char* name;
    PlanSettings settings;
    const char* refusal;  // nullptr: none
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

const SettingsCase kSettings[] = {
    {"Sound", {"192.168.1.11", "255.255.255.0", "192.168.1.1", "192.168.1.1"}, nullptr},
    {"NoDnsServer", {"192.168.1.11", "255.255.255.0", "192.168.1.1", ""}, nullptr},
    {"FirstAddress", {"192.168.1.", "255.255.255.0", "192.168.1.1", ""}, "Please enter valid IP"},
    {"Mask", {"192.168.1.11", "255.0.255.0", "192.168.1.1", ""}, "Please enter valid subnet mask"},
    {"Gateway", {"192.168.1.11", "255.255.255.0", "", ""}, "Please enter valid gateway"},
    {"DnsServer", {"192.168.1.11", "255.255.255.0", "192.168.1.1", "8.8.8"},
     "Please enter a valid DNS server, or none"},
};

class SettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsTest, EverySettingIsAnAddress)
{
    const SettingsCase& c = GetParam();
    // One camera on port 1 at .150, planned from each case's settings, so only the settings can
    // make the plan unsound.
    const AddressPlan plan = planAddresses({connected("192.168.1.150", "1")}, c.settings, kNetwork, kPool);
    if (c.refusal == nullptr) {
        EXPECT_EQ(plan.settingsRefusal, std::nullopt);
        EXPECT_TRUE(plan.sound());
    } else {
        EXPECT_EQ(plan.settingsRefusal, std::optional<std::string>(c.refusal));
        EXPECT_FALSE(plan.sound());
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsTest, ::testing::ValuesIn(kSettings),
                         [](const auto& info) { return std::string(info.param.name); });

// One default case: network, pool and cameras in, and the expected first address out, where empty
// means none fits.
struct DefaultCase {
    const char* name;
    CameraNetwork network;
    DhcpPool pool;
    std::vector<PlanCamera> cameras;
    const char* first;
};

void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.name; }

const DefaultCase kDefaults[] = {
    {"BelowThePool", kNetwork, kPool, {}, "192.168.1.11"},
    {"ServerOff", kNetwork, kNoPool, {}, "192.168.1.11"},
    {"PoolLow", kNetwork, {true, "192.168.1.1", "192.168.1.10", "192.168.1.200"}, {}, "192.168.1.201"},
    {"RecorderInTheWay", {"eth1", "192.168.1.20", "255.255.255.0"}, kNoPool, {}, "192.168.1.21"},
    {"CameraKeepingAnAddressInTheWay", kNetwork, kPool, {connected("192.168.1.15", "")}, "192.168.1.21"},
    {"LabCameras", kNetwork, kPool,
     {connected("192.168.1.100", "1"), connected("192.168.1.101", "2"), connected("192.168.1.64", "4")},
     "192.168.1.11"},
    {"WiderNetwork", {"eth1", "172.16.0.1", "255.255.0.0"}, {true, "172.16.0.1", "172.16.0.2", "172.16.0.250"}, {},
     "172.16.0.251"},
    {"NoRoomLeft", kNetwork, {true, "192.168.1.1", "192.168.1.2", "192.168.1.250"}, {}, ""},
    {"NetworkTooSmall", {"eth1", "192.168.1.1", "255.255.255.240"}, kNoPool, {}, ""},
    {"NoNetwork", {"", "", ""}, kNoPool, {}, ""},
};

class DefaultFirstTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultFirstTest, SixteenPortsFitInside)
{
    const DefaultCase& c = GetParam();
    EXPECT_EQ(defaultFirstAddress(c.cameras, c.network, c.pool), c.first);
}

INSTANTIATE_TEST_SUITE_P(Networks, DefaultFirstTest, ::testing::ValuesIn(kDefaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the plain texts "1" to "16" are ports. An empty text, 0, 17, a sign, trailing letters,
// leading zeros and leading spaces all give 0.
TEST(AddressPlanTest, PortNumbersAsTheListShowsThem)
{
    EXPECT_EQ(portNumber("1"), 1);
    EXPECT_EQ(portNumber("16"), 16);
    for (const char* text : {"", "0", "17", "-1", "1a", "001", " 1"})
        EXPECT_EQ(portNumber(text), 0) << text;
}

}  // namespace

namespace {

// The preview names each line's port, camera and addresses; a refused line is red with its reason.
TEST(AddressPlanTest, PreviewShowsRefusedLinesInRed)
{
    // With first .91, port 10 aims at .100, inside the pool, so its line is wrapped in a red span
    // that gives the reason. The camera with no port appears only in leftOutText. A plan with no
    // lines gives a hint in place of a preview.
    const std::vector<PlanCamera> cameras{connected("192.168.1.150", "1"), connected("192.168.1.151", "10"),
                                          connected("192.168.1.152", "")};
    const AddressPlan plan = planAddresses(cameras, settingsFrom("192.168.1.91"), kNetwork, kPool);
    EXPECT_EQ(previewMarkup(plan, cameras),
              "Port 1: LAB-IPC-3200 (02:56:4C:00:00:150)  192.168.1.150 \u2192 192.168.1.91\n"
              "<span foreground=\"#cc0000\">Port 10: LAB-IPC-3200 (02:56:4C:00:00:151)  192.168.1.151 \u2192 "
              "192.168.1.100: inside the DHCP pool</span>");
    EXPECT_EQ(leftOutText(plan, cameras), "Left out: 192.168.1.152 (02:56:4C:00:00:152) (no port found)");
    const AddressPlan none = planAddresses({cameras[2]}, settingsFrom("192.168.1.91"), kNetwork, kPool);
    EXPECT_EQ(previewMarkup(none, {cameras[2]}), "No connected camera has a port: run Find Ports first.");
}

}  // namespace
