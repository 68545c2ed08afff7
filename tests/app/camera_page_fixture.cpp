// The camera page's fixture: arriving at the page in the lab, its rows, and the lab's logs.
#include "app/camera_page_fixture.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdlib>

#include "../camera/lab_support.h"
#include "app/handlers.h"
#include "app/navigation.h"
#include "app/process_objects.h"
#include "app/scan_progress.h"
#include "network/dhcp_page.h"
#include "utils/command.h"

namespace {

// The first and last address of the DHCP pool, typed into the start and end fields by
// arriveAtCameraPage only when the DHCP switch is turned on.
constexpr const char* kPoolStart = "192.168.1.120";
constexpr const char* kPoolEnd = "192.168.1.180";
// The longest wait for every camera to come back after the power cycle; it bounds lab::waitUntil
// in the countdown driver.
constexpr auto kCameraBoot = std::chrono::seconds(60);

// The cameras not yet powered off and on since the sizes were taken, or not yet up with an
// address (when DHCP serves); empty once all are back.
std::string camerasNotBack(const std::vector<std::size_t>& eventsAtStart, bool needAddress)
{
    // Each missing camera is appended with a leading space, so the result reads like " fresh
    // nohttp" after the failure text, and it is empty only when all are back.
    std::string missing;
    for (std::size_t i = 0; i < cams::kAll.size(); ++i) {
        const std::string& camera = cams::kAll[i];
        // Only text written after the recorded offset counts, so an older "power: on after boot"
        // line cannot pass. eventsAtStart must hold one size per camera, in cams::kAll order, as
        // cameraLogSizes gives. If the log is no longer than recorded (500 bytes now, 500 at
        // start), since is empty and the camera counts as missing.
        const std::string events = lab::fileText(lab::cameraFile(camera, "events.log"));
        const std::string since = events.size() > eventsAtStart[i] ? events.substr(eventsAtStart[i]) : "";
        if (since.find("power: on after boot") == std::string::npos ||
            (needAddress && lab::address(camera).empty()))
            missing += " " + camera;
    }
    return missing;
}

}  // namespace

// The read-only remount acts on the bind mount made just before it, so it is tried only when that
// bind worked. Failures are recorded with EXPECT, so the test still runs.
ReadOnlyFolder::ReadOnlyFolder(const std::string& path) : path_(path)
{
    // A bind mount of the folder onto itself, then made read-only: root's rights do not help.
    mounted_ = mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
    EXPECT_TRUE(mounted_) << "cannot bind " << path;
    if (mounted_) {
        EXPECT_EQ(mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
            << "cannot make " << path << " read-only";
    }
}

// Unmounts only what the constructor mounted. MNT_DETACH detaches the mount at once, even while
// files under it are still open.
ReadOnlyFolder::~ReadOnlyFolder()
{
    if (mounted_)
        umount2(path_.c_str(), MNT_DETACH);
}

// These are byte counts, so a later substr from each offset yields only what the camera wrote
// after this call.
std::vector<std::size_t> cameraLogSizes(const std::string& log)
{
    std::vector<std::size_t> sizes;
    for (const std::string& camera : cams::kAll)
        sizes.push_back(lab::fileText(lab::cameraFile(camera, log)).size());
    return sizes;
}

std::string labFile(const std::string& relative)
{
    return lab::fileText(lab::labDir() + "/" + relative);
}

// Uses stat instead of reading the file. A missing file gives 0, so a later linesSince from that
// point returns the whole file once it exists.
std::size_t sizeOf(const std::string& relative)
{
    struct stat info {};
    return stat((lab::labDir() + "/" + relative).c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
}

// Returns the file from byte offset start onward. When start is at or past the end (120 with a
// 120-byte file), the result is empty.
std::string linesSince(const std::string& relative, std::size_t start)
{
    const std::string text = labFile(relative);
    return start < text.size() ? text.substr(start) : std::string();
}

void CameraPageTest::SetUp()
{
    GuiTest::SetUp();
    firstPage = finalPage = stopScan = false;
    init_dhcp(nc);
    init_networkConfig(nc);
    init_label_menu();
    connect_handlers(nc);
    window_main->show();
    pump_events();
    // Records the PoE log's length before the test acts, so the test can read only its own entries
    // through linesSince.
    poeLogStart = sizeOf("poe.log");
}

void CameraPageTest::driveCountdownWhenShown(bool afterPowerCycle)
{
    // The start sizes, the DHCP switch and the broadcast address are copied into the lambda,
    // because it runs later from the main loop.
    const std::vector<std::size_t> eventsAtStart = cameraLogSizes("events.log");
    const bool dhcpOn = switch_dhcp->get_active();
    const std::string broadcast = nc.network1.broadcast;
    Glib::signal_timeout().connect(
        [eventsAtStart, afterPowerCycle, dhcpOn, broadcast]() {
            if (!dialog_progress->get_visible())
                return true;
            // The test ticks instead of the timer; the cameras' minute is waited for by condition.
            m_connection_timeout.disconnect();
            // If the wait times out, the failure lists the cameras still missing, and the
            // countdown is driven anyway so the test does not hang.
            if (afterPowerCycle && !lab::waitUntil([&] { return camerasNotBack(eventsAtStart, dhcpOn).empty(); },
                                                   kCameraBoot))
                ADD_FAILURE() << "not back after the power cycle:" << camerasNotBack(eventsAtStart, dhcpOn);
            // Steps the countdown until it reports false, which runs it down to the scan at once.
            while (on_progressbar_timeout(broadcast)) {
            }
            return false;
        },
        10);
}

void CameraPageTest::arriveAtCameraPage(bool dhcpOn)
{
    stack_main->set_visible_child(*stack_main->get_children().at(kNetworkPage));
    change_label_menu(stack_main->get_children().at(kNetworkPage), nc);
    switch_dhcp->set_active(dhcpOn);
    if (dhcpOn) {
        entry_startip->set_text(kPoolStart);
        entry_endip->set_text(kPoolEnd);
    }
    // Armed before Yes is handled: the progress dialog appears and closes inside that call, as the
    // assertions after it show.
    driveCountdownWhenShown(true);
    on_button_apply_yes_clicked(nc);
    ASSERT_EQ(stack_main->child_property_position(*stack_main->get_visible_child()), kCameraPage);
    ASSERT_FALSE(dialog_progress->get_visible());
}

void CameraPageTest::rescan()
{
    // No power cycle precedes a rescan, so the countdown is driven without waiting for the
    // cameras.
    driveCountdownWhenShown(false);
    button_rescan->clicked();
    ASSERT_FALSE(dialog_progress->get_visible());
}

std::vector<ListRow> CameraPageTest::rows() const
{
    std::vector<ListRow> all;
    for (const Gtk::TreeModel::Row& row : m_camRefTreeModel->children()) {
        ListRow r;
        r.number = row[m_CameraColumns.c1];
        // Text cells are turned into plain byte strings with raw(), so tests compare std::string
        // values.
        r.model = Glib::ustring(row[m_CameraColumns.model]).raw();
        r.status = Glib::ustring(row[m_CameraColumns.status]).raw();
        r.mode = Glib::ustring(row[m_CameraColumns.Mode]).raw();
        r.ip = Glib::ustring(row[m_CameraColumns.IP]).raw();
        r.mac = Glib::ustring(row[m_CameraColumns.MAC]).raw();
        r.firmware = Glib::ustring(row[m_CameraColumns.Firmware]).raw();
        r.user = Glib::ustring(row[m_CameraColumns.Username]).raw();
        r.password = Glib::ustring(row[m_CameraColumns.pw]).raw();
        r.tooltip = Glib::ustring(row[m_CameraColumns.tooltip]).raw();
        all.push_back(r);
    }
    return all;
}

ListRow CameraPageTest::rowOf(const std::string& camera) const
{
    // Matches on the MAC the lab reports for the camera. With no match, the test fails and gets an
    // empty row whose number is 0.
    const std::string mac = lab::state(camera, "s[\"mac\"]");
    for (const ListRow& row : rows())
        if (row.mac == mac)
            return row;
    ADD_FAILURE() << "no row for " << camera;
    return {};
}

void CameraPageTest::select(const std::vector<std::string>& cameras)
{
    // Clears the selection first, so the result is exactly the given cameras. Each select emits
    // the selection's changed signal, so the page handles every row in turn.
    refTreeSelection->unselect_all();
    for (const std::string& camera : cameras) {
        const std::string mac = lab::state(camera, "s[\"mac\"]");
        for (const Gtk::TreeModel::Row& row : m_camRefTreeModel->children())
            if (Glib::ustring(row[m_CameraColumns.MAC]).raw() == mac)
                refTreeSelection->select(row);
    }
}

void CameraPageTest::connect(const std::vector<std::string>& cameras, const std::string& user,
                             const std::string& password)
{
    select(cameras);
    entry_camID->set_text(user);
    entry_camPW->set_text(password);
    button_connect_cam->clicked();
}

void CameraPageTest::resetCamera(const std::string& camera)
{
    const char* labCommand = std::getenv("VELNOR_LAB");
    ASSERT_NE(labCommand, nullptr) << "run through lab session";
    // The old process id lets the wait below tell the restarted camera from the one that was
    // running.
    const std::string oldPid = lab::state(camera, "s[\"pid\"]");
    int status = 0;
    Utils::execCommand(std::string(labCommand) + " camera " + camera + " reset >/dev/null 2>&1", status);
    ASSERT_EQ(status, 0) << "lab camera " << camera << " reset";
    // Up again and listening: only then does it hear the next power cycle.
    ASSERT_TRUE(lab::waitUntil([&] {
        return lab::state(camera, "s[\"pid\"]") != oldPid && lab::state(camera, "s[\"power\"]") == "on" &&
               lab::state(camera, "s[\"http_listening\"]") == "True";
    })) << camera << " did not come back after its reset";
}
