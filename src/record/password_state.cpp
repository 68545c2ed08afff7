// A row's password state, its word in the record, and the counts of each state.
#include "record/password_state.h"

#include "discovery/scan_rows.h"

namespace {

constexpr const char* kConnected = "Connected";
constexpr const char* kNeedPassword = "Need Password";

}  // namespace

PasswordState passwordState(const std::string& status, const std::string& user, const std::string& password)
{
    // A connected row is Factory only when both user and password match the factory login exactly;
    // any other login, an empty one included, counts as Own.
    if (status == kConnected)
        return user == kFactoryUser && password == kFactoryPassword ? PasswordState::Factory : PasswordState::Own;
    if (status == kNeedPassword)
        return PasswordState::NotSet;
    // Statuses are compared as exact source words, so any other status, an empty or translated one
    // included, gives Unknown.
    return PasswordState::Unknown;
}

const char* passwordStateText(PasswordState state)
{
    switch (state) {
    case PasswordState::Own:
        return "own";
    case PasswordState::Factory:
        return "factory";
    case PasswordState::NotSet:
        return "not set";
    case PasswordState::Unknown:
        // Unknown falls through to the return below, so a value outside the enum also reads
        // "unknown".
        break;
    }
    return "unknown";
}

PasswordCounts countPasswords(const std::vector<PasswordState>& states)
{
    PasswordCounts counts;
    // Every state lands in exactly one count, so cameras equals own + factory + notSet + unknown;
    // an empty list gives all zeros.
    counts.cameras = states.size();
    for (const PasswordState state : states) {
        switch (state) {
        case PasswordState::Own:
            ++counts.own;
            break;
        case PasswordState::Factory:
            ++counts.factory;
            break;
        case PasswordState::NotSet:
            ++counts.notSet;
            break;
        case PasswordState::Unknown:
            ++counts.unknown;
            break;
        }
    }
    return counts;
}
