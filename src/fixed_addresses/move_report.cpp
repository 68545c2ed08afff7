// Each camera's outcome of its move, its confirmation at the new address, and the report.
#include "fixed_addresses/move_report.h"

#include <algorithm>

#include "camera/key_value.h"

// The checks run in order: a camera with no answer is Cancelled only when the whole batch was
// cancelled, otherwise NoAnswer. Only the last answer decides, so a DNS step accepted and an
// address step refused gives Refused.
MoveOutcome moveOutcome(const std::vector<corvexPacket>& answers, bool answered, bool cancelled)
{
    if (!answered)
        return cancelled ? MoveOutcome::Cancelled : MoveOutcome::NoAnswer;
    // An answered camera with no packets or a last code of 0 got no HTTP status, which counts as
    // no answer.
    if (answers.empty() || answers.back().code == 0)
        return MoveOutcome::NoAnswer;
    // Any status that isAuthorized rejects becomes Refused; the caller then copies that code into
    // the report.
    return isAuthorized(answers.back().code) ? MoveOutcome::Moved : MoveOutcome::Refused;
}

bool confirmsAddress(const corvexPacket& view, const std::string& target)
{
    if (!isAuthorized(view.code))
        return false;
    // A view without an IPv4Address key yields an empty optional, which never equals the target,
    // so the move stays unconfirmed.
    return lastValueOf(view.body, "IPv4Address") == std::optional<std::string>(target);
}

bool tookAddress(MoveOutcome outcome)
{
    // Moved counts as taken even though it was never confirmed, so a later camera waiting on its
    // address is still sent.
    return outcome == MoveOutcome::Confirmed || outcome == MoveOutcome::Moved;
}

std::string moveReason(const MoveReport& report, Language language)
{
    switch (report.outcome) {
    // TRANSLATORS: this and the next four: why a camera did not take its fixed address
    case MoveOutcome::Refused:
        return fill(textIn(language, "refused, status {1}"), std::to_string(report.code));
    case MoveOutcome::NoAnswer: return textIn(language, "no answer");
    case MoveOutcome::Cancelled: return textIn(language, "cancelled, outcome unknown: it may have moved");
    case MoveOutcome::NotSent: return textIn(language, "not sent");
    case MoveOutcome::NotConfirmed: return textIn(language, "not confirmed at its new address");
    case MoveOutcome::Confirmed:
    // Cameras that took their address have no reason and fall through to the empty text.
    case MoveOutcome::Moved: break;
    }
    return "";
}

MoveSummary moveSummary(const std::vector<MoveReport>& reports, Language language)
{
    if (reports.empty())
        return {};
    // Counts the Moved and Confirmed reports; for example, 3 of 4.
    const std::size_t took = static_cast<std::size_t>(std::count_if(
        reports.begin(), reports.end(), [](const MoveReport& r) { return tookAddress(r.outcome); }));
    const std::size_t n = reports.size();
    // With a single camera, pluralIn picks the singular sentence; otherwise the "all" form, with n
    // filled in.
    if (took == n)
        return {fill(pluralIn(language, "Fixed address set on {1} camera.", "Fixed address set on all {1} cameras.",
                              n),
                     std::to_string(n)),
                false};
    std::string notTaken;
    // Only the cameras that did not take their address are listed, in the plan's order, joined by
    // the language's separator.
    for (const MoveReport& report : reports) {
        if (tookAddress(report.outcome))
            continue;
        if (!notTaken.empty())
            notTaken += textIn(language, ", ");
        notTaken += fill(textIn(language, "{1} ({2})"), report.address, moveReason(report, language));
    }
    // TRANSLATORS: {1} cameras of {2} took it; {3} lists the others with their reasons
    const char* text = pluralIn(language, "{1} of {2} camera took its fixed address. Not taken: {3}.",
                                "{1} of {2} cameras took their fixed address. Not taken: {3}.", n);
    // A partial result is marked failed so it is shown as an error.
    return {fill(text, std::to_string(took), std::to_string(n), notTaken), true};
}
