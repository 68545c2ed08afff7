// The password report over sixteen cameras can be read in full on the 1024x600 screen.
// It is read over the accessibility bus: every camera it names can be scrolled into view, in
// every language.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/gui_fixture.h"
#include "app/navigation.h"
#include "app/process_objects.h"
#include "camera/connect_panel.h"
#include "camera/password_report.h"
#include "language/language_choice.h"
#include "utils/i18n.h"

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 600;
constexpr int kCameras = 16;
constexpr auto kReaderLimit = std::chrono::minutes(3);

// Sixteen cameras, none of which took the password, with the longer reasons.
std::vector<PasswordReport> sixteenFailed()
{
    std::vector<PasswordReport> reports;
    for (int i = 1; i <= kCameras; ++i)
        reports.push_back({"192.168.1." + std::to_string(100 + i),
                           i % 2 == 0 ? PasswordOutcome::StaleLogin : PasswordOutcome::NotOnCameraNetwork});
    return reports;
}

// Runs the reader beside the main loop, which must answer its questions, and returns what it
// printed.
std::string readOverTheBus(const std::vector<std::string>& addresses)
{
    char output[] = "/tmp/velnor-report-XXXXXX";
    close(mkstemp(output));
    std::vector<std::string> command{"/bin/sh", "-c", "exec \"$0\" \"$@\" >" + std::string(output),
                                     VELNOR_PYTHON, VELNOR_REPORT_READER, std::to_string(getpid()),
                                     std::to_string(kScreenWidth), std::to_string(kScreenHeight)};
    command.insert(command.end(), addresses.begin(), addresses.end());
    Glib::Pid reader = 0;
    Glib::spawn_async("", command, Glib::SPAWN_DO_NOT_REAP_CHILD, Glib::SlotSpawnChildSetup(), &reader);
    bool ended = false;
    Glib::signal_child_watch().connect([&ended](Glib::Pid, int) { ended = true; }, reader);
    EXPECT_TRUE(run_until([&ended] { return ended; }, kReaderLimit)) << "the reader did not end";
    std::ifstream in(output);
    std::ostringstream text;
    text << in.rdbuf();
    unlink(output);
    return text.str();
}

class PasswordReportView : public GuiTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        // A test may name the build's catalogues; the program knows only the installed ones.
        bindtextdomain(kTextDomain, VELNOR_BUILD_LOCALE_FOLDER);
        bind_textdomain_codeset(kTextDomain, "UTF-8");
        textdomain(kTextDomain);
        GuiTest::SetUp();
        show_language(GetParam());
        for (int i = 1; i <= kCameras; ++i) {
            Gtk::TreeModel::Row row = *m_camRefTreeModel->append();
            row[m_CameraColumns.c1] = i;
            row[m_CameraColumns.model] = "LAB-DOME-5100";
            row[m_CameraColumns.status] = "Connected";
            row[m_CameraColumns.IP] = "192.168.1." + std::to_string(100 + i);
        }
    }

    void TearDown() override
    {
        window_main->hide();
        show_language("en");
    }
};

}  // namespace

TEST_P(PasswordReportView, EveryCameraTheReportNamesCanBeBroughtIntoView)
{
    stack_main->set_visible_child(*stack_main->get_children()[kCameraPage]);
    switch_grid(kChangePasswordMode);
    const std::vector<PasswordReport> reports = sixteenFailed();
    const std::string report = passwordSummary(reports, Language::Installer).text;
    label_change_pw_error->set_text(report);
    window_main->move(0, 0);
    window_main->show();
    ASSERT_TRUE(run_until([] { return window_main->get_mapped() && label_change_pw_error->get_mapped(); }));
    pump_events();

    int width = 0, height = 0;
    window_main->get_size(width, height);
    EXPECT_LE(width, kScreenWidth);
    EXPECT_LE(height, kScreenHeight);
    EXPECT_FALSE(pango_layout_is_ellipsized(label_change_pw_error->get_layout()->gobj()));

    std::vector<std::string> addresses;
    for (const PasswordReport& camera : reports)
        addresses.push_back(camera.address);
    const std::string read = readOverTheBus(addresses);
    // The reader prints JSON; each address it saw stands quoted in its "seen" list.
    const std::size_t seen = read.find("\"seen\": [");
    ASSERT_NE(seen, std::string::npos) << read;
    const std::string seenList = read.substr(seen, read.find(']', seen) - seen);
    for (const std::string& address : addresses)
        EXPECT_NE(seenList.find("\"" + address + "\""), std::string::npos)
            << address << " never came into view: " << read;
}

INSTANTIATE_TEST_SUITE_P(Languages, PasswordReportView, ::testing::Values("en", "de", "fr", "es"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
