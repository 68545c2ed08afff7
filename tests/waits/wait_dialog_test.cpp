// The wait's dialog as a finger meets it, on a display of the recorder's size.
// The display has no window manager: every press and key goes through the display server
// (XTest), so a grab of another dialog's run takes it where it would take the installer's.
// Cancel, Escape and the close requests end the wait at once whichever dialog runs when it
// begins, and every dialog opens inside the screen, centred on the window.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/close_request.h"
#include "app/navigation.h"
#include "app/process_objects.h"
#include "app/window_on_loopback.h"
#include "record/save_record.h"
#include "support/stdout_capture.h"
#include "waits/camera_work.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr in_addr_t kSilentCamera = INADDR_LOOPBACK;
constexpr in_addr_t kQuickCamera = INADDR_LOOPBACK + 1;
// Past the half second after which the dialog shows.
constexpr unsigned int kPressAtMs = 900;
constexpr auto kEndsWithin = 2s;
constexpr auto kShowsWithin = 5s;
constexpr unsigned int kPollMs = 20;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 600;
// Centred: the toolkit rounds each half down.
constexpr int kCentreSlack = 2;

RequestSequence deviceInfo(const std::string& address)
{
    return {[address](const std::vector<corvexPacket>&) -> std::optional<PreparedRequest> {
        return prepareCorvexData(kDeviceInfoView, address, "admin", "7395");
    }};
}

Gdk::Rectangle onScreen(Gtk::Window* window)
{
    Gdk::Rectangle frame;
    window->get_window()->get_frame_extents(frame);
    return frame;
}

// The widget's centre in the screen's coordinates.
std::pair<int, int> screenCentre(Gtk::Widget* widget)
{
    int x = 0, y = 0;
    widget->translate_coordinates(*widget->get_toplevel(), widget->get_allocated_width() / 2,
                                  widget->get_allocated_height() / 2, x, y);
    int originX = 0, originY = 0;
    widget->get_toplevel()->get_window()->get_origin(originX, originY);
    return {originX + x, originY + y};
}

// The display server takes the moves, presses and keys in order: no need to wait for the move.
void clickOn(Gtk::Widget* widget)
{
    const auto [x, y] = screenCentre(widget);
    xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

// Without a window manager the keys go to the window under the pointer: Escape is typed with the
// pointer on the window outside every dialog, where the installer worked when the wait began.
void escapeOnWindow()
{
    const Gdk::Rectangle window = onScreen(window_main);
    xdotool({"mousemove", std::to_string(window.get_x() + 8), std::to_string(window.get_y() + 8), "key",
             "Escape"});
}

struct WaitCase {
    const char* name;
    Gtk::Dialog* (*running)();  // the dialog whose run the wait begins in, or none
    void (*end)();
};

void PrintTo(const WaitCase& c, std::ostream* os)
{
    *os << c.name;
}

Gtk::Dialog* noDialog()
{
    return nullptr;
}
Gtk::Dialog* countdown()
{
    return dialog_progress;
}
Gtk::Dialog* ipAssign()
{
    return dialog_ipassign;
}
Gtk::Dialog* fixedAddresses()
{
    return dialog_fixed_addresses;
}
void pressCancel()
{
    clickOn(button_cancel_asking);
}
void closeTheDialog()
{
    send_close_request(dialog_asking->get_window()->gobj());
}
void closeTheWindow()
{
    send_close_request(window_main->get_window()->gobj());
}

class WaitDialog : public WindowOnLoopback {
protected:
    static void expectCentredInsideTheScreen(Gtk::Window* window, const std::string& what)
    {
        const Gdk::Rectangle main = onScreen(window_main);
        const Gdk::Rectangle shown = onScreen(window);
        EXPECT_GE(shown.get_x(), 0) << what;
        EXPECT_GE(shown.get_y(), 0) << what;
        EXPECT_LE(shown.get_x() + shown.get_width(), kScreenWidth) << what;
        EXPECT_LE(shown.get_y() + shown.get_height(), kScreenHeight) << what;
        EXPECT_NEAR(shown.get_x() + shown.get_width() / 2, main.get_x() + main.get_width() / 2, kCentreSlack)
            << what;
        EXPECT_NEAR(shown.get_y() + shown.get_height() / 2, main.get_y() + main.get_height() / 2, kCentreSlack)
            << what;
    }
};

class WaitDialogEnd : public WaitDialog, public testing::WithParamInterface<WaitCase> {};

}  // namespace

TEST_P(WaitDialogEnd, EndsTheWaitAtOnceWhicheverDialogRuns)
{
    SilentPeer silent(kSilentCamera);
    CannedHttpServer quick("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok",
                           CannedHttpServer::kWebPort, kQuickCamera);
    RequestBatch batch({deviceInfo(silent.address()), deviceInfo(quick.address()), deviceInfo(silent.address())});
    Gtk::Dialog* running = GetParam().running();

    bool shown = false;
    bool held = false;
    std::string text;
    Clock::time_point pressed;
    // Pressed once the dialog is up: a slow build (the sanitizers') may map it a little after
    // the press's time.
    const Clock::time_point began = Clock::now();
    Glib::signal_timeout().connect_once(
        [&] {
            Glib::signal_timeout().connect(
                [&] {
                    if (!dialog_asking->get_mapped() && Clock::now() - began < kShowsWithin)
                        return true;
                    shown = dialog_asking->get_mapped();
                    held = askingCameras();
                    text = label_asking->get_text();
                    if (!shown)
                        return false;
                    expectCentredInsideTheScreen(dialog_asking, "the wait's dialog");
                    pressed = Clock::now();
                    GetParam().end();
                    return false;
                },
                kPollMs);
        },
        kPressAtMs);
    bool completed = true;
    Clock::time_point ended;
    const auto ask = [&] {
        completed = askCameras(batch);
        ended = Clock::now();
    };
    StdoutCapture capture;
    if (running == nullptr) {
        ask();
    } else {
        Glib::signal_idle().connect_once([&] {
            run_until([running] { return running->get_mapped(); });
            ask();
            running->hide();
        });
        running->run();
        running->hide();
    }
    capture.finish();

    ASSERT_TRUE(shown) << "the dialog shows after half a second";
    EXPECT_TRUE(held) << "the input is held meanwhile";
    EXPECT_EQ(text, "Asking 3 cameras: 1 answered");
    EXPECT_FALSE(completed);
    EXPECT_LT(ended - pressed, kEndsWithin) << "the wait ended at once";
    EXPECT_TRUE(batch.cancelled());
    EXPECT_TRUE(batch.answered(1));
    EXPECT_FALSE(batch.answered(0));
    EXPECT_FALSE(dialog_asking->get_visible());
    EXPECT_FALSE(askingCameras());
    EXPECT_TRUE(window_main->get_visible()) << "the close request only cancelled";
    EXPECT_TRUE(run_until([&] { return silent.closedByClient() == 2; }, 5s)) << "a request left running";
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOutUnderEveryDialog, WaitDialogEnd,
    testing::Values(WaitCase{"CancelOverTheWindow", noDialog, pressCancel},
                    WaitCase{"CancelOverTheCountdown", countdown, pressCancel},
                    WaitCase{"CancelOverIpAssign", ipAssign, pressCancel},
                    WaitCase{"EscapeOverTheWindow", noDialog, escapeOnWindow},
                    WaitCase{"EscapeOverTheCountdown", countdown, escapeOnWindow},
                    WaitCase{"EscapeOverIpAssign", ipAssign, escapeOnWindow},
                    WaitCase{"ClosingTheDialogOverTheWindow", noDialog, closeTheDialog},
                    WaitCase{"ClosingTheDialogOverTheCountdown", countdown, closeTheDialog},
                    WaitCase{"ClosingTheDialogOverIpAssign", ipAssign, closeTheDialog},
                    WaitCase{"ClosingTheWindowOverTheWindow", noDialog, closeTheWindow},
                    WaitCase{"ClosingTheWindowOverTheCountdown", countdown, closeTheWindow},
                    WaitCase{"ClosingTheWindowOverIpAssign", ipAssign, closeTheWindow},
                    WaitCase{"CancelOverFixedAddresses", fixedAddresses, pressCancel},
                    WaitCase{"EscapeOverFixedAddresses", fixedAddresses, escapeOnWindow},
                    WaitCase{"ClosingTheDialogOverFixedAddresses", fixedAddresses, closeTheDialog},
                    WaitCase{"ClosingTheWindowOverFixedAddresses", fixedAddresses, closeTheWindow}),
    [](const testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

TEST_F(WaitDialog, EveryDialogOpensInsideTheScreenCentredOnTheWindow)
{
    for (Gtk::Dialog* dialog : {dialog_ipassign, dialog_apply, dialog_quit, dialog_progress, dialog_asking,
                                dialog_find_ports, dialog_find_ports_progress, dialog_fixed_addresses}) {
        dialog->show();
        ASSERT_TRUE(run_until([dialog] { return dialog->get_mapped(); }));
        pump_events();
        expectCentredInsideTheScreen(dialog, gtk_buildable_get_name(GTK_BUILDABLE(dialog->gobj())));
        dialog->hide();
    }
}

// The chooser remembers the size it last had, in the toolkit's settings; one larger than the
// screen must not carry it off the screen's edges.
TEST_F(WaitDialog, TheFolderChooserOpensInsideTheScreenWhateverSizeItRemembers)
{
    ASSERT_STREQ(g_getenv("GSETTINGS_BACKEND"), "memory") << "the test would change the machine's own settings";
    const Glib::RefPtr<Gio::Settings> remembered = Gio::Settings::create("org.gtk.Settings.FileChooser");
    for (const auto& [width, height] : {std::pair{1096, 822}, std::pair{-1, -1}, std::pair{400, 300}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        remembered->set_value("window-size", Glib::Variant<std::tuple<int, int>>::create({width, height}));
        std::unique_ptr<Gtk::FileChooserDialog> chooser = make_record_folder_chooser();
        chooser->show();
        ASSERT_TRUE(run_until([&chooser] { return chooser->get_mapped(); }));
        // Until the size settles: the chooser fills its list meanwhile.
        run_until([&chooser] {
            const Gdk::Rectangle shown = onScreen(chooser.get());
            return shown.get_x() >= 0 && shown.get_y() >= 0;
        }, 2s);
        expectCentredInsideTheScreen(chooser.get(), "the record's folder chooser");
        chooser->hide();
    }
}

// The wait's dialog takes its grab while a finger may still be down on the row whose selection
// began the wait: the release then goes to the dialog, and the list must take the next press
// as usual once the wait is over.
TEST_F(WaitDialog, APressHeldOnTheListPastTheDialogLeavesTheListWorking)
{
    SilentPeer silent(kSilentCamera);
    stack_main->set_visible_child(*stack_main->get_children()[kCameraPage]);
    for (int i = 0; i < 2; ++i) {
        Gtk::TreeModel::Row row = *m_camRefTreeModel->append();
        row[m_CameraColumns.c1] = i + 1;
        row[m_CameraColumns.IP] = silent.address();
        row[m_CameraColumns.Username] = "admin";
        row[m_CameraColumns.pw] = "7395";
        row[m_CameraColumns.status] = "Connected";
        row[m_CameraColumns.Mode] = "DHCP";
    }
    // The camera page is laid out at a frame of its own: until then a row has no place on the
    // screen (a loaded machine takes its time to it).
    ASSERT_TRUE(run_until([] {
        Gdk::Rectangle cell;
        m_TreeView->get_cell_area(Gtk::TreePath("1"), *m_TreeView->get_column(0), cell);
        return m_TreeView->get_mapped() && cell.get_width() > 0 && cell.get_height() > 0;
    })) << "the list was never laid out";
    const auto rowCentre = [](int index) {
        Gdk::Rectangle cell;
        m_TreeView->get_cell_area(Gtk::TreePath(std::to_string(index)), *m_TreeView->get_column(0), cell);
        int x = 0, y = 0;
        m_TreeView->convert_bin_window_to_widget_coords(cell.get_x() + cell.get_width() / 2,
                                                       cell.get_y() + cell.get_height() / 2, x, y);
        m_TreeView->translate_coordinates(*window_main, x, y, x, y);
        int originX = 0, originY = 0;
        window_main->get_window()->get_origin(originX, originY);
        return std::pair{std::to_string(originX + x), std::to_string(originY + y)};
    };
    const auto selected = [] {
        std::vector<Gtk::TreeModel::Path> rows = refTreeSelection->get_selected_rows();
        return rows.size() == 1 ? rows.front().to_string().raw() : std::string("none");
    };

    // The selection's wait runs inside the press's handling: what happens meanwhile is done from
    // the wait's own main loop, once its dialog shows.
    const auto onceShown = [](std::function<void()> action, bool& done) {
        Glib::signal_timeout().connect(
            [action, &done] {
                if (!dialog_asking->get_mapped())
                    return true;
                action();
                done = true;
                return false;
            },
            20);
    };

    StdoutCapture capture;
    bool released = false;
    onceShown([] {
        xdotool({"mouseup", "1"});
        clickOn(button_cancel_asking);
    }, released);
    const auto [firstX, firstY] = rowCentre(0);
    xdotool({"mousemove", firstX, firstY, "mousedown", "1"});
    EXPECT_TRUE(run_until([&released] { return released && !askingCameras(); }, 5s)) << "the wait did not end";
    EXPECT_EQ(selected(), "0");

    bool cancelled = false;
    onceShown([] { clickOn(button_cancel_asking); }, cancelled);
    const auto [secondX, secondY] = rowCentre(1);
    xdotool({"mousemove", secondX, secondY, "click", "1"});
    EXPECT_TRUE(run_until([&cancelled] { return cancelled && !askingCameras(); }, 5s))
        << "the next press was not taken";
    EXPECT_EQ(selected(), "1");
    capture.finish();
}
