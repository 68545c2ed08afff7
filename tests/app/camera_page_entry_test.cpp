// Arriving at the camera page: the DHCP file and service, the PoE power cycle and the scan.
// Each is proven as the lab's stand-ins, the real dhcpd and the cameras record them.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>

#include "../camera/lab_support.h"
#include "../network/dhcpd_check.h"
#include "../network/private_etc_dhcp.h"
#include "app/camera_page_fixture.h"
#include "app/navigation.h"
#include "app/process_objects.h"
#include "app/scan_progress.h"
#include "network/dhcp_page.h"
#include "support/stdout_capture.h"
#include "utils/address.h"
#include "utils/command.h"

namespace {

constexpr const char* kDhcpFile = "/etc/dhcp/dhcpd.conf";
constexpr uint16_t kWebPort = 80;

// The port requests of the PoE log, as "port=state" in their order.
std::vector<std::string> portRequests(const std::string& log)
{
    static const std::regex request(R"(ioctl fd=\S+ port=(\d+) state=(\d+))");
    std::vector<std::string> requests;
    std::istringstream in(log);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, request))
            requests.push_back(m[1].str() + "=" + m[2].str());
    return requests;
}

std::vector<std::string> powerCycle()
{
    std::vector<std::string> expected;
    for (int state : {0, 1})
        for (int port = 0; port < 16; ++port)
            expected.push_back(std::to_string(port) + "=" + std::to_string(state));
    return expected;
}

// The lines of the trace that start with one of the prefixes, in their order.
std::vector<std::string> tracedLines(const std::string& trace, const std::vector<std::string>& prefixes)
{
    std::vector<std::string> found;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line))
        for (const std::string& prefix : prefixes)
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
    return found;
}

const std::vector<std::string> kServiceTraces = {
    "dhcp service restart success: [", "dhcp service enable success: [",
    "dhcp service stop success: [", "dhcp service disable success: ["};

class CameraPageEntry : public CameraPageTest {
protected:
    void SetUp() override
    {
        CameraPageTest::SetUp();
        serviceLogStart = sizeOf("service.log");
        systemctlLogStart = sizeOf("systemctl.log");
    }

    std::size_t serviceLogStart = 0;
    std::size_t systemctlLogStart = 0;
};

TEST_F(CameraPageEntry, DhcpOnWritesACheckedFileThenRestartsAndEnablesThenPowerCyclesAndScans)
{
    StdoutCapture out;
    arriveAtCameraPage(true);
    const std::string trace = out.finish();

    const DhcpdVerdict verdict = dhcpdCheck(kDhcpFile);
    EXPECT_EQ(verdict.status, 0) << verdict.output;
    EXPECT_NE(lab::fileText(kDhcpFile).find("range 192.168.1.120 192.168.1.180;"), std::string::npos)
        << lab::fileText(kDhcpFile);

    const std::vector<std::string> services = tracedLines(trace, kServiceTraces);
    ASSERT_EQ(services.size(), 2u) << trace;
    EXPECT_EQ(services[0].rfind("dhcp service restart success: [0] ", 0), 0u) << services[0];
    EXPECT_EQ(services[1].rfind("dhcp service enable success: [0] ", 0), 0u) << services[1];
    EXPECT_NE(linesSince("service.log", serviceLogStart).find(" restart -> 0"), std::string::npos);
    EXPECT_NE(linesSince("systemctl.log", systemctlLogStart).find(" enable isc-dhcp-server.service"),
              std::string::npos);
    EXPECT_EQ(labFile("isc-dhcp-server.enabled").substr(0, 7), "enabled");

    EXPECT_EQ(portRequests(linesSince("poe.log", poeLogStart)), powerCycle());

    // The server runs with the file just written: the rebooted cameras lease inside its new pool.
    for (const char* camera : {cams::kFresh, cams::kDefault}) {
        const uint32_t address = Utils::IPToUInt(lab::address(camera));
        EXPECT_GE(address, Utils::IPToUInt("192.168.1.120")) << camera;
        EXPECT_LE(address, Utils::IPToUInt("192.168.1.180")) << camera;
    }
    EXPECT_EQ(rows().size(), cams::kAll.size());
    EXPECT_NE(trace.find("broadcast_addr=192.168.1.255"), std::string::npos);
}

TEST_F(CameraPageEntry, DhcpOffStopsAndDisablesAndLeavesTheFileByteForByte)
{
    const std::string before = lab::fileText(kDhcpFile);
    // A request to 0.0.0.0 would reach the recorder itself.
    const UniqueFd unaddressed = lab::listenerIn("nvr", kWebPort);
    ASSERT_TRUE(unaddressed.valid());
    StdoutCapture out;
    arriveAtCameraPage(false);
    const std::string trace = out.finish();

    EXPECT_EQ(lab::fileText(kDhcpFile), before);
    const std::vector<std::string> services = tracedLines(trace, kServiceTraces);
    ASSERT_EQ(services.size(), 2u) << trace;
    EXPECT_EQ(services[0].rfind("dhcp service stop success: [0] ", 0), 0u) << services[0];
    EXPECT_EQ(services[1].rfind("dhcp service disable success: [0] ", 0), 0u) << services[1];
    EXPECT_NE(linesSince("service.log", serviceLogStart).find(" stop -> 0"), std::string::npos);
    EXPECT_NE(linesSince("systemctl.log", systemctlLogStart).find(" disable isc-dhcp-server.service"),
              std::string::npos);
    EXPECT_EQ(labFile("isc-dhcp-server.enabled").substr(0, 8), "disabled");
    EXPECT_EQ(portRequests(linesSince("poe.log", poeLogStart)), powerCycle());
    // Without a DHCP server only the static camera comes back with an address. The others all
    // reply 0.0.0.0: each keeps its row, and none is asked.
    EXPECT_EQ(rowOf(cams::kOwn).ip, "192.168.1.64");
    EXPECT_EQ(rows().size(), cams::kAll.size());
    for (const std::string& camera : cams::kAll) {
        if (camera == cams::kOwn)
            continue;
        SCOPED_TRACE(camera);
        const ListRow row = rowOf(camera);
        EXPECT_EQ(row.ip, "0.0.0.0");
        EXPECT_EQ(row.status, "No Address");
        EXPECT_NE(row.tooltip.find("no address yet"), std::string::npos) << row.tooltip;
    }
    EXPECT_FALSE(lab::connected(unaddressed.get()));
    EXPECT_EQ(trace.find("0.0.0.0/"), std::string::npos) << "a request URL for no address";
}

TEST_F(CameraPageEntry, BackFromTheFinalPageRunsItAllAgainBackFromTheCameraPageNothing)
{
    arriveAtCameraPage(true);
    on_button_apply_yes_clicked(nc);  // on to the final page
    ASSERT_EQ(stack_main->child_property_position(*stack_main->get_visible_child()), kFinalPage);

    std::size_t services = sizeOf("service.log");
    std::size_t poe = sizeOf("poe.log");
    driveCountdownWhenShown(true);
    on_button_back_clicked(nc);
    ASSERT_EQ(stack_main->child_property_position(*stack_main->get_visible_child()), kCameraPage);
    EXPECT_NE(linesSince("service.log", services).find(" restart -> 0"), std::string::npos);
    EXPECT_EQ(portRequests(linesSince("poe.log", poe)), powerCycle());
    EXPECT_EQ(rows().size(), cams::kAll.size());

    services = sizeOf("service.log");
    poe = sizeOf("poe.log");
    const std::size_t systemctl = sizeOf("systemctl.log");
    on_button_back_clicked(nc);
    pump_events();
    EXPECT_EQ(stack_main->child_property_position(*stack_main->get_visible_child()), kNetworkPage);
    EXPECT_FALSE(dialog_progress->get_visible());
    EXPECT_EQ(sizeOf("service.log"), services);
    EXPECT_EQ(sizeOf("systemctl.log"), systemctl);
    EXPECT_EQ(sizeOf("poe.log"), poe);
}

// Covers a path in this test's private mount namespace for as long as it lives.
class Hidden {
public:
    explicit Hidden(const char* path) : path_(path)
    {
        mounted_ = mount("tmpfs", path, "tmpfs", 0, "mode=0755") == 0;
        EXPECT_TRUE(mounted_) << "cannot cover " << path;
    }
    ~Hidden()
    {
        if (mounted_)
            umount(path_);
    }

private:
    const char* path_;
    bool mounted_ = false;
};

TEST_F(CameraPageEntry, MissingInitScriptAndSystemctlAreTracedAndTheScanStillRuns)
{
    Hidden initScripts("/etc/init.d");
    // Only the shell's search finds systemctl; a PATH without it is a machine without it.
    const std::string path = std::getenv("PATH");
    setenv("PATH", "/nonexistent", 1);

    StdoutCapture out;
    arriveAtCameraPage(false);
    const std::string trace = out.finish();
    setenv("PATH", path.c_str(), 1);

    const std::vector<std::string> services = tracedLines(trace, kServiceTraces);
    ASSERT_EQ(services.size(), 2u) << trace;
    EXPECT_EQ(services[0], "dhcp service stop success: [127] ");
    EXPECT_EQ(services[1], "dhcp service disable success: [127] ");
    EXPECT_EQ(sizeOf("service.log"), serviceLogStart);
    EXPECT_EQ(sizeOf("systemctl.log"), systemctlLogStart);
    EXPECT_EQ(portRequests(linesSince("poe.log", poeLogStart)), powerCycle());
    // The scan ran: the static camera answers whatever the DHCP server did.
    EXPECT_EQ(rowOf(cams::kOwn).ip, "192.168.1.64");
    EXPECT_NE(trace.find("cameras="), std::string::npos);
}

struct UnappliedCase {
    const char* name;
    std::function<std::shared_ptr<void>()> obstruct;  // what keeps the file from being written, while it lives
    const char* message;                             // the network page's line beside the pool
};

void PrintTo(const UnappliedCase& c, std::ostream* os) { *os << c.name; }

const UnappliedCase kUnapplied[] = {
    {"RefusedByTheServer",
     [] {
         return std::make_shared<ScriptOver>(
             "/usr/sbin/dhcpd",
             "echo 'Internet Systems Consortium DHCP Server 4.4.3-P1'\n"
             "echo \"$3 line 9: bad range, address 192.168.1.120 not in subnet 192.168.0.0 netmask 255.255.255.0\"\n"
             "echo 'Configuration file errors encountered -- exiting'; exit 1");
     },
     "The DHCP server refused these settings: line 9: bad range, address 192.168.1.120 not in subnet "
     "192.168.0.0 netmask 255.255.255.0"},
    {"FolderReadOnly", [] { return std::make_shared<ReadOnlyFolder>("/etc/dhcp"); },
     "The DHCP settings could not be saved: Read-only file system"},
};

class UnappliedSettingsTest : public CameraPageEntry, public ::testing::WithParamInterface<UnappliedCase> {};

// Settings that did not reach the file keep the installer on the network page, told why: no
// service command, no power cycle, no scan.
TEST_P(UnappliedSettingsTest, NetworkPageStaysWithTheReasonAndNothingElseHappens)
{
    const std::string before = lab::fileText(kDhcpFile);
    stack_main->set_visible_child(*stack_main->get_children().at(kNetworkPage));
    change_label_menu(stack_main->get_children().at(kNetworkPage), nc);
    switch_dhcp->set_active(true);
    entry_startip->set_text("192.168.1.120");
    entry_endip->set_text("192.168.1.180");
    // Should the wizard go on anyway, its countdown is cancelled rather than waited for.
    bool counted = false;
    sigc::connection cancel = Glib::signal_timeout().connect(
        [&counted] {
            if (dialog_progress->get_visible()) {
                counted = true;
                on_button_cancel_scan_clicked();
            }
            return true;
        },
        10);

    StdoutCapture out;
    {
        const std::shared_ptr<void> obstruction = GetParam().obstruct();
        on_button_apply_yes_clicked(nc);
    }
    const std::string trace = out.finish();
    cancel.disconnect();

    EXPECT_EQ(stack_main->child_property_position(*stack_main->get_visible_child()), kNetworkPage);
    EXPECT_EQ(label_startiperror->get_text(), GetParam().message);
    EXPECT_EQ(lab::fileText(kDhcpFile), before);
    EXPECT_TRUE(tracedLines(trace, kServiceTraces).empty()) << trace;
    EXPECT_EQ(sizeOf("service.log"), serviceLogStart);
    EXPECT_EQ(sizeOf("systemctl.log"), systemctlLogStart);
    EXPECT_EQ(sizeOf("poe.log"), poeLogStart);
    EXPECT_FALSE(counted) << "the countdown to the scan started";
    EXPECT_EQ(trace.find("cameras="), std::string::npos) << "a scan ran";
    EXPECT_TRUE(rows().empty());
}

INSTANTIATE_TEST_SUITE_P(Entry, UnappliedSettingsTest, ::testing::ValuesIn(kUnapplied),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// An Escape or a close request as the display server would deliver it to the window: through
// the event handler that holds the input, as a real one goes.
void deliver(Gtk::Window* window, GdkEventType type)
{
    GdkEvent* event = gdk_event_new(type);
    event->any.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
    event->any.send_event = TRUE;
    if (type == GDK_KEY_PRESS) {
        event->key.keyval = GDK_KEY_Escape;
        event->key.time = GDK_CURRENT_TIME;
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    }
    gdk_event_put(event);
    gdk_event_free(event);
}

bool red(Gtk::Label* label)
{
    const Gdk::RGBA colour = label->get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
    return colour.get_red() > 0.7 && colour.get_green() < 0.2 && colour.get_blue() < 0.2;
}

}  // namespace

// A slow restart: after half a second a dialog says what runs, modal over the window and
// centred on it; the window goes on drawing; Escape and the close request end nothing, and the
// restart runs to its end.
TEST_F(CameraPageEntry, ASlowRestartShowsWhatRunsWhileTheWindowDraws)
{
    using Clock = std::chrono::steady_clock;
    const lab::ServiceFaults faults("restart sleep 3");
    struct Seen {
        std::optional<Clock::duration> shownAfter;
        std::string text;
        bool modal = false;
        bool transientForMain = false;
        int centreOffsetX = 0, centreOffsetY = 0;
        int drawsWhileShown = 0;
        bool stillShownAfterEscapeAndClose = false;
        bool sent = false;
    } seen;
    const auto started = Clock::now();
    sigc::connection draws = progressbar_dhcp_service->signal_draw().connect(
        [&seen](const Cairo::RefPtr<Cairo::Context>&) {
            ++seen.drawsWhileShown;
            return false;
        },
        false);
    sigc::connection watching = Glib::signal_timeout().connect(
        [&] {
            if (!dialog_dhcp_service->get_mapped())
                return !seen.shownAfter;
            if (!seen.shownAfter) {
                seen.shownAfter = Clock::now() - started;
                seen.text = label_dhcp_service->get_text();
                seen.modal = dialog_dhcp_service->get_modal();
                seen.transientForMain = dialog_dhcp_service->get_transient_for() == window_main;
                int mainX = 0, mainY = 0, x = 0, y = 0;
                window_main->get_window()->get_origin(mainX, mainY);
                dialog_dhcp_service->get_window()->get_origin(x, y);
                seen.centreOffsetX = (x + dialog_dhcp_service->get_width() / 2) - (mainX + window_main->get_width() / 2);
                seen.centreOffsetY = (y + dialog_dhcp_service->get_height() / 2) - (mainY + window_main->get_height() / 2);
                for (Gtk::Window* window : {static_cast<Gtk::Window*>(dialog_dhcp_service), window_main}) {
                    deliver(window, GDK_KEY_PRESS);
                    deliver(window, GDK_DELETE);
                }
                seen.sent = true;
                return true;
            }
            // A round later, with the events handled.
            seen.stillShownAfterEscapeAndClose = true;
            return false;
        },
        50);

    StdoutCapture out;
    arriveAtCameraPage(true);
    const std::string trace = out.finish();
    watching.disconnect();
    draws.disconnect();

    ASSERT_TRUE(seen.shownAfter) << "no dialog during a three-second restart";
    EXPECT_GE(*seen.shownAfter, std::chrono::milliseconds(500));
    EXPECT_EQ(seen.text, "Starting the DHCP server…");
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.transientForMain);
    EXPECT_LE(std::abs(seen.centreOffsetX), 1);
    EXPECT_LE(std::abs(seen.centreOffsetY), 1);
    EXPECT_GT(seen.drawsWhileShown, 1) << "the bar did not move";
    EXPECT_TRUE(seen.sent);
    EXPECT_TRUE(seen.stillShownAfterEscapeAndClose) << "Escape or the close request ended the dialog";
    EXPECT_FALSE(dialog_dhcp_service->get_visible());
    EXPECT_TRUE(window_main->get_visible());
    EXPECT_FALSE(dialog_quit->get_visible());
    EXPECT_NE(linesSince("service.log", serviceLogStart).find(" restart -> 0"), std::string::npos);
    const std::vector<std::string> services = tracedLines(trace, kServiceTraces);
    ASSERT_EQ(services.size(), 2u) << trace;
    EXPECT_EQ(services[0].rfind("dhcp service restart success: [0] ", 0), 0u) << services[0];
    EXPECT_EQ(label_record->get_text(), "");
    EXPECT_EQ(portRequests(linesSince("poe.log", poeLogStart)), powerCycle());
}

// A service command that fails is told on the camera page's message line in red, and the
// scan runs all the same: the camera at its static address is found. A later arrival whose
// commands succeed takes the message away.
TEST_F(CameraPageEntry, AFailingServiceCommandIsToldInRedAndTheScanStillRuns)
{
    // A restart that fails before it stops anything leaves the server that ran serving, as the
    // real init script does with a file its self-test refuses: the cameras still get addresses.
    int status = -1;
    Utils::execCommand("/etc/init.d/isc-dhcp-server start", status);
    ASSERT_EQ(status, 0);
    struct Case {
        bool dhcpOn;
        const char* faults;
        std::string message;
    };
    const Case cases[] = {
        {true, "restart exit 3", "The DHCP server did not start (status 3): see the recorder's log"},
        {false, "disable exit 5", "The DHCP server did not stop (status 5): see the recorder's log"},
        {true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        const lab::ServiceFaults faults(c.faults);
        StdoutCapture out;
        arriveAtCameraPage(c.dhcpOn);
        const std::string trace = out.finish();
        EXPECT_EQ(label_record->get_text(), c.message);
        if (!c.message.empty()) {
            EXPECT_TRUE(red(label_record));
            EXPECT_EQ(label_record->get_tooltip_text(), c.message);
            EXPECT_NE(trace.find("dhcp service failed: " + c.message), std::string::npos) << trace;
        }
        EXPECT_EQ(portRequests(linesSince("poe.log", poeLogStart)), powerCycle());
        poeLogStart = sizeOf("poe.log");
        EXPECT_EQ(rowOf(cams::kOwn).ip, "192.168.1.64");
    }
}
