// The camera list while its cameras are asked, on the real window and through the display server.
// Nothing the installer does meanwhile, with whatever device, changes the list or starts
// anything, and each answer reaches only the row of the camera it came from. A display of its
// own: the real pointer presses here, and another window on top would take its press.
#include <gdk/gdk.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/gui_fixture.h"
#include "app/handlers.h"
#include "app/navigation.h"
#include "app/process_objects.h"
#include "app/window_on_loopback.h"
#include "camera/canned_http_server.h"
#include "network/NetworkConfig.h"
#include "support/stdout_capture.h"
#include "waits/camera_work.h"

using namespace std::chrono_literals;

namespace {

constexpr in_addr_t kSilentCamera = INADDR_LOOPBACK;
constexpr in_addr_t kOtherCamera = INADDR_LOOPBACK + 2;
constexpr int kListRows = 4;
const std::string kRefusing = "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

Gdk::Rectangle rowArea(int index)
{
    Gdk::Rectangle area;
    m_TreeView->get_cell_area(Gtk::TreeModel::Path(std::to_string(index)), *m_TreeView->get_column(0), area);
    return area;
}

// An event of the pointer or a finger at the middle of the row, as the list's own window gets it.
void atRow(GdkEventType type, int index, guint state = 0)
{
    const Gdk::Rectangle area = rowArea(index);
    deliver(type, m_TreeView->get_bin_window()->gobj(), area.get_x() + area.get_width() / 2.0,
            area.get_y() + area.get_height() / 2.0, state);
}

std::vector<std::string> selectedRows()
{
    std::vector<std::string> paths;
    for (const Gtk::TreeModel::Path& path : refTreeSelection->get_selected_rows())
        paths.push_back(path.to_string());
    return paths;
}

// The camera page's list with four connected cameras: the first never answers, the others refuse
// the login at once.
class CameraListDuringAWait : public WindowOnLoopback {
protected:
    void SetUp() override
    {
        WindowOnLoopback::SetUp();
        stack_main->set_visible_child(*stack_main->get_children().at(kCameraPage));
        for (int i = 0; i < kListRows; ++i) {
            Gtk::TreeModel::Row row = *m_camRefTreeModel->append();
            row[m_CameraColumns.c1] = i + 1;
            row[m_CameraColumns.IP] = i == 0 ? silent_.address() : refusing_.address();
            row[m_CameraColumns.Username] = "admin";
            row[m_CameraColumns.pw] = "7395";
            row[m_CameraColumns.status] = "Connected";
            row[m_CameraColumns.Mode] = "DHCP";
        }
        ASSERT_TRUE(run_until([] { return m_TreeView->get_mapped() && rowArea(kListRows - 1).get_width() > 0; }));
    }

    SilentPeer silent_{kSilentCamera};
    CannedHttpServer refusing_{kRefusing, CannedHttpServer::kWebPort, kOtherCamera};
};

// The middle of the row on the screen.
std::vector<std::string> onScreen(int index)
{
    const Gdk::Rectangle area = rowArea(index);
    int x = 0;
    int y = 0;
    m_TreeView->get_bin_window()->get_origin(x, y);
    return {std::to_string(x + area.get_x() + area.get_width() / 2),
            std::to_string(y + area.get_y() + area.get_height() / 2)};
}

void pointerTo(int index)
{
    const std::vector<std::string> at = onScreen(index);
    xdotool({"mousemove", at[0], at[1]});
}

struct DuringWaitCase {
    const char* name;
    std::function<void()> meanwhile;
    bool releasedMeanwhile;  // the real pointer's button, pressed on the first row
};

void PrintTo(const DuringWaitCase& c, std::ostream* os)
{
    *os << c.name;
}

class CameraListHold : public CameraListDuringAWait, public testing::WithParamInterface<DuringWaitCase> {};

// Rescan's button, as a pointer would press it.
void pressRescan()
{
    const Gtk::Allocation at = button_rescan->get_allocation();
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE})
        deliver(type, button_rescan->get_window()->gobj(), at.get_x() + at.get_width() / 2.0,
                at.get_y() + at.get_height() / 2.0);
}

}  // namespace

// The real pointer presses the first row: it is selected and its camera, which never answers,
// asked. Whatever reaches the list meanwhile changes no selection and asks no other camera, and
// afterwards the list has forgotten the press that began the wait: the pointer moved without a
// button selects nothing more, and a click selects its row alone.
TEST_P(CameraListHold, NothingChangesTheListOrStartsAnything)
{
    bool during = false;
    sigc::connection acting = Glib::signal_timeout().connect(
        [&during] {
            if (!askingCameras())
                return true;
            during = true;
            GetParam().meanwhile();
            // Once everything sent meanwhile has come in and been held.
            gdk_display_sync(gdk_display_get_default());
            Glib::signal_idle().connect_once([] { cancelAskingCameras(); }, Glib::PRIORITY_LOW);
            return false;
        },
        20);
    StdoutCapture capture;
    pointerTo(0);
    xdotool({"mousedown", "1"});
    EXPECT_TRUE(run_until([&during] { return during && !askingCameras(); }, 5s));
    acting.disconnect();
    if (!GetParam().releasedMeanwhile) {
        // Still down: moved on over the other rows, then let go.
        pointerTo(3);
        xdotool({"mouseup", "1"});
    }
    gdk_display_sync(gdk_display_get_default());
    pump_events();
    EXPECT_EQ(selectedRows(), std::vector<std::string>{"0"});
    EXPECT_EQ(refusing_.connections(), 0u) << "another camera was asked";

    pointerTo(3);
    pointerTo(2);
    gdk_display_sync(gdk_display_get_default());
    pump_events();
    EXPECT_EQ(selectedRows(), std::vector<std::string>{"0"}) << "a drag went on after the wait";
    xdotool({"click", "1"});
    EXPECT_TRUE(run_until([this] { return refusing_.connections() > 0 && !askingCameras(); }, 5s));
    pump_events();
    const std::string trace = capture.finish();
    EXPECT_EQ(selectedRows(), std::vector<std::string>{"2"});
    EXPECT_EQ(trace.find("rescan clicked"), std::string::npos) << "a Rescan started";
    EXPECT_EQ(trace.find("cameras are being asked already"), std::string::npos) << "a second operation started";
}

INSTANTIATE_TEST_SUITE_P(
    EveryDevice, CameraListHold,
    testing::Values(DuringWaitCase{"Drag",
                                   [] {
                                       for (int row = 1; row < kListRows; ++row)
                                           pointerTo(row);
                                       xdotool({"mouseup", "1"});
                                   },
                                   true},
                    // Xvfb makes no second pointer: these come into the program's queue as a
                    // second pointer's would, while the real one is still down on its row.
                    DuringWaitCase{"SecondPointer",
                                   [] {
                                       atRow(GDK_BUTTON_PRESS, 2);
                                       atRow(GDK_BUTTON_RELEASE, 2);
                                       pressRescan();
                                   },
                                   false},
                    DuringWaitCase{"Touch",
                                   [] {
                                       atRow(GDK_TOUCH_BEGIN, 1);
                                       atRow(GDK_TOUCH_UPDATE, 3);
                                       atRow(GDK_TOUCH_END, 3);
                                   },
                                   false}),
    [](const testing::TestParamInfo<DuringWaitCase>& info) { return std::string(info.param.name); });

// An answer that arrives after its row left the list changes no other row: the rows are held by
// reference, not by the places they had when the wait began.
TEST_F(CameraListDuringAWait, AnAnswerForARemovedRowChangesNoOtherRow)
{
    CannedHttpServer accepting("HTTP/1.1 200 OK\r\nContent-Length: 21\r\nConnection: close\r\n\r\n"
                               "FirmwareVersion=9.9.9",
                               CannedHttpServer::kWebPort, INADDR_LOOPBACK + 3);
    // The row before the silent camera's is the accepting camera's.
    m_camRefTreeModel->prepend()->set_value(m_CameraColumns.IP, Glib::ustring(accepting.address()));
    StdoutCapture capture;
    refTreeSelection->select(Gtk::TreeModel::Path("0"));
    // The selection asks the silent camera too; it is cancelled.
    sigc::connection cancelling = Glib::signal_timeout().connect(
        [] {
            if (askingCameras())
                cancelAskingCameras();
            return true;
        },
        20);
    refTreeSelection->select(Gtk::TreeModel::Path("1"));
    cancelling.disconnect();

    // Connect: once the accepting camera has answered, its row goes, then the wait is cancelled.
    Glib::signal_timeout().connect(
        [] {
            if (label_asking->get_text() != "Asking 2 cameras: 1 answered")
                return true;
            m_camRefTreeModel->erase(m_camRefTreeModel->children().begin());
            cancelAskingCameras();
            return false;
        },
        20);
    entry_camID->set_text("operator");
    entry_camPW->set_text("Typed-Pw-1");
    button_connect_cam->clicked();
    const std::string trace = capture.finish();

    ASSERT_EQ(m_camRefTreeModel->children().size(), static_cast<std::size_t>(kListRows));
    for (const Gtk::TreeModel::Row& row : m_camRefTreeModel->children()) {
        SCOPED_TRACE(Glib::ustring(row[m_CameraColumns.IP]).raw());
        EXPECT_EQ(Glib::ustring(row[m_CameraColumns.Username]), "admin");
        // Compared, not printed: a password stays out of the test's output.
        EXPECT_TRUE(Glib::ustring(row[m_CameraColumns.pw]) == "7395") << "another login stored in the row";
        EXPECT_EQ(Glib::ustring(row[m_CameraColumns.Firmware]), "");
    }
    EXPECT_NE(trace.find("no longer listed, answer dropped: " + accepting.address() + "\n"), std::string::npos)
        << trace;
}
