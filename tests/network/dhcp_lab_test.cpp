// The page's number of clients as the real dhcpd applies it, in a lab of four DHCP cameras.
// Run as the recorder's program, the file is written and checked, the service restarted and the
// PoE ports power-cycled as on the way to the camera page; the lease file and the cameras' own
// addresses then tell how many cameras the server took.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "lab_support.h"
#include "network/NetworkConfig.h"
#include "network/dhcp_config_file.h"
#include "network/dhcp_service.h"
#include "ports/poe.h"
#include "support/stdout_capture.h"
#include "utils/address.h"

namespace {

// The cameras of dhcp_lab_cameras.json, all asking DHCP for their address.
const std::vector<std::string> kCameras = {"dhcp0", "dhcp1", "dhcp2", "dhcp3"};
constexpr const char* kDhcpFile = "/etc/dhcp/dhcpd.conf";
constexpr const char* kLeases = "dhcpd/dhcpd.leases";
// Apart from the pool the lab starts with, so no lease from before counts.
constexpr const char* kPoolStart = "192.168.1.20";
constexpr const char* kPoolEnd = "192.168.1.60";
// Rounds of discovers a camera the server refuses must have sent unanswered: the cameras it
// takes have their lease after the first.
constexpr int kUnansweredDiscovers = 6;

bool inPool(const std::string& address)
{
    if (!Utils::validateIpAddress(address))
        return false;
    const uint32_t value = Utils::IPToUInt(address);
    return value >= Utils::IPToUInt(kPoolStart) && value <= Utils::IPToUInt(kPoolEnd);
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The MACs that hold an active lease from the pool, as the server last wrote each address down.
std::set<std::string> activeLeaseHolders()
{
    static const std::regex lease(R"(lease (\d+\.\d+\.\d+\.\d+) \{([^}]*)\})");
    static const std::regex hardware(R"(hardware ethernet ([0-9a-fA-F:]+);)");
    const std::string text = lab::fileText(lab::labPath(kLeases));
    std::map<std::string, std::string> lastBlock;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), lease); it != std::sregex_iterator(); ++it)
        lastBlock[(*it)[1]] = (*it)[2];
    std::set<std::string> holders;
    std::smatch m;
    for (const auto& [address, block] : lastBlock)
        if (inPool(address) && block.find("binding state active;") != std::string::npos &&
            std::regex_search(block, m, hardware))
            holders.insert(lower(m[1]));
    return holders;
}

std::size_t discoversSince(const std::string& camera, std::size_t since)
{
    std::istringstream log(lab::fileText(lab::cameraFile(camera, "udhcpc.log"), since));
    std::size_t count = 0;
    for (std::string line; std::getline(log, line);)
        count += lower(line).find("discover") != std::string::npos;
    return count;
}

class DhcpLeaseLimit : public ::testing::Test {
protected:
    // The file as the page writes it for this many clients, then what arriving at the camera
    // page does: restart and enable the service, power-cycle the ports.
    void serveAndPowerCycle(int clients)
    {
        NetworkConfig config("eth1", "eth0");
        ASSERT_TRUE(config.network1.valid) << "the lab's camera interface";
        DhcpSettings settings;
        settings.users = clients;
        settings.leaseHours = 1;
        settings.startIp = kPoolStart;
        settings.endIp = kPoolEnd;
        settings.cameraAddress = settings.shownCameraAddress = config.network1.address;
        settings.cameraNetmask = config.network1.netmask;
        ASSERT_EQ(replaceDhcpConfig(kDhcpFile, formatDhcpConfig(settings)), DhcpFileWrite::Written);
        controlDhcpService(true, kServiceCommandLimit);

        throttle_switchports(0);
        for (const std::string& camera : kCameras)
            ASSERT_TRUE(lab::waitUntil([&] { return lab::state(camera, "s[\"power\"]") == "off"; }))
                << camera << " powered off";
        logStart.clear();
        for (const std::string& camera : kCameras)
            logStart[camera] = lab::fileText(lab::cameraFile(camera, "udhcpc.log")).size();
        throttle_switchports(1);
    }

    std::vector<std::string> camerasInPool() const
    {
        std::vector<std::string> found;
        for (const std::string& camera : kCameras)
            if (inPool(lab::address(camera)))
                found.push_back(camera);
        return found;
    }

    std::set<std::string> macsOf(const std::vector<std::string>& cameras) const
    {
        std::set<std::string> macs;
        for (const std::string& camera : cameras)
            macs.insert(lower(lab::state(camera, "s[\"mac\"]")));
        return macs;
    }

    std::map<std::string, std::size_t> logStart;
};

TEST_F(DhcpLeaseLimit, TwoClientsLeaseToTwoCamerasFortyToAllFour)
{
    serveAndPowerCycle(2);
    // Settled: two cameras hold a lease and the other two went on asking, unanswered.
    std::vector<std::string> leased;
    const bool settled = lab::waitUntil([&] {
        leased = camerasInPool();
        if (leased.size() != 2)
            return false;
        for (const std::string& camera : kCameras)
            if (std::find(leased.begin(), leased.end(), camera) == leased.end() &&
                discoversSince(camera, logStart[camera]) < kUnansweredDiscovers)
                return false;
        return true;
    });
    ASSERT_TRUE(settled) << camerasInPool().size() << " cameras in the pool";
    for (const std::string& camera : kCameras) {
        if (std::find(leased.begin(), leased.end(), camera) == leased.end()) {
            EXPECT_EQ(lab::address(camera), "") << camera << " has an address without a lease";
        }
    }
    EXPECT_EQ(activeLeaseHolders(), macsOf(leased)) << lab::fileText(lab::labPath(kLeases));

    serveAndPowerCycle(40);
    ASSERT_TRUE(lab::waitUntil([&] { return camerasInPool().size() == kCameras.size(); }))
        << camerasInPool().size() << " cameras in the pool";
    EXPECT_EQ(activeLeaseHolders(), macsOf(kCameras)) << lab::fileText(lab::labPath(kLeases));
}

// The camera network as a site numbers it, not as its address's class would: the file the page
// writes declares eth1's own network, the real dhcpd takes it and the cameras lease from its pool.
struct CameraNetworkCase {
    const char* name;
    const char* recorder;  // eth1's address and prefix
    const char* poolStart;
    const char* poolEnd;
    const char* subnet;    // the file's subnet statement, its range and mask lines
    const char* mask;
};

void PrintTo(const CameraNetworkCase& c, std::ostream* os) { *os << c.name; }

const CameraNetworkCase kCameraNetworks[] = {
    {"WiderThanItsClass", "192.168.0.1/23", "192.168.1.10", "192.168.1.200",
     "subnet 192.168.0.0 netmask 255.255.254.0 {", "255.255.254.0"},
    {"NarrowerThanItsClass", "10.1.2.1/24", "10.1.2.100", "10.1.2.200", "subnet 10.1.2.0 netmask 255.255.255.0 {",
     "255.255.255.0"},
    // Where the class's mask is the real one the file is what it always was, byte for byte.
    {"Classful", "192.168.1.1/24", "192.168.1.20", "192.168.1.60", "subnet 192.168.1.0 netmask 255.255.255.0 {",
     "255.255.255.0"},
};

// Puts the lab's own camera network back, whatever the test did to it.
class RecorderAddress {
public:
    explicit RecorderAddress(const std::string& cidr) { EXPECT_TRUE(lab::command("eth1 " + cidr)) << cidr; }
    ~RecorderAddress() { EXPECT_TRUE(lab::command("eth1 192.168.1.1/24")); }
};

class DhcpCameraNetwork : public ::testing::TestWithParam<CameraNetworkCase> {};

TEST_P(DhcpCameraNetwork, FileDeclaresTheInterfacesNetworkAndTheCamerasLeaseFromThePool)
{
    const CameraNetworkCase& c = GetParam();
    const RecorderAddress readdressed(c.recorder);
    NetworkConfig config("eth1", "eth0");
    ASSERT_TRUE(config.network1.valid);
    ASSERT_EQ(config.network1.address + "/" + Utils::calculatePrefix(config.network1.netmask), c.recorder);
    DhcpSettings settings;
    settings.users = 40;
    settings.leaseHours = 1;
    settings.startIp = c.poolStart;
    settings.endIp = c.poolEnd;
    settings.cameraAddress = settings.shownCameraAddress = config.network1.address;
    settings.cameraNetmask = config.network1.netmask;

    std::string reason;
    ASSERT_EQ(replaceDhcpConfig(kDhcpFile, formatDhcpConfig(settings), kDhcpdChecker, &reason),
              DhcpFileWrite::Written)
        << reason;
    EXPECT_EQ(lab::fileText(kDhcpFile),
              std::string("class \"limited-1\" {\n  lease limit 40;\n  match if exists dhcp-message-type;\n}\n"
                          "INTERFACESv4=\"eth1\";\ndefault-lease-time 3600;\nmax-lease-time 3600;\n") +
                  c.subnet + "\n  range " + c.poolStart + " " + c.poolEnd + ";\n  option subnet-mask " + c.mask +
                  ";\n  option domain-name-servers 0.0.0.0;\n}\n");
    EXPECT_FALSE(controlDhcpService(true, kServiceCommandLimit).failed);
    throttle_switchports(0);
    for (const std::string& camera : kCameras)
        ASSERT_TRUE(lab::waitUntil([&] { return lab::state(camera, "s[\"power\"]") == "off"; })) << camera;
    throttle_switchports(1);

    const auto inThisPool = [&](const std::string& camera) {
        const std::string address = lab::address(camera);
        return Utils::validateIpAddress(address) && Utils::IPToUInt(address) >= Utils::IPToUInt(c.poolStart) &&
               Utils::IPToUInt(address) <= Utils::IPToUInt(c.poolEnd);
    };
    for (const std::string& camera : kCameras)
        EXPECT_TRUE(lab::waitUntil([&] { return inThisPool(camera); })) << camera << " at " << lab::address(camera);
}

INSTANTIATE_TEST_SUITE_P(Networks, DhcpCameraNetwork, ::testing::ValuesIn(kCameraNetworks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

std::size_t logSize(const char* log)
{
    return lab::fileText(lab::labPath(log)).size();
}

// The service commands against the lab's stand-ins made to fail: every command runs, in its
// order, whatever the one before it did, and the first failure is the one told.
TEST(DhcpServiceCommands, TheFirstFailingStatusIsToldAndBothCommandsRun)
{
    struct Case {
        bool serve;
        const char* faults;
        DhcpServiceOutcome outcome;
    };
    const Case cases[] = {
        {true, "", {false, 0, false}},
        {true, "restart exit 3", {true, 3, false}},
        {true, "enable exit 4", {true, 4, false}},
        {true, "restart exit 3\nenable exit 4", {true, 3, false}},
        {false, "stop exit 2", {true, 2, false}},
        {false, "disable exit 1", {true, 1, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        const lab::ServiceFaults faults(c.faults);
        const std::size_t systemctlStart = logSize("systemctl.log");
        const DhcpServiceOutcome outcome = controlDhcpService(c.serve, kServiceCommandLimit);
        EXPECT_EQ(outcome.failed, c.outcome.failed);
        EXPECT_EQ(outcome.status, c.outcome.status);
        EXPECT_FALSE(outcome.atLimit);
        const std::string second = c.serve ? " enable isc-dhcp-server.service" : " disable isc-dhcp-server.service";
        EXPECT_NE(lab::fileText(lab::labPath("systemctl.log"), systemctlStart).find(second), std::string::npos);
    }
    // Serving again for whatever test comes next.
    EXPECT_FALSE(controlDhcpService(true, kServiceCommandLimit).failed);
}

// A restart that never ends is ended at the limit with all it started, traced, and the enable
// still runs after it.
TEST(DhcpServiceCommands, AHungRestartIsEndedAtTheLimit)
{
    using namespace std::chrono_literals;
    const std::size_t serviceStart = logSize("service.log");
    const std::size_t systemctlStart = logSize("systemctl.log");
    DhcpServiceOutcome outcome;
    std::string trace;
    {
        const lab::ServiceFaults faults("restart hang");
        StdoutCapture capture;
        outcome = controlDhcpService(true, 1s);
        trace = capture.finish();
    }
    EXPECT_TRUE(outcome.failed);
    EXPECT_TRUE(outcome.atLimit);
    EXPECT_EQ(outcome.status, 143);
    EXPECT_NE(trace.find("command still running after 1 s, its process group ended: "
                         "/etc/init.d/isc-dhcp-server restart\ndhcp service restart success: [143] "),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("dhcp service enable success: [0] "), std::string::npos) << trace;
    EXPECT_NE(lab::fileText(lab::labPath("systemctl.log"), systemctlStart).find(" enable isc-dhcp-server.service"),
              std::string::npos);

    // The hung stand-in is gone (or only waits to be reaped by whoever inherited it).
    std::smatch m;
    const std::string log = lab::fileText(lab::labPath("service.log"), serviceStart);
    ASSERT_TRUE(std::regex_search(log, m, std::regex(R"(restart hangs pid=(\d+))"))) << log;
    std::ifstream stat("/proc/" + m[1].str() + "/stat");
    std::string line;
    if (std::getline(stat, line)) {
        EXPECT_EQ(line.substr(line.rfind(')') + 2, 1), "Z") << line;
    }
    EXPECT_FALSE(controlDhcpService(true, kServiceCommandLimit).failed);
}

}  // namespace
