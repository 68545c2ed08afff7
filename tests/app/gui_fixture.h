// In-process window tests: a fresh copy of the interface from the bundle for every test.
#pragma once

#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/widgets.h"

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;

    Glib::RefPtr<Gtk::Builder> builder;
};

// Runs the main loop until nothing is pending.
void pump_events();

// Runs the main loop until the condition holds or the deadline passes; returns the condition.
bool run_until(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Clicks the button as soon as its modal dialog is shown, so a handler that runs the dialog
// returns. Gives up after the deadline by hiding the dialog, so a test never hangs.
void answer_dialog_when_shown(Gtk::Dialog* dialog, Gtk::Button* button,
                              std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Runs xdotool with the arguments: the display server's own input (XTest), as a finger presses.
void xdotool(const std::vector<std::string>& arguments);
// Clicks the middle of the widget through the display server, and waits until the window has
// taken the click (whatever it starts runs inside this call).
void clickOnScreen(Gtk::Widget& widget);

// An event as the display server would deliver it: from the keyboard (Escape), a finger or the
// pointer (its first button), to the window at a point of it. gdk_event_put passes it through the
// event handler that holds the input, as a real one does.
void deliver(GdkEventType type, GdkWindow* window, double x = 1, double y = 1, guint state = 0);
