// The window tests' fixture, main loop waits, clicks through the display server, hand-made events.
#include "app/gui_fixture.h"

#include "app/process_objects.h"
#include "language/language_choice.h"

// Each test loads its own copy of the interface from the resource. The registry is filled from
// that builder before prepare_widgets runs, and the language choice is prepared last.
void GuiTest::SetUp()
{
    builder = Gtk::Builder::create_from_resource(kDefinitionResource);
    fill_registry(builder);
    prepare_widgets();
    prepare_language_choice(builder);
}

// Dispatches only what is already pending and never blocks: iteration(false) returns at once when
// nothing is ready, so a timeout due later is not waited for.
void pump_events()
{
    auto context = Glib::MainContext::get_default();
    while (context->pending())
        context->iteration(false);
}

// The condition is tested before each iteration, so one that already holds returns true without
// running the loop at all.
bool run_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    auto context = Glib::MainContext::get_default();
    while (!condition()) {
        // Checked only after a false condition: with the default 10 s, a condition still false
        // past ten seconds gives false, and the last iteration may run slightly beyond the
        // deadline.
        if (std::chrono::steady_clock::now() > end)
            return false;
        context->iteration(false);
        // When nothing is left to dispatch, the wait sleeps 2 ms instead of spinning while outside
        // work catches up.
        if (!context->pending())
            g_usleep(2000);
    }
    return true;
}

// Polls every 10 ms from the main loop; returning false removes the timeout, and returning true
// keeps polling.
void answer_dialog_when_shown(Gtk::Dialog* dialog, Gtk::Button* button,
                              std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    Glib::signal_timeout().connect(
        [dialog, button, end]() {
            if (dialog->get_visible()) {
                // Exactly one click, after which the poll stops.
                button->clicked();
                return false;
            }
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "the dialog was never shown";
                // The failure is reported and the dialog hidden, so the poll ends either way.
                dialog->hide();
                return false;
            }
            return true;
        },
        10);
}

void xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    int status = 0;
    // Runs synchronously from the current directory, found through PATH; a nonzero exit status is
    // a non-fatal failure, so the test goes on.
    Glib::spawn_sync("", command, Glib::SPAWN_SEARCH_PATH, {}, nullptr, nullptr, &status);
    EXPECT_EQ(status, 0) << "xdotool";
}

void clickOnScreen(Gtk::Widget& widget)
{
    // A widget without a window of its own is placed within its parent's.
    int x = 0;
    int y = 0;
    // The origin is the widget's window on the screen and the allocation is relative to that
    // window. With origin (100,50) and an allocation at (10,20) of 80×30, the click lands at
    // (150,85).
    widget.get_window()->get_origin(x, y);
    const Gtk::Allocation at = widget.get_allocation();
    xdotool({"mousemove", std::to_string(x + at.get_x() + at.get_width() / 2),
             std::to_string(y + at.get_y() + at.get_height() / 2), "click", "1"});
    // Everything the click sent reaches the program before the round trip's answer.
    gdk_display_sync(gdk_display_get_default());
    // The sync's answer means the click is already queued, so this pump dispatches it and its
    // handlers run before the call returns.
    pump_events();
}

namespace {

// Where and when a pointer's or a finger's event happens; every such event has these fields.
template <typename Event>
void place(Event& event, double x, double y, int originX, int originY)
{
    event.time = GDK_CURRENT_TIME;
    event.x = x;
    event.y = y;
    // Root coordinates are the window's origin plus the point: origin (100,50) and point (1,1)
    // give (101,51).
    event.x_root = originX + x;
    event.y_root = originY + y;
}

}  // namespace

void deliver(GdkEventType type, GdkWindow* window, double x, double y, guint state)
{
    GdkEvent* event = gdk_event_new(type);
    // The event holds its own reference on the window, which gdk_event_free drops at the end.
    event->any.window = GDK_WINDOW(g_object_ref(window));
    event->any.send_event = TRUE;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    int originX = 0;
    int originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    GdkDevice* pointer = gdk_seat_get_pointer(seat);
    switch (type) {
    // Key events ignore x, y and state and always carry Escape.
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
        event->key.keyval = GDK_KEY_Escape;
        event->key.time = GDK_CURRENT_TIME;
        gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
        break;
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
        place(event->button, x, y, originX, originY);
        event->button.button = 1;
        event->button.state = state;
        gdk_event_set_device(event, pointer);
        break;
    case GDK_MOTION_NOTIFY:
        place(event->motion, x, y, originX, originY);
        event->motion.state = state;
        gdk_event_set_device(event, pointer);
        break;
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
        place(event->touch, x, y, originX, originY);
        // One finger's sequence; any pointer that is not null names it.
        event->touch.sequence = reinterpret_cast<GdkEventSequence*>(1);
        event->touch.emulating_pointer = TRUE;
        gdk_event_set_device(event, pointer);
        break;
    case GDK_SCROLL:
        place(event->scroll, x, y, originX, originY);
        event->scroll.direction = GDK_SCROLL_DOWN;
        gdk_event_set_device(event, pointer);
        break;
    // Any other type keeps only its window and send_event flag, with no device.
    default:
        break;
    }
    // Only events given a device above also get it as their source device.
    if (GdkDevice* device = gdk_event_get_device(event))
        gdk_event_set_source_device(event, device);
    // The queue takes a copy, so the local event is freed at once; the copy is handled on a later
    // main loop iteration, not inside this call.
    gdk_event_put(event);
    gdk_event_free(event);
}
