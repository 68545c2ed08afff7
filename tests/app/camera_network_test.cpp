// The camera network as a wall, against the lab's cameras and a site that overlaps them.
// A camera address that the site also holds is asked through eth1 only, and the camera interface
// is read again at every scan, however it was at start-up.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_ether.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../camera/lab_support.h"
#include "app/camera_page_fixture.h"
#include "app/widgets.h"
#include "discovery/scan_rows.h"
#include "ports/find_ports_run.h"
#include "record/save_record.h"
#include "support/stdout_capture.h"
#include "utils/unique_fd.h"

namespace {

constexpr uint16_t kWebPort = 80;
constexpr uint16_t kRequestPort = 7701;
// Inside the camera network, outside the DHCP pool: no camera of the lab holds it.
constexpr const char* kClaimed = "192.168.1.230";
constexpr const char* kLabCameraInterface = "192.168.1.1/24";

// Connects from the recorder's namespace, where the test runs, as an unbound request would.
bool reachable(const std::string& address, uint16_t port)
{
    UniqueFd probe(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    return ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
}

// How many UDP datagrams to the discovery request port the packet socket has seen.
int discoveryRequestsSeen(int capture)
{
    int seen = 0;
    uint8_t packet[2048];
    for (ssize_t size; (size = recv(capture, packet, sizeof packet, MSG_DONTWAIT)) > 0;) {
        const std::size_t header = static_cast<std::size_t>(packet[0] & 0x0F) * 4;
        if (static_cast<std::size_t>(size) < header + 4 || packet[9] != IPPROTO_UDP)
            continue;
        if (((packet[header + 2] << 8) | packet[header + 3]) == kRequestPort)
            ++seen;
    }
    return seen;
}

}  // namespace

using CameraNetworkWall = CameraPageTest;

// A camera names an address inside the camera network that the recorder's routes send out
// through eth0, to a host of the site that holds it, while the camera itself is not there on eth1:
// the scan, the selection, Connect and Set Password reach nothing on the site, and the row stays
// "Not Connected".
TEST_F(CameraNetworkWall, AnAddressTheSiteAlsoHoldsIsAskedOnlyThroughEth1)
{
    resetCamera(cams::kFresh2);
    struct Restore {
        ~Restore()
        {
            lab::command(std::string("camera ") + cams::kFresh2 + " set reply_address=");
            lab::command(std::string("site-host ") + kClaimed + " del");
        }
    } restore;
    ASSERT_TRUE(lab::command(std::string("site-host ") + kClaimed + " add"));
    ASSERT_TRUE(lab::command(std::string("camera ") + cams::kFresh2 + " set reply_address=" + kClaimed));
    const UniqueFd listener = lab::listenerIn("site", kWebPort);
    ASSERT_TRUE(listener.valid());
    // The routing table alone would send a request for that address to the site.
    ASSERT_TRUE(reachable(kClaimed, kWebPort));
    ASSERT_TRUE(lab::waitUntil([&] { return lab::connected(listener.get()); }, std::chrono::seconds(5)));
    const std::size_t requestsBefore = lab::fileText(lab::cameraFile(cams::kFresh2, "requests.log")).size();

    StdoutCapture out;
    arriveAtCameraPage(true);
    const ListRow row = rowOf(cams::kFresh2);
    EXPECT_EQ(row.ip, kClaimed);
    EXPECT_EQ(row.status, "Not Connected");

    select({cams::kFresh2});
    connect({cams::kFresh2}, kFactoryUser, kFactoryPassword);
    select({cams::kFresh2});
    const std::string password = lab::secret("Never-Sent-3690");
    entry_camPW1->set_text(password);
    entry_camPW2->set_text(password);
    button_change_password->clicked();
    const std::string trace = out.finish();

    EXPECT_EQ(rowOf(cams::kFresh2).status, "Not Connected");
    EXPECT_FALSE(lab::connected(listener.get())) << "a request reached the site";
    // They were sent, bound to eth1, where nobody holds the address.
    EXPECT_NE(trace.find(std::string("\n") + kClaimed + "/init-cgi/pw_init.cgi?msubmenu=statuscheck"),
              std::string::npos)
        << trace;
    EXPECT_EQ(lab::requestsSince(cams::kFresh2, requestsBefore), std::vector<std::string>{});
    EXPECT_EQ(lab::state(cams::kFresh2, "s[\"initialized\"]"), "False");
}

// eth1 re-addressed after start-up: the next Rescan broadcasts on the new network and judges the
// rows by it. eth1 without an address: no request leaves at all (none reaches the site, whatever
// the routes), the message line says why, and once eth1 has its address back the cameras are
// listed again and the message goes.
TEST_F(CameraNetworkWall, EveryRescanReadsTheCameraInterfaceAgain)
{
    struct Restore {
        ~Restore() { lab::command(std::string("eth1 ") + kLabCameraInterface); }
    } restore;
    arriveAtCameraPage(true);
    ASSERT_EQ(rows().size(), cams::kAll.size());

    ASSERT_TRUE(lab::command("eth1 10.77.0.1/24"));
    StdoutCapture readdressed;
    rescan();
    const std::string trace = readdressed.finish();
    EXPECT_NE(trace.find("camera network changed: eth1 192.168.1.1 (192.168.1.0/24) -> 10.77.0.1 (10.77.0.0/24)\n"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("Sending Broadcast Packet on 10.77.0.255\n"), std::string::npos) << trace;
    ASSERT_EQ(rows().size(), cams::kAll.size()) << "the cameras still answer on eth1";
    for (const ListRow& row : rows()) {
        EXPECT_EQ(row.status, "Other Network") << row.ip;
        EXPECT_NE(row.tooltip.find("outside the camera network 10.77.0.0/24"), std::string::npos) << row.tooltip;
    }

    ASSERT_TRUE(lab::command("eth1 none"));
    const UniqueFd capture = lab::socketIn("site", SOCK_DGRAM, AF_PACKET, htons(ETH_P_IP));
    ASSERT_TRUE(capture.valid());
    StdoutCapture unaddressed;
    rescan();
    const std::string noAddressTrace = unaddressed.finish();
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(label_record->get_text(),
              "The camera interface eth1 has no address: no camera can be found or asked until it has one. "
              "Give it its address and Rescan.");
    EXPECT_NE(noAddressTrace.find("camera interface eth1 has no address, nothing sent\n"), std::string::npos)
        << noAddressTrace;
    EXPECT_EQ(noAddressTrace.find("Sending Broadcast Packet"), std::string::npos) << noAddressTrace;
    EXPECT_EQ(discoveryRequestsSeen(capture.get()), 0) << "a discovery request reached the site";

    // Find Ports, agreed to, switches no port off for cameras it cannot ask.
    const std::size_t poeBefore = sizeOf("poe.log");
    auto* yes = dynamic_cast<Gtk::Button*>(dialog_find_ports->get_widget_for_response(Gtk::RESPONSE_YES));
    ASSERT_NE(yes, nullptr);
    tell(label_record, "", false);
    answer_dialog_when_shown(dialog_find_ports, yes);
    StdoutCapture findPorts;
    on_button_find_ports_clicked(nc);
    const std::string findPortsTrace = findPorts.finish();
    EXPECT_NE(findPortsTrace.find("camera interface eth1 has no address, find ports not started\n"), std::string::npos)
        << findPortsTrace;
    EXPECT_EQ(findPortsTrace.find("Sending Broadcast Packet"), std::string::npos) << findPortsTrace;
    EXPECT_EQ(sizeOf("poe.log"), poeBefore) << linesSince("poe.log", poeBefore);
    EXPECT_EQ(label_record->get_text(),
              "The camera interface eth1 has no address: no camera can be found or asked until it has one. "
              "Give it its address and Rescan.");
    EXPECT_EQ(discoveryRequestsSeen(capture.get()), 0) << "a discovery request reached the site";

    ASSERT_TRUE(lab::command(std::string("eth1 ") + kLabCameraInterface));
    StdoutCapture back;
    rescan();
    back.finish();
    EXPECT_EQ(rows().size(), cams::kAll.size());
    EXPECT_EQ(label_record->get_text(), "");
}
