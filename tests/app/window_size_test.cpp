// The main window and every dialog fit the recorder's 1024x600 screen.
// They must fit it whatever the camera page shows, in every language of the wizard (the build's
// catalogues).
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/gui_fixture.h"
#include "app/navigation.h"
#include "app/process_objects.h"
#include "camera/connect_panel.h"
#include "fixed_addresses/address_plan.h"
#include "language/language.h"
#include "language/language_choice.h"
#include "record/final_summary.h"
#include "record/save_record.h"
#include "utils/i18n.h"

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 600;
constexpr int kManyCameras = 40;
// The pictures' names: what a translator looks for in screenshots/LL/.
const char* const kPanelNames[] = {"camera-page", "camera-page-set-password", "camera-page-change-password"};
const char* const kPageNames[] = {"welcome-page", "network-page", "camera-page-list", "final-page"};

class WindowSizeTest : public GuiTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        // A test may name the build's catalogues; the program knows only the installed ones.
        bindtextdomain(kTextDomain, VELNOR_BUILD_LOCALE_FOLDER);
        bind_textdomain_codeset(kTextDomain, "UTF-8");
        textdomain(kTextDomain);
        GuiTest::SetUp();
        show_language(GetParam());
        const std::string catalogue =
            std::string(VELNOR_BUILD_LOCALE_FOLDER "/") + GetParam() + "/LC_MESSAGES/" + kTextDomain + ".mo";
        if (std::ifstream(catalogue)) {
            EXPECT_NE(button_apply->get_label(), "Next") << "the catalogue is not in effect: " << catalogue;
        }
        for (int i = 1; i <= kManyCameras; ++i) {
            Gtk::TreeModel::Row row = *m_camRefTreeModel->append();
            row[m_CameraColumns.c1] = i;
            row[m_CameraColumns.model] = "LAB-DOME-5100 Outdoor Vandal-Proof";
            row[m_CameraColumns.status] = "Need Password";
            // Every other camera on DHCP: the final page names twenty of them.
            row[m_CameraColumns.Mode] = i % 2 == 0 ? "Static" : "DHCP";
            row[m_CameraColumns.IP] = "192.168.100." + std::to_string(100 + i);
            row[m_CameraColumns.MAC] = "AA:BB:CC:DD:EE:" + std::to_string(10 + i);
            row[m_CameraColumns.Firmware] = "V5.5.800 build 210628";
            row[m_CameraColumns.port] = std::to_string(1 + i % 16);
        }
        window_main->show();
        run_until([] { return window_main->get_mapped(); });
    }

    void TearDown() override
    {
        window_main->hide();
        show_language("en");
    }

    // What the window's content asks for at the width it gets (a window without resize handles
    // takes its natural width), and the size the window has. The test display is larger than
    // the screen, so nothing clips what is measured.
    static std::pair<int, int> measured(Gtk::Window* window)
    {
        int width = 0, height = 0;
        window->get_size(width, height);
        Gtk::Widget* content = window->get_child();
        int minimumWidth = 0, naturalWidth = 0;
        content->get_preferred_width(minimumWidth, naturalWidth);
        const int given = std::max(window->get_resizable() ? minimumWidth : naturalWidth, width);
        int minimumHeight = 0, naturalHeight = 0;
        content->get_preferred_height_for_width(given, minimumHeight, naturalHeight);
        const int asked = window->get_resizable() ? minimumHeight : naturalHeight;
        return {std::max(width, given), std::max(height, asked)};
    }

    // Where a picture of what was measured goes: one folder per language, for the translator
    // who checks a catalogue (tools/preview-language.sh).
    static std::string picture(const std::string& name)
    {
        return std::string(VELNOR_SCREENSHOT_FOLDER "/") + GetParam() + "/" + name + ".png";
    }

    // The window as the installer sees it, drawn whatever covers it on the shared display: the
    // README shows the welcome page in another language from here.
    static void drawWindow(Gtk::Window* window, const std::string& path)
    {
        // A size change still pending is laid out at the next frame: a picture taken before it
        // would be drawn at the old size.
        GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window->gobj()));
        bool painted = false;
        const gulong handler = g_signal_connect_swapped(
            clock, "after-paint", G_CALLBACK(+[](bool* frameDone) { *frameDone = true; }), &painted);
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
        EXPECT_TRUE(run_until([&painted] { return painted; })) << path;
        g_signal_handler_disconnect(clock, handler);
        const Cairo::RefPtr<Cairo::ImageSurface> picture =
            Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, window->get_width(), window->get_height());
        // The toolkit may leave a drawing empty while a frame of its own is pending; the
        // window's background is never black.
        const auto drawn = [&picture, window] {
            gtk_widget_draw(GTK_WIDGET(window->gobj()), Cairo::Context::create(picture)->cobj());
            picture->flush();
            return reinterpret_cast<const std::uint32_t*>(picture->get_data())[picture->get_width() / 2] != 0;
        };
        EXPECT_TRUE(run_until(drawn)) << path;
        drawListHeadings(window, picture);
        g_mkdir_with_parents(Glib::path_get_dirname(path).c_str(), 0755);
        picture->write_to_png(path);
    }

    // The camera list's column headings, which the window's own drawing leaves blank: they sit
    // in a window of the list's own.
    static void drawListHeadings(Gtk::Window* window, const Cairo::RefPtr<Cairo::ImageSurface>& picture)
    {
        if (window != window_main || !m_TreeView->get_mapped() || !m_TreeView->get_headers_visible())
            return;
        for (Gtk::TreeViewColumn* column : m_TreeView->get_columns()) {
            Gtk::Widget* heading = column->get_button();
            int x = 0, y = 0;
            if (heading == nullptr || !heading->get_mapped() || !heading->translate_coordinates(*window, 0, 0, x, y))
                continue;
            const Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create(picture);
            cr->translate(x, y);
            gtk_widget_draw(GTK_WIDGET(heading->gobj()), cr->cobj());
        }
        picture->flush();
    }

    // A wrapped text asks for its height only once it has been laid out at its width, so the
    // layout may take a few rounds of the main loop to settle.
    static void expectFits(Gtk::Window* window, const std::string& what)
    {
        window->queue_resize();
        const auto fits = [window] {
            const auto [width, height] = measured(window);
            return width <= kScreenWidth && height <= kScreenHeight;
        };
        run_until(fits, std::chrono::seconds(10));
        const auto [width, height] = measured(window);
        EXPECT_LE(width, kScreenWidth) << what;
        EXPECT_LE(height, kScreenHeight) << what;
    }

    // Every text shown is shown whole, on a screen where no pointer rests to show a tooltip: a
    // label that may shorten its text with an ellipsis does so only when its place is too small
    // for it.
    static void expectNothingCut(Gtk::Widget& widget, const std::string& what)
    {
        if (!widget.get_mapped())
            return;
        auto* label = dynamic_cast<Gtk::Label*>(&widget);
        if (label != nullptr) {
            EXPECT_FALSE(pango_layout_is_ellipsized(label->get_layout()->gobj()))
                << what << ": \"" << label->get_text() << "\" is cut";
        }
        // Of a stack only the page shown is laid out at its place.
        if (auto* stack = dynamic_cast<Gtk::Stack*>(&widget)) {
            if (stack->get_visible_child() != nullptr)
                expectNothingCut(*stack->get_visible_child(), what);
        } else if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
            for (Gtk::Widget* child : container->get_children())
                expectNothingCut(*child, what);
        }
    }
};

}  // namespace

TEST_P(WindowSizeTest, CameraPageWithFortyRowsFitsTheScreenWithEveryPanel)
{
    stack_main->set_visible_child(*stack_main->get_children()[kCameraPage]);
    const std::string longMessage = "Could not save cameras-nvr-lobby.site.example-2026-12-10-1432.pdf in "
                                    "/media/root/A-VERY-LONG-USB-STICK-LABEL/installations/2026/december "
                                    "(cannot write: No space left on device).";
    for (const int mode : {kAuthenticateMode, kSetPasswordMode, kChangePasswordMode}) {
        switch_grid(mode);
        label_change_pw_error->set_text("");
        label_record->set_text("");
        expectFits(window_main, "panel " + std::to_string(mode));
        pump_events();
        expectNothingCut(*window_main, "panel " + std::to_string(mode));
        drawWindow(window_main, picture(kPanelNames[mode]));
        // The password error and the record's message both shown.
        label_change_pw_error->set_text("The password must be 8 to 25 characters long and use letters, digits and signs.");
        if (mode == kChangePasswordMode) {
            // Sixteen cameras that did not take a new password, each named with its reason.
            std::string report = "0 of 16 cameras took the password. Not taken: ";
            for (int i = 100; i < 116; ++i)
                report += "192.168.100." + std::to_string(i) + " (not on the camera network), ";
            label_change_pw_error->set_text(report);
        }
        label_record->set_text(longMessage);
        expectFits(window_main, "panel " + std::to_string(mode) + " with messages");
        pump_events();
        expectNothingCut(*window_main, "panel " + std::to_string(mode) + " with messages");
        drawWindow(window_main, picture(std::string(kPanelNames[mode]) + "-messages"));
    }
}

TEST_P(WindowSizeTest, EveryPageFitsTheScreen)
{
    label_record_final->set_text("Saved cameras-nvr-2026-12-10-1432.csv and cameras-nvr-2026-12-10-1432.pdf in "
                                 "/media/root/A-VERY-LONG-USB-STICK-LABEL/installations/2026/december.");
    // The network page with the DHCP server's longest kind of refusal beside the pool.
    label_startiperror->set_text("The DHCP server refused these settings: line 9: bad range, address "
                                 "192.168.1.10 not in subnet 192.168.0.0 netmask 255.255.255.0");
    // The final page's summary at its longest: every camera open, more of them than fit.
    show_camera_summary();
    const std::vector<Gtk::Widget*> pages = stack_main->get_children();
    for (std::size_t index = 0; index < pages.size(); ++index) {
        Gtk::Widget* page = pages[index];
        stack_main->set_visible_child(*page);
        expectFits(window_main, "page " + stack_main->child_property_name(*page).get_value());
        pump_events();
        expectNothingCut(*window_main, "page " + stack_main->child_property_name(*page).get_value());
        if (page == stack_main->get_children()[kWelcomePage]) {
            // The welcome text is laid out in the main loop's idle time, after the page.
            Gtk::TextView* welcome = nullptr;
            builder->get_widget("textview_welcome", welcome);
            EXPECT_TRUE(run_until([welcome] { return welcome->get_allocated_height() > 100; }));
            drawWindow(window_main, std::string(VELNOR_SCREENSHOT_FOLDER "/welcome-page-") + GetParam() + ".png");
        }
        drawWindow(window_main, picture(index < std::size(kPageNames) ? kPageNames[index]
                                                                      : "page-" + std::to_string(index)));
    }
}

// The window itself, not only what it asks for: arriving from the camera page, a text that
// had been laid out taller once must not grow the window past the screen for good.
TEST_P(WindowSizeTest, FinalPageWithTheLongestSummaryKeepsTheWindowOnTheScreen)
{
    stack_main->set_visible_child(*stack_main->get_children()[kCameraPage]);
    pump_events();
    stack_main->set_visible_child(*stack_main->get_children()[kFinalPage]);
    show_camera_summary();
    const std::string open = label_summary_open_final->get_text();
    EXPECT_EQ(static_cast<std::size_t>(std::count(open.begin(), open.end(), '\n')) + 1, kSummaryLines) << open;
    if (GetParam() == "en") {
        EXPECT_NE(open.find("and " + std::to_string(kManyCameras - kSummaryLines + 1) + " more"), std::string::npos)
            << open;
    }
    // Laid out and drawn at its place: the window has taken the size it is going to keep.
    run_until([] {
        return label_summary_open_final->get_mapped() && label_summary_open_final->get_allocated_height() > 1;
    });
    pump_events();
    int width = 0, height = 0;
    window_main->get_size(width, height);
    EXPECT_LE(width, kScreenWidth);
    EXPECT_LE(height, kScreenHeight);
}

TEST_P(WindowSizeTest, EveryDialogFitsTheScreen)
{
    for (Gtk::Dialog* dialog : {dialog_ipassign, dialog_apply, dialog_quit, dialog_progress, dialog_asking,
                                dialog_find_ports, dialog_find_ports_progress, dialog_dhcp_service}) {
        dialog->show();
        expectFits(dialog, gtk_buildable_get_name(GTK_BUILDABLE(dialog->gobj())));
        run_until([dialog] { return dialog->get_mapped(); });
        pump_events();
        expectNothingCut(*dialog, gtk_buildable_get_name(GTK_BUILDABLE(dialog->gobj())));
        drawWindow(dialog, picture(gtk_buildable_get_name(GTK_BUILDABLE(dialog->gobj()))));
        dialog->hide();
    }
    std::unique_ptr<Gtk::FileChooserDialog> chooser = make_record_folder_chooser();
    chooser->show();
    run_until([&chooser] { return chooser->get_mapped(); });
    expectFits(chooser.get(), "the record's folder chooser");
    drawWindow(chooser.get(), picture("record-folder-chooser"));
    chooser->hide();
    std::unique_ptr<Gtk::MessageDialog> stampFailure = make_stamp_failure_dialog(
        "cannot rename: No space left on device (/var/lib/velnor-config-tool/completed.Ab12Cd)");
    stampFailure->show();
    run_until([&stampFailure] { return stampFailure->get_mapped(); });
    expectFits(stampFailure.get(), "the stamp's failure");
    drawWindow(stampFailure.get(), picture("stamp-failure"));
    stampFailure->hide();
}

// Sixteen cameras, every line refused with a reason, and cameras left out: the preview scrolls,
// the dialog stays on the screen. Its picture, in each language, is the README's.
TEST_P(WindowSizeTest, FixedAddressesWithSixteenRefusedLinesFitTheScreen)
{
    std::string preview;
    for (int port = 1; port <= 16; ++port) {
        PlanLine line{0, port, "192.168.100." + std::to_string(90 + port), LineProblem::HeldByCamera,
                      "192.168.100.199 (AA:BB:CC:DD:EE:99)"};
        if (port % 2 == 0)
            line = {0, port, "192.168.100.1" + std::to_string(port), LineProblem::SwapCycle,
                    "192.168.100.111 \u2192 192.168.100.112 \u2192 192.168.100.111"};
        preview += (preview.empty() ? "" : "\n") +
                   fill(_("{1}: {2}"),
                        fill(_("Port {1}: {2}  {3} \u2192 {4}"), std::to_string(port),
                             "LAB-DOME-5100 Outdoor Vandal-Proof (AA:BB:CC:DD:EE:" + std::to_string(10 + port) + ")",
                             "192.168.100." + std::to_string(150 + port), line.target),
                        problemReason(line));
    }
    label_fixed_preview->set_text(preview);
    std::string leftOut;
    for (int i = 0; i < 8; ++i)
        leftOut += (leftOut.empty() ? "" : ", ") + std::string("192.168.100.2") + std::to_string(10 + i) +
                   " (AA:BB:CC:DD:EE:" + std::to_string(40 + i) + ") (" + leftOutReason(LeftOut::NotConnected) + ")";
    label_fixed_left_out->set_text(fill(_("Left out: {1}"), leftOut));
    label_fixed_message->set_text(
        fill(_("The addresses could not be checked on the camera network: {1}"), "packet socket: Operation not permitted"));
    dialog_fixed_addresses->show();
    expectFits(dialog_fixed_addresses, "dialog_fixed_addresses");
    run_until([] { return dialog_fixed_addresses->get_mapped(); });
    pump_events();
    expectNothingCut(*dialog_fixed_addresses, "dialog_fixed_addresses");
    dialog_fixed_addresses->hide();

    // As an installer sees it after Find Ports: a first address whose last ports reach into the pool.
    std::vector<PlanCamera> cameras;
    for (int port : {1, 2, 3, 5, 6, 8, 9, 10, 12, 13, 14, 16})
        cameras.push_back({"LAB-IPC-3200", "02:56:4C:00:00:" + std::to_string(10 + port),
                           "192.168.1." + std::to_string(120 + port), "Connected", std::to_string(port)});
    cameras.push_back({"LAB-PTZ-8000", "02:56:4C:00:00:40", "192.168.1.64", "Connected", ""});
    cameras.push_back({"LAB-IPC-2100", "02:56:4C:00:00:41", "192.168.1.150", "Need Password", "4"});
    const CameraNetwork network{"eth1", "192.168.1.1", "255.255.255.0"};
    const DhcpPool pool{true, "192.168.1.1", "192.168.1.100", "192.168.1.200"};
    const AddressPlan plan =
        planAddresses(cameras, {"192.168.1.86", "255.255.255.0", "192.168.1.1", ""}, network, pool);
    entry_fixed_first->set_text("192.168.1.86");
    entry_fixed_mask->set_text("255.255.255.0");
    entry_fixed_gateway->set_text("192.168.1.1");
    entry_fixed_dns->set_text("");
    label_fixed_preview->set_markup(previewMarkup(plan, cameras));
    label_fixed_left_out->set_text(leftOutText(plan, cameras));
    label_fixed_message->set_text("");
    dialog_fixed_addresses->show();
    run_until([] { return dialog_fixed_addresses->get_mapped(); });
    expectFits(dialog_fixed_addresses, "dialog_fixed_addresses as after Find Ports");
    // Drawn once the new texts are laid out at their place: drawing asks for no allocation then.
    run_until([] { return label_fixed_left_out->get_allocated_height() > 1; });
    dialog_fixed_addresses->check_resize();
    pump_events();
    drawWindow(dialog_fixed_addresses, std::string(VELNOR_SCREENSHOT_FOLDER "/fixed-addresses-") + GetParam() + ".png");
    dialog_fixed_addresses->hide();
}

namespace {

// Every language of the wizard, so that a language just added is measured and drawn too.
std::vector<std::string> wizardLanguages()
{
    std::vector<std::string> codes;
    for (const LanguageChoice& choice : languageChoices("en"))
        codes.push_back(choice.code);
    return codes;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Languages, WindowSizeTest, ::testing::ValuesIn(wizardLanguages()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
