#include "app/gui_fixture.h"

#include "app/process_objects.h"

void GuiTest::SetUp()
{
    builder = Gtk::Builder::create_from_resource(kDefinitionResource);
    fill_registry(builder);
    prepare_widgets();
}

void pump_events()
{
    auto context = Glib::MainContext::get_default();
    while (context->pending())
        context->iteration(false);
}

bool run_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    auto context = Glib::MainContext::get_default();
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        context->iteration(false);
        if (!context->pending())
            g_usleep(2000);
    }
    return true;
}

void answer_dialog_when_shown(Gtk::Dialog* dialog, Gtk::Button* button,
                              std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    Glib::signal_timeout().connect(
        [dialog, button, end]() {
            if (dialog->get_visible()) {
                button->clicked();
                return false;
            }
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "the dialog was never shown";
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
    Glib::spawn_sync("", command, Glib::SPAWN_SEARCH_PATH, {}, nullptr, nullptr, &status);
    EXPECT_EQ(status, 0) << "xdotool";
}

void clickOnScreen(Gtk::Widget& widget)
{
    // A widget without a window of its own is placed within its parent's.
    int x = 0;
    int y = 0;
    widget.get_window()->get_origin(x, y);
    const Gtk::Allocation at = widget.get_allocation();
    xdotool({"mousemove", std::to_string(x + at.get_x() + at.get_width() / 2),
             std::to_string(y + at.get_y() + at.get_height() / 2), "click", "1"});
    // Everything the click sent reaches the program before the round trip's answer.
    gdk_display_sync(gdk_display_get_default());
    pump_events();
}
