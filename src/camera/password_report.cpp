// Each camera's outcome read from its answers, and the summary message in the given language.
#include "camera/password_report.h"

#include <algorithm>

#include "camera/camera_answers.h"
#include "camera/password_rules.h"

namespace {

// The requests of the password sequence, in the order they are sent.
constexpr std::size_t kInterfaceViewAnswer = 0;
constexpr std::size_t kStatusAnswer = 1;
constexpr std::size_t kPasswordAnswer = 2;

const char* reasonOf(PasswordOutcome outcome, Language language)
{
    switch (outcome) {
    // TRANSLATORS: this and the next four: why a camera did not take the new password
    case PasswordOutcome::Refused: return textIn(language, "refused");
    case PasswordOutcome::NoAnswer: return textIn(language, "no answer");
    case PasswordOutcome::Cancelled: return textIn(language, "cancelled, no answer");
    case PasswordOutcome::NotOnCameraNetwork: return textIn(language, "not on the camera network");
    case PasswordOutcome::StaleLogin: return textIn(language, "login no longer accepted");
    case PasswordOutcome::Changed:
    case PasswordOutcome::FirstPasswordSet: break;
    }
    return "";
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

PasswordSummary passwordSummary(const std::vector<PasswordReport>& reports, Language language)
{
    if (reports.empty())
        return {};
    const std::size_t took = static_cast<std::size_t>(std::count_if(
        reports.begin(), reports.end(), [](const PasswordReport& r) { return tookPassword(r.outcome); }));
    if (took == reports.size()) {
        const bool allFirst = std::all_of(reports.begin(), reports.end(), [](const PasswordReport& r) {
            return r.outcome == PasswordOutcome::FirstPasswordSet;
        });
        const std::size_t n = reports.size();
        if (n == 1)
            return {allFirst ? textIn(language, "Password successfully set.") : textIn(language, kPasswordChanged),
                    false};
        const char* done = allFirst ? pluralIn(language, "Password successfully set on all {1} camera.",
                                               "Password successfully set on all {1} cameras.", n)
                                    : pluralIn(language, "Password successfully changed on all {1} camera.",
                                               "Password successfully changed on all {1} cameras.", n);
        return {fill(done, std::to_string(n)), false};
    }
    if (reports.size() == 1 && reports.front().outcome == PasswordOutcome::Refused)
        return {textIn(language, kPasswordNotAccepted), true};

    std::string notTaken;
    for (const PasswordReport& report : reports) {
        if (tookPassword(report.outcome))
            continue;
        // TRANSLATORS: between the cameras of a list
        if (!notTaken.empty())
            notTaken += textIn(language, ", ");
        // TRANSLATORS: a camera's address and, in brackets, why it did not take the password
        notTaken += fill(textIn(language, "{1} ({2})"), report.address, reasonOf(report.outcome, language));
    }
    // TRANSLATORS: {1} cameras of {2} took it; {3} lists the others with their reasons
    const char* text = pluralIn(language, "{1} of {2} camera took the password. Not taken: {3}.",
                                "{1} of {2} cameras took the password. Not taken: {3}.", reports.size());
    return {fill(text, std::to_string(took), std::to_string(reports.size()), notTaken), true};
}
