// What became of a new password on each selected camera, and the one message that tells them all.
// The message says how many took it, and which did not, each with its reason.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "camera/camera_requests.h"
#include "network/camera_network.h"
#include "utils/i18n.h"

enum class PasswordOutcome {
    Changed,             // the account's password changed
    FirstPasswordSet,    // a factory-new camera took its first password
    Refused,             // the camera answered no
    NoAnswer,            // a request of the camera's went unanswered
    Cancelled,           // the installer ended the wait before the camera answered
    NotOnCameraNetwork,  // never asked: its address is not a host of the camera network
    StaleLogin,          // the row's credentials no longer open the camera
};

struct PasswordReport {
    std::string address;
    PasswordOutcome outcome;
};

// The outcome of one camera's password requests (interface view, status check, then the first
// password or the change); nothing when the new password was never sent because the typed
// entries were refused, which has its own message.
std::optional<PasswordOutcome> passwordOutcome(const std::string& address,
                                               const std::vector<corvexPacket>& answers,
                                               const CameraNetwork& network);

bool tookPassword(PasswordOutcome outcome);

struct PasswordSummary {
    std::string text;
    bool failed = false;  // some camera did not take the password: shown in red
};

// The message for the cameras in list order: "Password successfully changed." when the one
// camera took it, "... on all 3 cameras." for several; otherwise "1 of 3 cameras took the
// password. Not taken: 192.168.1.11 (no answer), 192.168.1.12 (refused)." A single camera
// that refused keeps the wizard's plain "Password not accepted. Please try again.". In the
// installer's language for the screen, in the source text for the trace.
PasswordSummary passwordSummary(const std::vector<PasswordReport>& reports, Language language = Language::Source);
