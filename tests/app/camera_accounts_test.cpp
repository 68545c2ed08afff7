// Connecting, first passwords and password changes, proven by the cameras' own accounts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../camera/lab_support.h"
#include "app/camera_page_fixture.h"
#include "app/navigation.h"
#include "app/process_objects.h"
#include "camera/password_panel.h"
#include "camera/password_rules.h"
#include "record/installation_record.h"
#include "record/save_record.h"
#include "support/folder_entries.h"
#include "support/stdout_capture.h"
#include "utils/command.h"

namespace {

// The camera accepts this password for the account; the password goes through stdin only.
bool cameraAccepts(const std::string& camera, const std::string& user, const std::string& password)
{
    // Without the lab variable no command runs and the check reports a refusal, whatever the
    // camera holds.
    const char* labCommand = std::getenv("VELNOR_LAB");
    if (labCommand == nullptr)
        return false;
    // The status starts non-zero, so only a status of 0 from the command counts as the camera
    // taking the password.
    int status = -1;
    // The lab tool's output is thrown away: only its exit status decides, 0 meaning the camera
    // accepted the account and password.
    Utils::execCommand("printf '%s' '" + password + "' | " + labCommand + " camera " + camera +
                           " check-password " + user + " >/dev/null 2>&1",
                       status);
    return status == 0;
}

// The colour the label's style context resolves in the normal state, so tests compare the colour
// as drawn against kFailureColour or kSuccessColour rather than the text alone.
Gdk::RGBA messageColour()
{
    return label_change_pw_error->get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
}

// Shares the camera page fixture; typeNewPassword fills both entries and clicks the button, the
// same path an installer's click takes.
class CameraAccounts : public CameraPageTest {
protected:
    void typeNewPassword(const std::string& password, const std::string& confirmation)
    {
        entry_camPW1->set_text(password);
        entry_camPW2->set_text(confirmation);
        button_change_password->clicked();
    }
};

TEST_F(CameraAccounts, ConnectTakesTheCredentialsOnlyWhereTheCameraAcceptsThem)
{
    resetCamera(cams::kOwn);
    resetCamera(cams::kOkLine);
    // Both cameras get the same login, but only kOwn holds it: the refused row keeps no password,
    // its firmware stays Unknown, and the password entry is emptied.
    arriveAtCameraPage(true);
    const std::string own = lab::secret("Own-Pass-4711");

    connect({cams::kOwn, cams::kOkLine}, "admin", own);
    const ListRow accepted = rowOf(cams::kOwn);
    EXPECT_EQ(accepted.status, "Connected");
    EXPECT_EQ(accepted.user, "admin");
    EXPECT_EQ(accepted.password, own);
    EXPECT_EQ(accepted.firmware, "3.0.1");
    const ListRow refused = rowOf(cams::kOkLine);
    EXPECT_EQ(refused.status, "Not Connected");
    EXPECT_EQ(refused.password, "");
    EXPECT_EQ(refused.firmware, "Unknown");
    EXPECT_EQ(entry_camPW->get_text(), "");

    // A wrong password later leaves what the camera accepted before.
    connect({cams::kOwn}, "admin", lab::secret("Not-Own-Pass"));
    // The refused second attempt leaves the row, the user entry and the register button as the
    // first success set them.
    EXPECT_EQ(rowOf(cams::kOwn).password, own);
    EXPECT_EQ(rowOf(cams::kOwn).status, "Connected");
    EXPECT_EQ(entry_camID->get_text(), "admin");
    EXPECT_TRUE(button_open_register->get_sensitive());
}

TEST_F(CameraAccounts, EmptyOrDifferingEntriesAreRefusedInRedAndNothingIsSent)
{
    arriveAtCameraPage(true);
    select({cams::kDefault});
    button_open_register->clicked();
    ASSERT_TRUE(button_cancel_register->get_visible());

    // Each case names its entries and the message expected: an empty confirmation is refused as
    // not accepted, not as a mismatch; a one-character difference is a mismatch.
    struct Case {
        const char* name;
        std::string password, confirmation;
        const char* message;
    };
    const Case cases[] = {
        {"both empty", "", "", kPasswordNotAccepted},
        {"confirmation empty", lab::secret("Dflt-New-1357"), "", kPasswordNotAccepted},
        {"one character apart", lab::secret("Dflt-New-1357"), lab::secret("Dflt-New-1358"), kPasswordsDoNotMatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log's size before the case, so requestsSince returns only the lines this case added;
        // none of them may reach security.cgi.
        const std::size_t requests = lab::fileText(lab::cameraFile(cams::kDefault, "requests.log")).size();
        typeNewPassword(c.password, c.confirmation);
        EXPECT_EQ(label_change_pw_error->get_text(), c.message);
        EXPECT_EQ(messageColour(), Gdk::RGBA(kFailureColour));
        // Both entries are emptied on a refusal too.
        EXPECT_EQ(entry_camPW1->get_text(), "");
        EXPECT_EQ(entry_camPW2->get_text(), "");
        for (const std::string& line : lab::requestsSince(cams::kDefault, requests))
            EXPECT_EQ(line.find("security.cgi"), std::string::npos) << line;
    }
    // The camera still takes its factory login, so no case changed anything on it.
    EXPECT_TRUE(cameraAccepts(cams::kDefault, "admin", "7395"));
}

TEST_F(CameraAccounts, FirstPasswordForTwoFactoryCamerasAtOnceThenConnect)
{
    resetCamera(cams::kFresh);
    resetCamera(cams::kFresh2);
    arriveAtCameraPage(true);
    select({cams::kFresh, cams::kFresh2});
    // A selection of factory-new cameras labels the button Set Password; both cameras get the
    // first password in one click.
    ASSERT_EQ(button_change_password->get_label(), "Set Password");

    const std::string first = lab::secret("Init-Pass-2468");
    typeNewPassword(first, first);
    for (const char* camera : {cams::kFresh, cams::kFresh2}) {
        SCOPED_TRACE(camera);
        EXPECT_EQ(lab::state(camera, "s[\"initialized\"]"), "True");
        EXPECT_TRUE(cameraAccepts(camera, "admin", first));
        // Setting a password does not connect: the rows stay Not Connected without a password and
        // the Connect panel shows, so the connect below is needed.
        EXPECT_EQ(rowOf(camera).status, "Not Connected");
        EXPECT_EQ(rowOf(camera).password, "");
    }
    EXPECT_TRUE(grid_authenticate->get_visible());
    EXPECT_EQ(entry_camPW->get_text(), "");

    connect({cams::kFresh, cams::kFresh2}, "admin", first);
    for (const char* camera : {cams::kFresh, cams::kFresh2}) {
        EXPECT_EQ(rowOf(camera).status, "Connected") << camera;
        EXPECT_EQ(rowOf(camera).password, first) << camera;
    }
}

TEST_F(CameraAccounts, ChangeTakesOnTheCameraAndTheRowKeepsTheNewPassword)
{
    resetCamera(cams::kOwn);
    arriveAtCameraPage(true);
    connect({cams::kOwn}, "operator", lab::secret("Op-Pass-0815"));
    ASSERT_EQ(rowOf(cams::kOwn).status, "Connected");
    button_open_register->clicked();
    ASSERT_EQ(button_change_password->get_label(), "Change Password");

    // Log size taken before the change, so the search below sees only requests the change sent.
    const std::size_t requests = lab::fileText(lab::cameraFile(cams::kOwn, "requests.log")).size();
    const std::string changed = lab::secret("Op-New-Pass-97");
    typeNewPassword(changed, changed);
    EXPECT_EQ(label_change_pw_error->get_text(), kPasswordChanged);
    EXPECT_EQ(messageColour(), Gdk::RGBA(kSuccessColour));
    EXPECT_EQ(rowOf(cams::kOwn).password, changed);
    EXPECT_EQ(rowOf(cams::kOwn).user, "operator");
    EXPECT_TRUE(cameraAccepts(cams::kOwn, "operator", changed));
    // Only the operator's account changed: its old password is refused, while the admin account
    // still opens with its own.
    EXPECT_FALSE(cameraAccepts(cams::kOwn, "operator", "Op-Pass-0815"));
    EXPECT_TRUE(cameraAccepts(cams::kOwn, "admin", "Own-Pass-4711"));
    // Set once any request since carries the update of slot 1 for the operator account.
    bool updateSeen = false;
    for (const std::string& line : lab::requestsSince(cams::kOwn, requests))
        updateSeen = updateSeen || line.find("action=update&Index=1&UserID=operator") != std::string::npos;
    EXPECT_TRUE(updateSeen);
    EXPECT_TRUE(grid_register->get_visible()) << "the panel stays in change-password mode";

    // The message stays until the button loses the focus.
    on_button_change_password_focus_out_event(nullptr);
    // The focus-out handler takes the success message away; it ignores its event, so null is
    // passed.
    EXPECT_EQ(label_change_pw_error->get_text(), "");
}

TEST_F(CameraAccounts, OkWithALineEndIsARefusalInRed)
{
    resetCamera(cams::kOkLine);
    arriveAtCameraPage(true);
    const std::string old = lab::secret("Okl-Pass-2222");
    connect({cams::kOkLine}, "admin", old);
    ASSERT_EQ(rowOf(cams::kOkLine).status, "Connected");
    button_open_register->clicked();

    const std::string changed = lab::secret("Okl-New-Pass-3");
    // This camera's answer to the change is reported as not accepted, in red, and the row keeps
    // the password it had.
    typeNewPassword(changed, changed);
    EXPECT_EQ(label_change_pw_error->get_text(), kPasswordNotAccepted);
    EXPECT_EQ(messageColour(), Gdk::RGBA(kFailureColour));
    EXPECT_EQ(rowOf(cams::kOkLine).password, old);
}

// The CSV file the record left in the folder, each camera's cells by its MAC.
std::map<std::string, std::map<std::string, std::string>> recordRowsByMac(const std::string& folder)
{
    // Reads every .csv file in the folder, skips its first line as the header, and maps each later
    // line's cells to kRecordColumns in order; a line with fewer cells leaves the remaining
    // columns empty.
    std::map<std::string, std::map<std::string, std::string>> rows;
    for (const std::string& name : namesIn(folder)) {
        // The length test comes first: for a name like "a.c", size() - 4 would wrap and compare
        // would throw.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".csv") != 0)
            continue;
        std::ifstream file(folder + "/" + name, std::ios::binary);
        std::string line;
        std::getline(file, line);  // the header row
        while (std::getline(file, line)) {
            // A CRLF line end leaves a carriage return that would otherwise stay in the last cell.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::istringstream cells(line);
            std::map<std::string, std::string> row;
            for (std::size_t i = 0; i < kRecordColumns.size(); ++i)
                std::getline(cells, row[kRecordColumns[i]], ',');
            // Rows are keyed by the MAC cell; a later row with the same MAC replaces an earlier
            // one.
            rows[row["MAC"]] = row;
        }
    }
    return rows;
}

// What the final page and the record say of each camera's password is what the cameras show:
// one given a password of its own, the ones left factory-new, on the factory login, or never
// answering. Neither says a password.
TEST_F(CameraAccounts, FinalPageAndRecordNameTheOpenCamerasAsTheCamerasAre)
{
    resetCamera(cams::kDefault);
    resetCamera(cams::kFresh);
    arriveAtCameraPage(true);
    select({cams::kDefault});
    button_open_register->clicked();
    const std::string changed = lab::secret("Dflt-Own-Pass-86");
    typeNewPassword(changed, changed);
    ASSERT_EQ(rowOf(cams::kDefault).password, changed);
    ASSERT_TRUE(cameraAccepts(cams::kDefault, "admin", changed));

    // Taking the apply button's yes path leads to the final page, whose position in the stack must
    // be kFinalPage.
    on_button_apply_yes_clicked(nc);  // on to the final page
    ASSERT_EQ(stack_main->child_property_position(*stack_main->get_visible_child()), kFinalPage);
    EXPECT_EQ(label_summary_final->get_text(), "7 cameras, 1 with a password of its own.");
    const std::string open = label_summary_open_final->get_text();
    std::vector<std::string> lines;
    // The open cameras' text is split on newlines, one camera per line.
    std::istringstream shownLines(open);
    for (std::string line; std::getline(shownLines, line);)
        lines.push_back(line);
    EXPECT_EQ(label_summary_open_final->get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL),
              Gdk::RGBA(kFailureColour));

    // mkdtemp fills in the XXXXXX in place; the folder is removed right after reading, before any
    // assertion can end the test and leave it behind.
    char pattern[] = "/tmp/final-record-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    save_record_to(folder, nc, label_record_final);
    const auto record = recordRowsByMac(folder);
    std::system(("rm -rf " + folder).c_str());

    // cameraAgrees is evaluated when the table is built, asking the camera itself whether the
    // record's word is true of it.
    struct Case {
        const char* camera;
        const char* reason;  // in its line on the final page; empty: no line
        const char* password;  // the record's word
        bool cameraAgrees;
    };
    // kDefault got its own password, so it has no line; each other case gives its line's reason
    // and the record's word.
    const Case cases[] = {
        {cams::kDefault, "", "own", cameraAccepts(cams::kDefault, "admin", changed) &&
                                        !cameraAccepts(cams::kDefault, "admin", "7395")},
        {cams::kMojibake, "still on the factory login", "factory",
         cameraAccepts(cams::kMojibake, "admin", "7395")},
        {cams::kFresh, "Need Password, factory-new without a password", "not set",
         lab::state(cams::kFresh, "s[\"initialized\"]") == "False"},
        {cams::kNoHttp, "Not Connected, login not confirmed", "unknown",
         lab::state(cams::kNoHttp, "s[\"http_listening\"]") == "False"},
        // Its login was never typed: the wizard cannot tell whether it is the installer's own.
        {cams::kOwn, "Not Connected, login not confirmed", "unknown", !cameraAccepts(cams::kOwn, "admin", "7395")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        const ListRow row = rowOf(c.camera);
        // Its line: number and address, the port when Find Ports found one, then the reason.
        const std::string start = "Camera " + std::to_string(row.number) + ", ";
        std::string line;
        for (const std::string& shown : lines)
            if (shown.rfind(start, 0) == 0)
                line = shown;
        if (*c.reason) {
            EXPECT_EQ(line.rfind(start + row.ip, 0), 0u) << open;
            // The reason is everything after the first ": " in the line, so the address and any
            // port before it do not take part.
            EXPECT_EQ(line.substr(line.find(": ") + 2), c.reason) << open;
        } else {
            EXPECT_EQ(line, "") << open;
        }
        // Exactly one record row per camera's MAC.
        ASSERT_EQ(record.count(row.mac), 1u) << row.mac;
        EXPECT_EQ(record.at(row.mac).at("Password"), c.password);
        EXPECT_TRUE(c.cameraAgrees);
    }
    // No cell of any record row, and nothing on the final page, holds the new password.
    for (const auto& [mac, cells] : record)
        for (const auto& [column, cell] : cells)
            EXPECT_EQ(cell.find(changed), std::string::npos) << column;
    EXPECT_EQ(open.find(changed), std::string::npos);
    // The others open too: the second factory-new camera, and two whose login was never typed.
    EXPECT_EQ(lines.size(), 6u) << open;

    // Put back to the factory login after the test.
    resetCamera(cams::kDefault);  // the other tests find it on the factory login
}

TEST_F(CameraAccounts, CancelInChangeModeEmptiesTheEntriesAndBringsBackConnect)
{
    arriveAtCameraPage(true);
    select({cams::kDefault});
    button_open_register->clicked();
    entry_camPW1->set_text(lab::secret("Half-Typed-1"));
    entry_camPW2->set_text(lab::secret("Half-Typed-2"));
    // Cancel empties the half-typed entries and swaps the change panel back for the Connect panel.
    button_cancel_register->clicked();
    EXPECT_EQ(entry_camPW1->get_text(), "");
    EXPECT_EQ(entry_camPW2->get_text(), "");
    EXPECT_TRUE(grid_authenticate->get_visible());
    EXPECT_FALSE(grid_register->get_visible());
}

// Three cameras at once: one never answers, one refuses, one takes the password. The message
// names both that did not, each row and each camera says what became of it.
TEST_F(CameraAccounts, ChangeOverSeveralCamerasReportsEveryCamera)
{
    resetCamera(cams::kOwn);
    resetCamera(cams::kDefault);
    arriveAtCameraPage(true);
    const std::string own = lab::secret("Own-Pass-4711");
    const std::string guest = lab::secret("Dflt-Guest-31");
    connect({cams::kOwn}, "admin", own);
    // The camera changes only the account in the slot the request names; the guest's is not that.
    connect({cams::kDefault}, "guest", guest);
    ASSERT_EQ(rowOf(cams::kOwn).status, "Connected");
    ASSERT_EQ(rowOf(cams::kDefault).status, "Connected");
    // kNoHttp is selected although not connected, so one camera cannot answer at all.
    select({cams::kOwn, cams::kDefault, cams::kNoHttp});
    button_open_register->clicked();

    // Captures the trace written while the change runs; finish returns it.
    StdoutCapture out;
    const std::string changed = lab::secret("Own-New-Pass-64");
    typeNewPassword(changed, changed);
    const std::string trace = out.finish();

    const std::string message = label_change_pw_error->get_text();
    // The message opens with the count taken of the count tried, then lists each failed camera's
    // address with its reason in brackets.
    EXPECT_EQ(message.rfind("1 of 3 cameras took the password. Not taken: ", 0), 0u) << message;
    EXPECT_NE(message.find(rowOf(cams::kNoHttp).ip + " (no answer)"), std::string::npos) << message;
    EXPECT_NE(message.find(rowOf(cams::kDefault).ip + " (refused)"), std::string::npos) << message;
    // kOwn's address followed by the space that precedes a reason is absent, so it is not among
    // those not taken.
    EXPECT_EQ(message.find(rowOf(cams::kOwn).ip + " "), std::string::npos) << message;
    EXPECT_EQ(messageColour(), Gdk::RGBA(kFailureColour));
    // The trace carries the same text as the label after "password summary: ".
    EXPECT_NE(trace.find("password summary: " + message), std::string::npos) << trace;

    EXPECT_EQ(rowOf(cams::kOwn).status, "Connected");
    EXPECT_EQ(rowOf(cams::kOwn).password, changed);
    EXPECT_EQ(rowOf(cams::kDefault).status, "Connected");
    // The guest row keeps its password: the change went to the admin slot, not to the guest
    // account.
    EXPECT_EQ(rowOf(cams::kDefault).password, guest);
    EXPECT_EQ(rowOf(cams::kNoHttp).status, "Not Connected");

    EXPECT_TRUE(cameraAccepts(cams::kOwn, "admin", changed));
    EXPECT_TRUE(cameraAccepts(cams::kDefault, "guest", guest));
    EXPECT_FALSE(cameraAccepts(cams::kDefault, "guest", changed));
    // kNoHttp never heard the change and still opens with the factory login.
    EXPECT_TRUE(cameraAccepts(cams::kNoHttp, "admin", "7395"));
}

// Empty entries over cameras that never answer: no camera gets as far as the entries' check, so
// nothing checks them; the report names each camera with what became of it.
TEST_F(CameraAccounts, EmptyEntriesOverCamerasThatNeverAnswerAreReportedPerCamera)
{
    const std::vector<std::string> silent = {cams::kDefault, cams::kMojibake};
    for (const std::string& camera : silent)
        resetCamera(camera);
    arriveAtCameraPage(true);
    // Their factory login opens the panel; then the cameras go silent, their ports switched off.
    select(silent);
    // Waits until the selection's factory login has opened the register button, then clicks
    // through the display, before any port goes off.
    ASSERT_TRUE(run_until([] { return button_open_register->get_sensitive(); }, std::chrono::seconds(30)));
    clickOnScreen(*button_open_register);
    ASSERT_TRUE(run_until([] { return button_cancel_register->get_visible(); }));
    // Switched on again however the test ends: the suite's other tests need the cameras.
    struct PortsOff {
        std::vector<std::string> ports;
        std::vector<std::string> cameras;
        bool backOn()
        {
            bool all = true;
            for (const std::string& port : ports)
                all = lab::command("poe " + port + " on") && all;
            for (const std::string& camera : cameras)
                all = lab::waitUntil([&camera] {
                    return lab::state(camera, "s[\"power\"]") == "on" && !lab::address(camera).empty();
                }) && all;
            // The ports are cleared, so a destructor after an explicit backOn sends no port
            // commands again.
            ports.clear();
            return all;
        }
        ~PortsOff() { backOn(); }
    } off;
    std::vector<std::size_t> requests;
    for (const std::string& camera : silent) {
        // The port is recorded before it is switched off, so the guard restores it even if the off
        // command or the wait fails.
        off.ports.push_back(lab::state(camera, "s[\"port\"]"));
        off.cameras.push_back(camera);
        ASSERT_TRUE(lab::command("poe " + off.ports.back() + " off"));
        ASSERT_TRUE(lab::waitUntil([&camera] { return lab::state(camera, "s[\"power\"]") == "off"; }));
        // Log sizes once each camera is off, to prove later that nothing arrived.
        requests.push_back(lab::fileText(lab::cameraFile(camera, "requests.log")).size());
    }

    StdoutCapture out;
    entry_camPW1->set_text("");
    entry_camPW2->set_text("");
    clickOnScreen(*button_change_password);
    // Waits up to 60 seconds for the message, long enough for each silent camera to go unanswered.
    ASSERT_TRUE(run_until([] { return !label_change_pw_error->get_text().empty(); }, std::chrono::seconds(60)));
    const std::string trace = out.finish();
    const std::string message = label_change_pw_error->get_text();

    // The entries' own check never ran: no PASSWORD NOT in the trace and no not-accepted message,
    // only the per-camera report.
    EXPECT_EQ(trace.find("PASSWORD NOT"), std::string::npos) << trace;
    EXPECT_NE(message, kPasswordNotAccepted);
    EXPECT_EQ(message.rfind("0 of 2 cameras took the password. Not taken: ", 0), 0u) << message;
    for (const std::string& camera : silent) {
        EXPECT_NE(message.find(rowOf(camera).ip + " (no answer)"), std::string::npos) << camera << ": " << message;
        EXPECT_EQ(rowOf(camera).status, "Not Connected") << camera;
    }
    EXPECT_EQ(messageColour(), Gdk::RGBA(kFailureColour));
    EXPECT_NE(trace.find("password summary: " + message), std::string::npos) << trace;

    // Back on, the cameras still have their factory login: nothing reached them while they were off.
    ASSERT_TRUE(off.backOn());
    for (std::size_t i = 0; i < silent.size(); ++i) {
        // No request reached either camera while it was off, and each still opens with the factory
        // login.
        EXPECT_EQ(lab::requestsSince(silent[i], requests[i]), std::vector<std::string>{}) << silent[i];
        EXPECT_TRUE(cameraAccepts(silent[i], "admin", "7395")) << silent[i];
    }
}

}  // namespace
