// The wait while cameras are asked, on the real window: the input is held, the dialog shows once
// the cameras take longer than half a second, and its Cancel, Escape and the window's close
// request each end every outstanding request at once.
#include <gdk/gdk.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/camera_work.h"
#include "app/gui_fixture.h"
#include "app/handlers.h"
#include "app/navigation.h"
#include "app/process_objects.h"
#include "camera/canned_http_server.h"
#include "network/NetworkConfig.h"
#include "support/stdout_capture.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr in_addr_t kSilentCamera = INADDR_LOOPBACK;
constexpr in_addr_t kQuickCamera = INADDR_LOOPBACK + 1;
constexpr unsigned int kLookAtMs = 900;

RequestSequence deviceInfo(const std::string& address)
{
    return {[address](const std::vector<corvexPacket>&) -> std::optional<PreparedRequest> {
        return prepareCorvexData(kDeviceInfoView, address, "admin", "7395");
    }};
}

// An event as the display server would deliver it: from the keyboard, a finger or the pointer,
// to the window at a point of it. gdk_event_put passes it through the event handler that holds
// the input, as a real one does.
void deliver(GdkEventType type, GdkWindow* window, double x = 1, double y = 1, guint state = 0)
{
    GdkEvent* event = gdk_event_new(type);
    event->any.window = GDK_WINDOW(g_object_ref(window));
    event->any.send_event = TRUE;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    int originX = 0;
    int originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    switch (type) {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
        event->key.keyval = GDK_KEY_Escape;
        event->key.time = GDK_CURRENT_TIME;
        gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
        break;
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
        event->button.button = 1;
        event->button.time = GDK_CURRENT_TIME;
        event->button.x = x;
        event->button.y = y;
        event->button.x_root = originX + x;
        event->button.y_root = originY + y;
        event->button.state = state;
        gdk_event_set_device(event, gdk_seat_get_pointer(seat));
        break;
    case GDK_MOTION_NOTIFY:
        event->motion.time = GDK_CURRENT_TIME;
        event->motion.x = x;
        event->motion.y = y;
        event->motion.x_root = originX + x;
        event->motion.y_root = originY + y;
        event->motion.state = state;
        gdk_event_set_device(event, gdk_seat_get_pointer(seat));
        break;
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
        // One finger's sequence; any pointer that is not null names it.
        event->touch.sequence = reinterpret_cast<GdkEventSequence*>(1);
        event->touch.time = GDK_CURRENT_TIME;
        event->touch.x = x;
        event->touch.y = y;
        event->touch.x_root = originX + x;
        event->touch.y_root = originY + y;
        event->touch.emulating_pointer = TRUE;
        gdk_event_set_device(event, gdk_seat_get_pointer(seat));
        break;
    case GDK_SCROLL:
        event->scroll.direction = GDK_SCROLL_DOWN;
        event->scroll.time = GDK_CURRENT_TIME;
        event->scroll.x = x;
        event->scroll.y = y;
        gdk_event_set_device(event, gdk_seat_get_pointer(seat));
        break;
    default:
        break;
    }
    gdk_event_set_source_device(event, gdk_event_get_device(event));
    gdk_event_put(event);
    gdk_event_free(event);
}

void deliverToMainWindow(GdkEventType type)
{
    deliver(type, window_main->get_window()->gobj());
}

struct EndCase {
    const char* name;
    std::function<void()> end;
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class CameraWork : public GuiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loopback_.ready()) << "needs root";
        GuiTest::SetUp();
        connect_handlers(nc_);
        window_main->show();
        run_until([] { return window_main->get_mapped(); });
    }
    void TearDown() override { window_main->hide(); }

private:
    PrivateLoopback loopback_;
    NetworkConfig nc_{"eth1", "eth0"};
};

class CameraWorkEnd : public CameraWork, public testing::WithParamInterface<EndCase> {};

}  // namespace

TEST_P(CameraWorkEnd, EndsEveryOutstandingRequestAtOnceAndGivesTheInputBack)
{
    SilentPeer silent(kSilentCamera);
    CannedHttpServer quick("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok",
                           CannedHttpServer::kWebPort, kQuickCamera);
    std::vector<RequestSequence> sequences{deviceInfo(silent.address()), deviceInfo(quick.address()),
                                           deviceInfo(silent.address())};
    RequestBatch batch(std::move(sequences));

    bool shown = false;
    bool held = false;
    std::string text;
    Glib::signal_timeout().connect_once(
        [&] {
            shown = dialog_asking->get_visible();
            held = askingCameras();
            text = label_asking->get_text();
            GetParam().end();
        },
        kLookAtMs);
    StdoutCapture capture;
    const auto started = Clock::now();
    const bool completed = askCameras(batch);
    const auto took = Clock::now() - started;
    capture.finish();

    EXPECT_FALSE(completed);
    EXPECT_TRUE(shown) << "the dialog shows after half a second";
    EXPECT_TRUE(held) << "the input is held meanwhile";
    EXPECT_EQ(text, "Asking 3 cameras: 1 answered");
    EXPECT_LT(took, std::chrono::milliseconds(kLookAtMs) + 2s) << "the wait ended at once";
    EXPECT_TRUE(batch.cancelled());
    EXPECT_TRUE(batch.answered(1));
    EXPECT_FALSE(batch.answered(0));
    EXPECT_FALSE(dialog_asking->get_visible());
    EXPECT_TRUE(window_main->get_visible()) << "the close request only cancelled";
    EXPECT_FALSE(askingCameras());
    EXPECT_TRUE(run_until([&] { return silent.closedByClient() == 2; }, 5s)) << "a request left running";
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOut, CameraWorkEnd,
    testing::Values(EndCase{"Cancel", [] { button_cancel_asking->clicked(); }},
                    EndCase{"Escape", [] { deliverToMainWindow(GDK_KEY_PRESS); }},
                    EndCase{"CloseRequest", [] { deliverToMainWindow(GDK_DELETE); }}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(CameraWork, QuickAnswersShowNoDialog)
{
    CannedHttpServer quick("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok",
                           CannedHttpServer::kWebPort, kQuickCamera);
    RequestBatch batch({deviceInfo(quick.address())});
    bool everShown = false;
    sigc::connection watching = Glib::signal_timeout().connect(
        [&everShown] {
            everShown = everShown || dialog_asking->get_visible();
            return true;
        },
        10);
    StdoutCapture capture;
    EXPECT_TRUE(askCameras(batch));
    capture.finish();
    watching.disconnect();
    EXPECT_FALSE(everShown);
    EXPECT_EQ(batch.answers(0).at(0).body, "ok");
}

// Whatever the installer's devices send during a wait, outside its dialog, stops at the hold: a
// release or motion would go on with a drag begun before, a press or a finger start something.
// Once the wait is over the window takes input again.
TEST_F(CameraWork, EveryInputOfTheInstallerIsHeldBack)
{
    SilentPeer silent(kSilentCamera);
    const GdkEventType kinds[] = {GDK_BUTTON_PRESS, GDK_2BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_MOTION_NOTIFY,
                                  GDK_TOUCH_BEGIN,  GDK_TOUCH_UPDATE,  GDK_TOUCH_END,      GDK_SCROLL,
                                  GDK_KEY_RELEASE};
    std::vector<int> seen;
    // Counted where the window first sees them, and kept there.
    sigc::connection counting = window_main->signal_event().connect(
        [&](GdkEvent* event) {
            for (GdkEventType kind : kinds)
                if (event->type == kind) {
                    seen.push_back(event->type);
                    return true;
                }
            return false;
        },
        false);
    RequestBatch batch({deviceInfo(silent.address())});
    Glib::signal_timeout().connect_once(
        [&kinds] {
            for (GdkEventType kind : kinds)
                deliverToMainWindow(kind);
            Glib::signal_timeout().connect_once([] { button_cancel_asking->clicked(); }, 200);
        },
        100);
    StdoutCapture capture;
    EXPECT_FALSE(askCameras(batch));
    capture.finish();
    EXPECT_EQ(seen, std::vector<int>()) << "input reached the window while cameras were asked";

    deliverToMainWindow(GDK_BUTTON_PRESS);
    EXPECT_TRUE(run_until([&seen] { return seen.size() == 1; }, 2s)) << "the input was not given back";
    counting.disconnect();
}

// A camera that gives no HTTP answer is asked once per action: the selection does not go on to
// its DNS view, nor Connect to its settings after the login. One that answers 401 is asked on.
TEST_F(CameraWork, ACameraWithoutAnAnswerIsAskedOnceBySelectionAndByConnect)
{
    CannedHttpServer closing(std::string(), CannedHttpServer::kWebPort, kSilentCamera);
    CannedHttpServer refusing("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                              CannedHttpServer::kWebPort, kQuickCamera);
    struct Case {
        const char* peer;
        const CannedHttpServer& camera;
        std::size_t bySelection;
        std::size_t byConnect;  // the login, then the selection's views again
    };
    for (const Case& c : {Case{"closes without a word", closing, 1, 1}, Case{"answers 401", refusing, 2, 3}}) {
        SCOPED_TRACE(c.peer);
        refTreeSelection->unselect_all();
        m_camRefTreeModel->clear();
        Gtk::TreeModel::Row row = *m_camRefTreeModel->append();
        row[m_CameraColumns.IP] = c.camera.address();
        row[m_CameraColumns.Username] = "admin";
        row[m_CameraColumns.pw] = "7395";
        row[m_CameraColumns.status] = "Connected";
        row[m_CameraColumns.Mode] = "DHCP";

        StdoutCapture capture;
        refTreeSelection->select(row);
        EXPECT_EQ(c.camera.connections(), c.bySelection);
        entry_camID->set_text("admin");
        entry_camPW->set_text("7395");
        button_connect_cam->clicked();
        const std::string trace = capture.finish();
        EXPECT_EQ(c.camera.connections(), c.bySelection + c.byConnect) << trace;
        EXPECT_EQ(Glib::ustring(row[m_CameraColumns.status]), "Connected") << "the row is as it was";
    }
}

namespace {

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
class CameraListDuringAWait : public CameraWork {
protected:
    void SetUp() override
    {
        CameraWork::SetUp();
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
        EXPECT_EQ(Glib::ustring(row[m_CameraColumns.pw]), "7395");
        EXPECT_EQ(Glib::ustring(row[m_CameraColumns.Firmware]), "");
    }
    EXPECT_NE(trace.find("no longer listed, answer dropped: " + accepting.address() + "\n"), std::string::npos)
        << trace;
}

// A password change traces the interface view of every camera it asks, with an empty body where
// the camera gave none, whether it closed without a word or was cancelled; its row stays as it was.
TEST_F(CameraWork, PasswordChangeTracesEveryCameraItAsked)
{
    CannedHttpServer closing(std::string(), CannedHttpServer::kWebPort, kQuickCamera);
    SilentPeer silent(kSilentCamera);
    struct Case {
        const char* peer;
        std::string address;
        bool cancelled;
    };
    for (const Case& c : {Case{"closes without a word", closing.address(), false},
                          Case{"never answers, cancelled", silent.address(), true}}) {
        SCOPED_TRACE(c.peer);
        refTreeSelection->unselect_all();
        m_camRefTreeModel->clear();
        Gtk::TreeModel::Row row = *m_camRefTreeModel->append();
        row[m_CameraColumns.IP] = c.address;
        row[m_CameraColumns.Username] = "admin";
        row[m_CameraColumns.pw] = "7395";
        row[m_CameraColumns.status] = "Connected";
        row[m_CameraColumns.Mode] = "DHCP";
        // The silent camera's selection and password change are each cancelled once asked.
        sigc::connection cancelling = Glib::signal_timeout().connect(
            [] {
                if (askingCameras())
                    cancelAskingCameras();
                return true;
            },
            20);
        StdoutCapture capture;
        refTreeSelection->select(row);
        capture.finish();
        StdoutCapture change;
        entry_camPW1->set_text("New-Pass-42");
        entry_camPW2->set_text("New-Pass-42");
        button_change_password->clicked();
        const std::string trace = change.finish();
        cancelling.disconnect();

        EXPECT_NE(trace.find("BUFFER CHANGE PWD: \n"), std::string::npos) << trace;
        EXPECT_EQ(trace.find("BUFFER CHANGE PWD: "), trace.rfind("BUFFER CHANGE PWD: ")) << "traced once";
        EXPECT_EQ(trace.find("cancelled, not answered: " + c.address) != std::string::npos, c.cancelled) << trace;
        EXPECT_EQ(trace.find("pw_init.cgi"), std::string::npos) << "asked on after no answer";
        EXPECT_EQ(Glib::ustring(row[m_CameraColumns.status]), "Connected");
        EXPECT_EQ(Glib::ustring(row[m_CameraColumns.pw]), "7395");
    }
}
