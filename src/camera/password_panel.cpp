// The password panel's action over the selected cameras, and what each row shows after it.
#include "camera/password_panel.h"

#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "app/process_objects.h"
#include "app/widgets.h"
#include "camera/account_panels.h"
#include "camera/camera_answers.h"
#include "camera/camera_requests.h"
#include "camera/password_report.h"
#include "camera/password_rules.h"
#include "camera/request_batch.h"
#include "camera/trace_mask.h"
#include "utils/i18n.h"
#include "waits/camera_work.h"

namespace {

void showMessage(const char* text, const char* colour)
{
    // Wrapped whole; a report of many cameras scrolls inside the page.
    label_change_pw_error->set_text(text);
    label_change_pw_error->override_color(Gdk::RGBA(colour), Gtk::STATE_FLAG_NORMAL);
}

// What one camera is asked: its interface with the row's credentials, its status, then, for a
// factory-new camera, its first password without credentials, or else, when the credentials
// still work, the change of the row's account. A refused new password sends no third request.
// bufferTraced tells whether the interface view's answer was traced while the camera was asked;
// a camera asked nothing after it gave no answer, or cancelled before, is traced afterwards.
RequestSequence passwordSequence(const Glib::ustring& address, const Glib::ustring& user,
                                 const Glib::ustring& stored, const std::string& password,
                                 const std::string& confirmation, const std::shared_ptr<bool>& bufferTraced)
{
    return {
        [=](const std::vector<corvexPacket>&) -> std::optional<PreparedRequest> {
            return prepareCorvexData(kInterfaceView, address, user, stored);
        },
        [=](const std::vector<corvexPacket>& answers) -> std::optional<PreparedRequest> {
            std::cout << "BUFFER CHANGE PWD: " << maskPasswords(answers.at(0).body, {stored.raw()})
                      << std::endl;
            *bufferTraced = true;
            return prepareStatusCheck(address.raw());
        },
        [=](const std::vector<corvexPacket>& answers) -> std::optional<PreparedRequest> {
            if (statusOf(answers.at(1)) == "Need Password") {
                if (!validateNewPassword(password, confirmation))
                    return std::nullopt;
                return preparePostCorvexSetPassword(address, password);
            }
            // Credentials that no longer work cannot change anything; nothing to tell for this camera.
            if (!isAuthorized(answers.at(0).code) || !validateNewPassword(password, confirmation))
                return std::nullopt;
            std::cout << "password validated" << std::endl;
            return preparePostCorvexChangePassword(address, user, stored, password);
        },
    };
}

// The row says what the camera now is: a camera that took its first password waits for the
// connect as "Not Connected", a changed account is "Connected" with the new password, and
// credentials that no longer open the camera, or a camera that stopped answering, leave it "Not
// Connected". A refusal changes nothing on the camera, so nothing on the row.
void applyOutcome(Gtk::TreeModel::Row& row, PasswordOutcome outcome, const std::string& password)
{
    switch (outcome) {
    case PasswordOutcome::FirstPasswordSet:
        row[m_CameraColumns.status] = "Not Connected";
        switch_grid(kAuthenticateMode);
        break;
    case PasswordOutcome::Changed:
        row[m_CameraColumns.status] = "Connected";
        row[m_CameraColumns.pw] = password;
        break;
    case PasswordOutcome::NoAnswer:
    case PasswordOutcome::StaleLogin:
        row[m_CameraColumns.status] = "Not Connected";
        break;
    case PasswordOutcome::Refused:
    case PasswordOutcome::Cancelled:
    case PasswordOutcome::NotOnCameraNetwork:
        break;
    }
}

}  // namespace

bool validateNewPassword(const std::string& password, const std::string& confirmation)
{
    switch (checkNewPassword(password, confirmation)) {
    case NewPasswordCheck::Empty:
        std::cout << "PASSWORD NOT accepted" << std::endl;
        std::cout << "pw1==" << maskPasswords(password, {password}) << ", pw2=="
                  << maskPasswords(confirmation, {confirmation}) << std::endl;
        showMessage(_(kPasswordNotAccepted), kFailureColour);
        return false;
    case NewPasswordCheck::Mismatch:
        std::cout << "PASSWORD NOT match" << std::endl;
        showMessage(_(kPasswordsDoNotMatch), kFailureColour);
        return false;
    case NewPasswordCheck::Accepted:
        break;
    }
    return true;
}

void on_button_change_password_clicked()
{
    const std::string password = entry_camPW1->get_text();
    const std::string confirmation = entry_camPW2->get_text();
    label_change_pw_error->set_text("");
    // Emptied before any request, so a typed password never outlives the click.
    entry_camPW->set_text("");
    entry_camPW1->set_text("");
    entry_camPW2->set_text("");

    // Every selected camera is reported, in list order. The rows keep their iterators while they
    // are listed; a row removed meanwhile is never handed back.
    struct Asked {
        Gtk::TreeModel::iterator row;
        std::string address;
        std::shared_ptr<bool> bufferTraced;
        PasswordOutcome outcome = PasswordOutcome::Cancelled;
    };
    std::vector<Asked> asked;
    // A camera got as far as the entries' check, which refused them and said so.
    bool entriesRefused = false;
    askSelectedCameras(
        [&](const Gtk::TreeModel::Row& row) {
            asked.push_back({row, Glib::ustring(row[m_CameraColumns.IP]).raw(), std::make_shared<bool>(false)});
            return passwordSequence(row[m_CameraColumns.IP], row[m_CameraColumns.Username],
                                    row[m_CameraColumns.pw], password, confirmation, asked.back().bufferTraced);
        },
        [&](Gtk::TreeModel::Row& row, const std::vector<corvexPacket>& answers) {
            Asked* camera = nullptr;
            for (Asked& candidate : asked)
                if (candidate.row == row)
                    camera = &candidate;
            if (camera != nullptr && !*camera->bufferTraced) {
                std::cout << "BUFFER CHANGE PWD: " << std::endl;  // no answer to show
                *camera->bufferTraced = true;
            }
            if (answers.empty())
                return;  // cancelled before it answered: the row stays as it was
            const Glib::ustring address = row[m_CameraColumns.IP];
            if (answers.size() > 2 && statusOf(answers.at(1)) == "Need Password")
                std::cout << "Init set pwd resp: " << maskPasswords(answers.at(2).body, {password}) << std::endl;
            const std::optional<PasswordOutcome> outcome = passwordOutcome(address.raw(), answers, cameraNetwork());
            if (!outcome) {
                entriesRefused = true;  // the typed entries were refused: that message stands
                return;
            }
            applyOutcome(row, *outcome, password);
            if (camera != nullptr)
                camera->outcome = *outcome;
        },
        CancelledRows::AsUnanswered);

    // The entries are checked only for a camera that gets as far as a password request; the
    // others are reported for what became of them, whatever was typed.
    if (entriesRefused)
        return;
    std::vector<PasswordReport> reports;
    for (const Asked& camera : asked)
        reports.push_back({camera.address, camera.outcome});
    const PasswordSummary summary = passwordSummary(reports);
    std::cout << "password summary: " << summary.text << std::endl;
    showMessage(passwordSummary(reports, Language::Installer).text.c_str(),
                summary.failed ? kFailureColour : kSuccessColour);
}

bool on_button_change_password_focus_out_event(GdkEventFocus* /*event*/)
{
    label_change_pw_error->set_text("");
    return true;
}
