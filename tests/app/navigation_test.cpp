// Next and Back across the wizard's pages, the header's step marker, and its dialogs.
// The confirmation and quit dialogs are answered by the test.
#include <unistd.h>

#include <memory>

#include "app/camera_page_fixture.h"
#include "app/gui_fixture.h"
#include "app/handlers.h"
#include "app/navigation.h"
#include "app/process_objects.h"
#include "app/scan_progress.h"
#include "network/dhcp_page.h"
#include "support/stdout_capture.h"

namespace {

// The colour expectHeader wants on the header label of the step being shown; every other step
// label must read as kWhite.
const Gdk::RGBA kOrange("#f5f579790000");
const Gdk::RGBA kWhite("#ffffff");

Gtk::Widget* page(int index)
{
    // The index counts the stack's children in their listed order; at() throws std::out_of_range
    // for an index past the last page instead of reading beyond the vector.
    return stack_main->get_children().at(index);
}

int currentPage()
{
    // Reads the visible page's position child property, so a test compares against the same
    // numbering that page() uses, provided the positions follow the children's order.
    return stack_main->child_property_position(*stack_main->get_visible_child());
}

Gdk::RGBA colourOf(Gtk::Label* label)
{
    // Takes the label's foreground colour in its normal state from the style context, so the
    // comparison sees whatever styling the menu handlers applied, not a colour stored anywhere
    // else.
    return label->get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
}

class NavigationTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // firstPage and finalPage are not members of this fixture, so a value left by an earlier
        // test would otherwise carry into expectHeader's checks.
        firstPage = finalPage = false;
        connect_handlers(nc);
        init_networkConfig(nc);  // as start-up does: the page knows the camera interface
        init_label_menu();
        window_main->show();
        // Lets the window be shown and drawn before a test starts clicking, so no test acts on an
        // unmapped window.
        pump_events();
        // Arriving at the camera page counts down to a scan; these tests are about the pages.
        cancelScans = Glib::signal_timeout().connect(
            []() {
                // Polled every 10 ms for the whole test; returning true keeps the timer alive
                // until TearDown disconnects it.
                if (dialog_progress->get_visible())
                    on_button_cancel_scan_clicked();
                return true;
            },
            10);
    }

    // Without this the canceller would keep running into the next test's fixture, where the dialog
    // pointers may refer to a new interface.
    void TearDown() override { cancelScans.disconnect(); }

    // Puts the wizard on a page as if the installer had walked there.
    void goTo(int index)
    {
        stack_main->set_visible_child(*page(index));
        // Back is greyed only on the welcome page, as expectHeader checks.
        button_back->set_sensitive(index != kWelcomePage);
        change_label_menu(page(index), nc);
    }

    void next(Gtk::Button* answer)
    {
        // Armed before the click, because the click can open the dialog and wait for its answer
        // before it returns.
        answer_dialog_when_shown(dialog_apply, answer);
        on_button_apply_clicked(nc);
    }

    // Next that must not ask: a dialog shown anyway is counted and closed, so nothing hangs.
    void nextWithoutDialog()
    {
        // Shared with the timer's copy of the lambda, so the flag stays valid for as long as the
        // slot holds it, whether or not the watcher has fired.
        auto shown = std::make_shared<bool>(false);
        auto watch = Glib::signal_timeout().connect(
            [shown]() {
                if (dialog_apply->get_visible()) {
                    *shown = true;
                    // Hiding the dialog ends its wait, so the click below returns instead of
                    // blocking the test.
                    dialog_apply->hide();
                }
                return true;
            },
            10);
        on_button_apply_clicked(nc);
        pump_events();
        // Stopped before the next step, which may expect a confirmation dialog that this watcher
        // would otherwise close.
        watch.disconnect();
        EXPECT_FALSE(*shown) << "Next asked for confirmation";
    }

    void expectHeader(int index)
    {
        // For example, for the camera page: label_menu2 white, label_menu3 orange, both flags
        // false, Back sensitive.
        EXPECT_EQ(colourOf(label_menu2), index == kNetworkPage ? kOrange : kWhite);
        EXPECT_EQ(colourOf(label_menu3), index == kCameraPage ? kOrange : kWhite);
        EXPECT_EQ(firstPage, index == kWelcomePage);
        EXPECT_EQ(finalPage, index == kFinalPage);
        EXPECT_EQ(button_back->get_sensitive(), index != kWelcomePage);
        EXPECT_TRUE(button_apply->get_visible());
    }

    NetworkConfig nc{"eth1", "eth0"};
    sigc::connection cancelScans;
};

TEST_F(NavigationTest, NextWalksAllFourPagesAndTheLastConfirmationClosesTheWindow)
{
    EXPECT_EQ(currentPage(), kWelcomePage);
    {
        SCOPED_TRACE("welcome");
        expectHeader(kWelcomePage);
    }

    // From the welcome page Next moves on directly; any dialog shown here fails the test.
    nextWithoutDialog();
    ASSERT_EQ(currentPage(), kNetworkPage);
    {
        SCOPED_TRACE("network");
        expectHeader(kNetworkPage);
    }

    StdoutCapture out;
    next(button_apply_yes);
    ASSERT_EQ(currentPage(), kCameraPage);
    // The network page's validation prints this line when the DHCP fields are accepted.
    EXPECT_TRUE(out.contains("---Valid dhcp")) << out.text();
    {
        SCOPED_TRACE("camera");
        expectHeader(kCameraPage);
    }

    next(button_apply_yes);
    ASSERT_EQ(currentPage(), kFinalPage);
    {
        SCOPED_TRACE("final");
        expectHeader(kFinalPage);
    }

    // Yes on the final page's confirmation hides the main window rather than moving to another
    // page.
    next(button_apply_yes);
    EXPECT_FALSE(dialog_apply->get_visible());
    EXPECT_FALSE(window_main->get_visible());  // with no window left the program ends
}

TEST_F(NavigationTest, InvalidNetworkPageRefusesNextUntilMended)
{
    goTo(kNetworkPage);
    switch_dhcp->set_active(true);
    // An address missing its last part: the start IP is refused, so the page must stay put.
    entry_startip->set_text("192.168.1.");
    entry_endip->set_text("192.168.1.200");

    StdoutCapture out;
    next(button_apply_yes);
    EXPECT_EQ(currentPage(), kNetworkPage);
    EXPECT_EQ(label_startiperror->get_text(), "Please enter a valid IP");
    EXPECT_TRUE(out.contains("---Invalid dhcp")) << out.text();
    expectHeader(kNetworkPage);

    entry_startip->set_text("192.168.1.100");
    next(button_apply_yes);
    EXPECT_EQ(currentPage(), kCameraPage);
    // Once the fields are accepted, the start IP's error label is cleared, not left showing the
    // old message.
    EXPECT_EQ(label_startiperror->get_text(), "");
}

// Parameterised by every page past the welcome page, since the welcome page asks no confirmation.
class NoKeepsThePageTest : public NavigationTest, public ::testing::WithParamInterface<int> {};

TEST_P(NoKeepsThePageTest, DialogHiddenAndNothingChanged)
{
    goTo(GetParam());
    next(button_apply_no);
    EXPECT_FALSE(dialog_apply->get_visible());
    EXPECT_EQ(currentPage(), GetParam());
    expectHeader(GetParam());
    EXPECT_TRUE(window_main->get_visible());
}

INSTANTIATE_TEST_SUITE_P(Pages, NoKeepsThePageTest,
                         ::testing::Values(kNetworkPage, kCameraPage, kFinalPage));

class BackTest : public NavigationTest, public ::testing::WithParamInterface<int> {};

TEST_P(BackTest, GoesOnePageBackWithoutAsking)
{
    goTo(GetParam());
    // An invalid page does not hold Back.
    entry_startip->set_text("not an address");
    switch_dhcp->set_active(true);

    on_button_back_clicked(nc);
    EXPECT_FALSE(dialog_apply->get_visible());
    // For example, from the final page Back lands on the camera page with its header and Back
    // still sensitive.
    EXPECT_EQ(currentPage(), GetParam() - 1);
    expectHeader(GetParam() - 1);
}

INSTANTIATE_TEST_SUITE_P(Pages, BackTest,
                         ::testing::Values(kNetworkPage, kCameraPage, kFinalPage));

TEST_F(NavigationTest, BackOnTheWelcomePageDoesNothing)
{
    on_button_back_clicked(nc);
    EXPECT_EQ(currentPage(), kWelcomePage);
    expectHeader(kWelcomePage);
}

struct QuitCase {
    const char* name;
    // The array is built before any SetUp loads the interface, so it holds the button variables'
    // addresses and the test reads the buttons through them.
    Gtk::Button** answer;
    bool windowStays;
};

// Lets gtest print a parameter by its name instead of dumping its bytes.
void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

const QuitCase kQuitCases[] = {
    {"No", &button_quit_no, true},
    {"Yes", &button_quit_yes, false},
};

class QuitTest : public NavigationTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitTest, CloseRequestAsksAndTheToolkitNeverClosesByItself)
{
    goTo(kCameraPage);
    answer_dialog_when_shown(dialog_quit, *GetParam().answer);

    StdoutCapture out;
    // The handler returns true in both cases, so the toolkit never closes the window itself; only
    // a Yes answer hides it.
    EXPECT_TRUE(on_window_main_destroy_event(nullptr));
    EXPECT_TRUE(out.contains("Exiting...")) << out.text();
    EXPECT_FALSE(dialog_quit->get_visible());
    EXPECT_EQ(window_main->get_visible(), GetParam().windowStays);
    EXPECT_EQ(currentPage(), kCameraPage);
}

// Names the instances after the answer, for example
// QuitTest.CloseRequestAsksAndTheToolkitNeverClosesByItself/Yes.
INSTANTIATE_TEST_SUITE_P(Answers, QuitTest, ::testing::ValuesIn(kQuitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Escape ends a dialog's run without any of its buttons; the dialog must not stay behind.
void escapeWhenShown(Gtk::Dialog* dialog)
{
    Glib::signal_timeout().connect(
        [dialog]() {
            if (!dialog->get_visible())
                return true;
            // One response ends the run as a window close would; returning false then removes the
            // timer, so no disconnect is needed.
            dialog->response(Gtk::RESPONSE_DELETE_EVENT);
            return false;
        },
        10);
}

TEST_F(NavigationTest, EscapeInEitherDialogChangesNothingAndLeavesNoDialog)
{
    goTo(kCameraPage);
    escapeWhenShown(dialog_apply);
    on_button_apply_clicked(nc);
    EXPECT_FALSE(dialog_apply->get_visible());
    EXPECT_EQ(currentPage(), kCameraPage);

    escapeWhenShown(dialog_quit);
    EXPECT_TRUE(on_window_main_destroy_event(nullptr));
    EXPECT_FALSE(dialog_quit->get_visible());
    EXPECT_TRUE(window_main->get_visible());
}

// A stamp that cannot be written is told on the final page, and the window goes only after OK:
// the installer knows the wizard will come back with the next session.
TEST_F(NavigationTest, StampThatCannotBeWrittenIsToldBeforeTheWindowCloses)
{
    const std::string folder = "/var/lib/velnor-config-tool";
    const std::string stamp = folder + "/completed";
    ::unlink(stamp.c_str());
    const ReadOnlyFolder readOnly(folder);
    goTo(kFinalPage);

    std::string told;
    bool overTheFinalPage = false;
    // Captures the locals by reference; they outlive the timer because it is disconnected right
    // after next() returns.
    sigc::connection answer = Glib::signal_timeout().connect(
        [&] {
            for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
                auto* dialog = dynamic_cast<Gtk::MessageDialog*>(window);
                // Only a mapped message dialog counts; the main window and any hidden dialog among
                // the toplevels are skipped.
                if (dialog == nullptr || !dialog->get_mapped())
                    continue;
                told = dialog->property_text().get_value();
                overTheFinalPage = window_main->get_visible() && currentPage() == kFinalPage &&
                                   dialog->get_transient_for() == window_main;
                // Clicking OK is what lets the flow go on to close the main window; returning
                // false stops the polling after the first dialog.
                static_cast<Gtk::Button*>(dialog->get_widget_for_response(Gtk::RESPONSE_OK))->clicked();
                return false;
            }
            return true;
        },
        10);
    StdoutCapture out;
    next(button_apply_yes);
    answer.disconnect();

    EXPECT_EQ(told, "The installation could not be marked as complete: cannot create: Read-only file system. "
                    "The wizard will start again with the next session.");
    EXPECT_TRUE(overTheFinalPage);
    EXPECT_FALSE(window_main->get_visible());
    EXPECT_NE(::access(stamp.c_str(), F_OK), 0) << "a stamp was left";
    // The completion line must not be printed when the stamp could not be written.
    EXPECT_FALSE(out.contains("Installation completed")) << out.text();
}

}  // namespace
