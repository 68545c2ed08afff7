// The held input, the "Asking" dialog after half a second, and the selected cameras asked.
#include "waits/camera_work.h"

#include <gtk/gtk.h>

#include <chrono>
#include <iostream>

#include "app/process_objects.h"
#include "app/widgets.h"
#include "network/camera_network_rows.h"
#include "utils/main_loop_wait.h"
#include "utils/program_ending.h"
#include "waits/wait_dialog.h"

namespace {

using namespace std::chrono_literals;

// Quick answers need no dialog; slower ones show it, so the installer sees why nothing moves.
constexpr unsigned int kShowProgressAfterMs = 500;
// The transfers' own time-outs end every request; this only bounds the wait should one not.
constexpr auto kWaitLimit = 1h;

RequestBatch* activeBatch = nullptr;
Utils::MainLoopWait* activeWait = nullptr;
// Holds may nest; the first sets the filter, the last takes it away.
int holds = 0;

bool inAskingDialog(GdkWindow* window)
{
    GdkWindow* own = dialog_asking->get_window() ? dialog_asking->get_window()->gobj() : nullptr;
    return window != nullptr && own != nullptr && gdk_window_get_toplevel(window) == own;
}

// What the installer's devices send: presses, releases, motion, keys, fingers, wheels, pads.
// All of it is held, not only what starts something: a drag that began before the wait would
// otherwise go on selecting rows, and a second pointer or finger could press meanwhile.
bool fromTheInstaller(const GdkEvent* event)
{
    switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_MOTION_NOTIFY:
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
    case GDK_TOUCHPAD_SWIPE:
    case GDK_TOUCHPAD_PINCH:
    case GDK_PAD_BUTTON_PRESS:
    case GDK_PAD_BUTTON_RELEASE:
    case GDK_PAD_RING:
    case GDK_PAD_STRIP:
    case GDK_DELETE:
        return true;
    default:
        return false;
    }
}

// While the input is held, only the progress dialog takes the installer's input; Escape
// anywhere and the window's close request are its Cancel.
void holdInput(GdkEvent* event, gpointer /*data*/)
{
    if (!fromTheInstaller(event) || inAskingDialog(event->any.window)) {
        gtk_main_do_event(event);
        return;
    }
    const bool closeRequest = event->type == GDK_DELETE;
    const bool escape = event->type == GDK_KEY_PRESS && event->key.keyval == GDK_KEY_Escape;
    if (closeRequest || escape)
        cancelAskingCameras();
}

// A widget that saw the press which began the wait never sees its release, held meanwhile: a
// grab taken by a window of its own and given back makes every widget drop the press in progress
// (the list its drag and rubber band, a button its pressed look), so nothing goes on from it.
void dropPressesInProgress()
{
    // Never shown; in the default group, as every window of the program.
    static GtkWidget* const grabber = GTK_WIDGET(g_object_ref_sink(gtk_window_new(GTK_WINDOW_POPUP)));
    gtk_widget_realize(grabber);
    gtk_grab_add(grabber);
    gtk_grab_remove(grabber);
}

// The toolkit's own handling, as it is when nothing is asked.
void toolkitHandles(GdkEvent* event, gpointer /*data*/)
{
    gtk_main_do_event(event);
}

}  // namespace

HeldInput::HeldInput()
{
    // A filter on every event rather than a grab: Escape and the close request anywhere are Cancel.
    if (holds++ == 0)
        gdk_event_handler_set(&holdInput, nullptr, nullptr);
}

HeldInput::~HeldInput()
{
    if (--holds != 0)
        return;
    gdk_event_handler_set(&toolkitHandles, nullptr, nullptr);
    // After the handler that began the wait has returned (it may still be inside that press),
    // and before any event that follows.
    Glib::signal_idle().connect_once(&dropPressesInProgress, Glib::PRIORITY_HIGH);
}

bool askingCameras()
{
    return activeBatch != nullptr;
}

void cancelAskingCameras()
{
    if (activeBatch == nullptr)
        return;
    std::cout << "cancel asking cameras" << std::endl;
    activeBatch->cancel();
    activeWait->finish();
}

bool askCameras(RequestBatch& batch)
{
    if (activeBatch != nullptr) {
        // Cannot happen while the input is held; should it, the second operation sends nothing.
        std::cout << "cameras are being asked already, nothing sent" << std::endl;
        batch.cancel();
        return false;
    }
    if (batch.size() == 0)
        return true;
    // Once the program has begun to end no camera is asked anything.
    if (program_ending()) {
        batch.cancel();
        return false;
    }
    // The cameras are asked by the camera network as it is now, not as it was at start-up.
    cameraNetworkReread();

    // Held from the start, not from when the dialog shows: a click meanwhile starts nothing.
    HeldInput hold;
    Utils::MainLoopWait wait;
    activeBatch = &batch;
    activeWait = &wait;
    label_asking->set_text(progressText(batch.size(), 0));
    sigc::connection showing = Glib::signal_timeout().connect(
        [] {
            // Above a countdown's or IP Assign's run, whose grab would otherwise take its Cancel.
            show_wait_dialog(dialog_asking);
            return false;
        },
        kShowProgressAfterMs);

    batch.start([&batch, &wait] {
        label_asking->set_text(progressText(batch.size(), batch.answered()));
        if (batch.done() || batch.cancelled())
            wait.finish();
    });
    if (batch.done() || batch.cancelled())
        wait.finish();
    if (!wait.run(kWaitLimit))
        batch.cancel();

    showing.disconnect();
    dialog_asking->hide();
    activeBatch = nullptr;
    activeWait = nullptr;
    return !batch.cancelled();
}

bool traceAnswered(RequestBatch& batch, std::size_t index, const Glib::ustring& address)
{
    std::cout << batch.takeTrace(index) << std::flush;
    if (batch.answered(index))
        return true;
    std::cout << "cancelled, not answered: " << address << std::endl;
    return false;
}

std::vector<Gtk::TreeRowReference> askSelectedCameras(
    const std::function<RequestSequence(const Gtk::TreeModel::Row& row)>& ask,
    const std::function<void(Gtk::TreeModel::Row& row, const std::vector<corvexPacket>& answers)>& apply,
    CancelledRows cancelledRows)
{
    // The rows are held by reference, not by path: whatever leaves the list meanwhile, an answer
    // reaches only the row of the camera it came from, and a row removed takes none.
    std::vector<Gtk::TreeRowReference> selected;
    std::vector<Glib::ustring> addresses;
    std::vector<RequestSequence> sequences;
    for (const Gtk::TreeModel::Path& path : refTreeSelection->get_selected_rows()) {
        const Gtk::TreeModel::Row row = *m_camRefTreeModel->get_iter(path);
        selected.emplace_back(m_camRefTreeModel, path);
        addresses.push_back(row[m_CameraColumns.IP]);
        sequences.push_back(ask(row));
    }
    RequestBatch batch(std::move(sequences));
    askCameras(batch);
    std::vector<Gtk::TreeRowReference> unanswered;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        const bool answered = traceAnswered(batch, i, addresses[i]);
        if (!selected[i].is_valid()) {
            std::cout << "no longer listed, answer dropped: " << addresses[i] << std::endl;
            continue;
        }
        Gtk::TreeModel::Row row = *m_camRefTreeModel->get_iter(selected[i].get_path());
        if (answered)
            apply(row, batch.answers(i));
        else if (cancelledRows == CancelledRows::AsUnanswered)
            apply(row, {});
        if (!answered || batch.unanswered(i))
            unanswered.push_back(selected[i]);
    }
    return unanswered;
}

void on_button_cancel_asking_clicked()
{
    cancelAskingCameras();
}

bool on_dialog_asking_key_press_event(GdkEventKey* event)
{
    if (event->keyval != GDK_KEY_Escape)
        return false;
    cancelAskingCameras();
    return true;
}

bool on_dialog_asking_delete_event(GdkEventAny* /*event*/)
{
    cancelAskingCameras();
    return true;
}
