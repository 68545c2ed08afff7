// The wait while cameras are asked, on the real window.
// The input is held, and quick answers show no dialog. Its ways out, pressed through the display
// server, are in wait_dialog_test.cpp.
#include <gdk/gdk.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/gui_fixture.h"
#include "app/handlers.h"
#include "app/process_objects.h"
#include "app/window_on_loopback.h"
#include "support/stdout_capture.h"
#include "waits/camera_work.h"

using namespace std::chrono_literals;

namespace {

constexpr in_addr_t kSilentCamera = INADDR_LOOPBACK;
constexpr in_addr_t kQuickCamera = INADDR_LOOPBACK + 1;

RequestSequence deviceInfo(const std::string& address)
{
    return {[address](const std::vector<corvexPacket>&) -> std::optional<PreparedRequest> {
        return prepareCorvexData(kDeviceInfoView, address, "admin", "7395");
    }};
}

void deliverToMainWindow(GdkEventType type)
{
    deliver(type, window_main->get_window()->gobj());
}

class CameraWork : public WindowOnLoopback {};

}  // namespace

// The dialog never shows before half a second has passed: a quick answer shows none. (Under
// memcheck on a loaded machine even a quick answer may take longer; the dialog may then show, but
// never early.)
TEST_F(CameraWork, QuickAnswersShowNoDialog)
{
    using Clock = std::chrono::steady_clock;
    CannedHttpServer quick("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok",
                           CannedHttpServer::kWebPort, kQuickCamera);
    RequestBatch batch({deviceInfo(quick.address())});
    std::optional<Clock::duration> shownAfter;
    const Clock::time_point started = Clock::now();
    sigc::connection watching = Glib::signal_timeout().connect(
        [&] {
            if (!shownAfter && dialog_asking->get_visible())
                shownAfter = Clock::now() - started;
            return true;
        },
        10);
    StdoutCapture capture;
    EXPECT_TRUE(askCameras(batch));
    const Clock::duration took = Clock::now() - started;
    capture.finish();
    watching.disconnect();
    if (took < 400ms) {
        EXPECT_FALSE(shownAfter) << "a quick answer showed the dialog";
    }
    if (shownAfter) {
        EXPECT_GE(*shownAfter, 500ms) << "the dialog showed before half a second";
    }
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
        sigc::connection cancelling;
        if (c.cancelled)
            cancelling = Glib::signal_timeout().connect(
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
        // A camera that gave no answer is told as not connected; a cancelled one keeps its row.
        EXPECT_EQ(Glib::ustring(row[m_CameraColumns.status]), c.cancelled ? "Connected" : "Not Connected");
        // Compared, not printed: a password stays out of the test's output.
        EXPECT_TRUE(Glib::ustring(row[m_CameraColumns.pw]) == "7395") << "the new password stored";
    }
}
