// Selecting cameras: the fields and buttons below the list follow what the camera itself says.
#include <gtest/gtest.h>

#include "../camera/lab_support.h"
#include "app/camera_page_fixture.h"
#include "app/process_objects.h"
#include "support/stdout_capture.h"

namespace {

// Adds one check of the four address fields to the fixture.
class CameraSelection : public CameraPageTest {
protected:
    // The address, netmask and gateway fields share one expected sensitivity, and DNS has its own.
    void expectFieldsSensitive(bool address, bool dns)
    {
        EXPECT_EQ(entry_camaddr->get_sensitive(), address);
        EXPECT_EQ(entry_camnetmask->get_sensitive(), address);
        EXPECT_EQ(entry_camgateway->get_sensitive(), address);
        EXPECT_EQ(entry_camdns->get_sensitive(), dns);
    }
};

TEST_F(CameraSelection, ConnectedDhcpCameraFillsItsOwnSettingsReadOnly)
{
    arriveAtCameraPage(true);
    select({cams::kDefault});

    EXPECT_EQ(entry_camaddr->get_text(), lab::address(cams::kDefault));
    EXPECT_EQ(entry_camnetmask->get_text(), lab::state(cams::kDefault, "s[\"live\"][\"netmask\"]"));
    EXPECT_EQ(entry_camgateway->get_text(), lab::state(cams::kDefault, "s[\"live\"][\"gateway\"]"));
    EXPECT_EQ(entry_camdns->get_text(), lab::state(cams::kDefault, "s[\"dns\"][\"primary\"]"));
    // Also compared with a literal, so the check cannot pass when both the field and the lab value
    // are empty.
    EXPECT_EQ(entry_camnetmask->get_text(), "255.255.255.0");
    EXPECT_TRUE(button_rb1_ipassign->get_active());
    expectFieldsSensitive(false, true);
    EXPECT_EQ(entry_camID->get_text(), "admin");
    EXPECT_TRUE(button_ipassign->get_sensitive());
    EXPECT_TRUE(button_open_register->get_sensitive());
    EXPECT_TRUE(grid_authenticate->get_visible());
    EXPECT_FALSE(grid_register->get_visible());
}

TEST_F(CameraSelection, StaticCameraGivesManualWithEveryFieldEditable)
{
    // Resets the camera first, so it has its configured passwords and static address whatever an
    // earlier test changed.
    resetCamera(cams::kOwn);
    arriveAtCameraPage(true);
    connect({cams::kOwn}, "admin", lab::secret("Own-Pass-4711"));

    EXPECT_EQ(rowOf(cams::kOwn).status, "Connected");
    EXPECT_TRUE(button_rb2_ipassign->get_active());
    expectFieldsSensitive(true, true);
    EXPECT_EQ(entry_camaddr->get_text(), "192.168.1.64");
    EXPECT_EQ(entry_camgateway->get_text(), "192.168.1.1");
    EXPECT_EQ(entry_camdns->get_text(), "192.168.1.53");
    EXPECT_TRUE(button_ipassign->get_sensitive());
}

TEST_F(CameraSelection, TwoCamerasShowTheLastAndNoAddressAssignment)
{
    arriveAtCameraPage(true);
    select({cams::kDefault, cams::kMojibake});

    // get_selected_rows lists the rows in list order, so the fields are expected to show the last
    // of them.
    ASSERT_EQ(refTreeSelection->count_selected_rows(), 2);
    const std::vector<Gtk::TreeModel::Path> selected = refTreeSelection->get_selected_rows();
    const Gtk::TreeModel::Row last = *m_camRefTreeModel->get_iter(selected.back());
    EXPECT_EQ(entry_camaddr->get_text(), Glib::ustring(last[m_CameraColumns.IP]));
    EXPECT_FALSE(button_ipassign->get_sensitive());
    EXPECT_TRUE(button_open_register->get_sensitive());
}

TEST_F(CameraSelection, FactoryNewCameraShowsTheSetPasswordPanelWithoutCancel)
{
    // Puts the camera back into its factory-new state so that it asks for a first password.
    resetCamera(cams::kFresh);
    arriveAtCameraPage(true);
    // The DHCP camera is selected first so its values fill the fields; the checks below show that
    // selecting the fresh camera empties them.
    select({cams::kDefault});
    select({cams::kFresh});

    EXPECT_TRUE(grid_register->get_visible());
    EXPECT_FALSE(grid_authenticate->get_visible());
    EXPECT_FALSE(button_cancel_register->get_visible());
    EXPECT_EQ(button_change_password->get_label(), "Set Password");
    // Its requests are refused, so what the previous camera showed is gone.
    EXPECT_EQ(entry_camaddr->get_text(), "");
    EXPECT_EQ(entry_camnetmask->get_text(), "");
    EXPECT_EQ(entry_camgateway->get_text(), "");
    EXPECT_EQ(entry_camdns->get_text(), "");
    EXPECT_FALSE(button_ipassign->get_sensitive());
    EXPECT_FALSE(button_open_register->get_sensitive());
}

// A camera cancelled before it answered is one that did not answer: nothing of the camera
// selected before stays live for it, so IP Assign cannot give it the other camera's address.
TEST_F(CameraSelection, CancelledCameraKeepsNothingOfThePreviousOne)
{
    arriveAtCameraPage(true);
    select({cams::kDefault});
    ASSERT_EQ(entry_camaddr->get_text(), lab::address(cams::kDefault));
    ASSERT_TRUE(button_ipassign->get_sensitive());
    ASSERT_TRUE(button_open_register->get_sensitive());

    // The second camera accepts connections and answers nothing in time.
    struct Silenced {
        // The constructor slows the camera's HTTP answers, and the destructor restores its usual
        // fault even when an assertion ends the test early.
        Silenced() { EXPECT_TRUE(lab::command(std::string("camera ") + cams::kMojibake + " set faults=slow-http slow_seconds=120")); }
        ~Silenced() { EXPECT_TRUE(lab::command(std::string("camera ") + cams::kMojibake + " set faults=model-not-utf8")); }
    } silenced;
    bool pressed = false;
    // Polls every 20 ms until the asking dialog shows, then presses Cancel through the display
    // server.
    sigc::connection cancelling = Glib::signal_timeout().connect(
        [&pressed] {
            if (!dialog_asking->get_visible())
                return true;
            pressed = true;
            clickOnScreen(*button_cancel_asking);
            return false;
        },
        20);
    // Standard output is captured so the cancellation trace can be checked.
    StdoutCapture capture;
    select({cams::kMojibake});
    const std::string trace = capture.finish();
    cancelling.disconnect();
    // pressed stays false when select returned before the dialog ever appeared.
    ASSERT_TRUE(pressed) << "the camera answered";
    EXPECT_NE(trace.find("cancelled, not answered: " + lab::address(cams::kMojibake) + "\n"), std::string::npos)
        << trace;

    EXPECT_EQ(entry_camaddr->get_text(), "");
    EXPECT_EQ(entry_camnetmask->get_text(), "");
    EXPECT_EQ(entry_camgateway->get_text(), "");
    EXPECT_EQ(entry_camdns->get_text(), "");
    EXPECT_FALSE(button_ipassign->get_sensitive());
    EXPECT_FALSE(button_open_register->get_sensitive());

    // IP Assign pressed through the display server opens nothing; were it to, with what.
    Glib::ustring shown;
    bool opened = false;
    // If IP Assign does open, this records the address it offered and cancels the dialog so the
    // test cannot hang.
    sigc::connection watch = Glib::signal_timeout().connect(
        [&] {
            if (!dialog_ipassign->get_visible())
                return true;
            opened = true;
            shown = entry_camaddr->get_text();
            button_cancel_ipassign->clicked();
            return false;
        },
        10);
    // The click goes through the display server, so it tests the button's insensitivity rather
    // than emitting the signal directly.
    clickOnScreen(*button_ipassign);
    watch.disconnect();
    EXPECT_FALSE(opened) << "IP Assign opened with " << shown;
    EXPECT_EQ(rowOf(cams::kMojibake).status, "Connected") << "the row is as it was";
}

TEST_F(CameraSelection, RescanWithRowsSelectedResetsThePanel)
{
    resetCamera(cams::kFresh);
    arriveAtCameraPage(true);
    select({cams::kFresh});
    ASSERT_TRUE(grid_register->get_visible());
    // The typed password and the changed Connect label stand for panel state that the rescan must
    // clear.
    entry_camPW->set_text(lab::secret("Typed-Not-Sent-1"));
    button_connect_cam->set_label("Connecting");

    rescan();
    EXPECT_TRUE(grid_authenticate->get_visible());
    EXPECT_FALSE(grid_register->get_visible());
    EXPECT_EQ(entry_camPW->get_text(), "");
    EXPECT_EQ(button_connect_cam->get_label(), "Connect");
    EXPECT_EQ(refTreeSelection->count_selected_rows(), 0);
}

}  // namespace
