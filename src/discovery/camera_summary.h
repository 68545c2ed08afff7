// What the camera list says about the cameras' passwords when the installer leaves: which
// camera has a login of the installer's, and which is still open. Judged from the rows alone;
// no camera is asked.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A camera's password as the wizard last saw it.
enum class PasswordState {
    Own,      // connected with a login other than the factory login
    Factory,  // connected with the factory login, not changed since
    NotSet,   // factory-new: "Need Password"
    Unknown,  // not connected: "Not Connected", "Other Network", "No Address"
};

// The row's status and the login it keeps.
PasswordState passwordState(const std::string& status, const std::string& user, const std::string& password);

// The record's words: "own", "factory", "not set", "unknown".
const char* passwordStateText(PasswordState state);

// One row of the camera list, as far as the summary needs it; the login only to judge by.
struct SummaryCamera {
    int number = 0;
    std::string status, user, password, address, port, mac;
};

struct PasswordCounts {
    std::size_t cameras = 0, own = 0, factory = 0, notSet = 0, unknown = 0;
    std::size_t open() const { return factory + notSet + unknown; }
};
PasswordCounts countPasswords(const std::vector<PasswordState>& states);

// The counts as the record's first page tells them: "1 own; open: 1 factory, 1 not set, 1 unknown".
std::string passwordCountsText(const PasswordCounts& counts);

struct CameraSummary {
    std::string headline;                // how many cameras, how many with a password of their own
    std::vector<std::string> openLines;  // one per open camera, in list order, then "and N more"
    std::string allClosed;               // with cameras and none open; empty otherwise
};

// The final page's summary, with at most `maxLines` camera lines.
CameraSummary cameraSummary(const std::vector<SummaryCamera>& cameras, std::size_t maxLines);
