#include "camera/password_report.h"

#include <algorithm>

#include "camera/camera_answers.h"
#include "camera/password_rules.h"

namespace {

// The requests of the password sequence, in the order they are sent.
constexpr std::size_t kInterfaceViewAnswer = 0;
constexpr std::size_t kStatusAnswer = 1;
constexpr std::size_t kPasswordAnswer = 2;

const char* reasonOf(PasswordOutcome outcome)
{
    switch (outcome) {
    case PasswordOutcome::Refused: return "refused";
    case PasswordOutcome::NoAnswer: return "no answer";
    case PasswordOutcome::Cancelled: return "cancelled, no answer";
    case PasswordOutcome::NotOnCameraNetwork: return "not on the camera network";
    case PasswordOutcome::StaleLogin: return "login no longer accepted";
    case PasswordOutcome::Changed:
    case PasswordOutcome::FirstPasswordSet: break;
    }
    return "";
}

std::string cameras(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " camera" : " cameras");
}

}  // namespace

std::optional<PasswordOutcome> passwordOutcome(const std::string& address,
                                               const std::vector<corvexPacket>& answers,
                                               const CameraNetwork& network)
{
    if (placeOf(address, network) != CameraPlace::Inside)
        return PasswordOutcome::NotOnCameraNetwork;
    // Every HTTP answer has a status; code 0 is a transfer that got none.
    const bool silent = std::any_of(answers.begin(), answers.end(),
                                    [](const corvexPacket& answer) { return answer.code == 0; });
    if (silent || answers.size() <= kStatusAnswer)
        return PasswordOutcome::NoAnswer;
    const bool factoryNew = statusOf(answers[kStatusAnswer]) == "Need Password";
    if (answers.size() <= kPasswordAnswer) {
        if (!factoryNew && !isAuthorized(answers[kInterfaceViewAnswer].code))
            return PasswordOutcome::StaleLogin;
        return std::nullopt;  // the typed entries were refused
    }
    const corvexPacket& answer = answers[kPasswordAnswer];
    if (factoryNew)
        return isAuthorized(answer.code) ? PasswordOutcome::FirstPasswordSet : PasswordOutcome::Refused;
    return passwordChangeAccepted(answer) ? PasswordOutcome::Changed : PasswordOutcome::Refused;
}

bool tookPassword(PasswordOutcome outcome)
{
    return outcome == PasswordOutcome::Changed || outcome == PasswordOutcome::FirstPasswordSet;
}

PasswordSummary passwordSummary(const std::vector<PasswordReport>& reports)
{
    if (reports.empty())
        return {};
    const std::size_t took = static_cast<std::size_t>(std::count_if(
        reports.begin(), reports.end(), [](const PasswordReport& r) { return tookPassword(r.outcome); }));
    if (took == reports.size()) {
        const bool allFirst = std::all_of(reports.begin(), reports.end(), [](const PasswordReport& r) {
            return r.outcome == PasswordOutcome::FirstPasswordSet;
        });
        const std::string done = allFirst ? "Password successfully set" : "Password successfully changed";
        if (reports.size() == 1)
            return {done + ".", false};
        return {done + " on all " + cameras(reports.size()) + ".", false};
    }
    if (reports.size() == 1 && reports.front().outcome == PasswordOutcome::Refused)
        return {kPasswordNotAccepted, true};

    std::string text = std::to_string(took) + " of " + cameras(reports.size()) + " took the password. Not taken: ";
    bool first = true;
    for (const PasswordReport& report : reports) {
        if (tookPassword(report.outcome))
            continue;
        text += (first ? "" : ", ") + report.address + " (" + reasonOf(report.outcome) + ")";
        first = false;
    }
    return {text + ".", true};
}
