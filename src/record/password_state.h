// What the camera list says of a camera's password.
// It is judged from its row's status and login alone; no camera is asked.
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

struct PasswordCounts {
    std::size_t cameras = 0, own = 0, factory = 0, notSet = 0, unknown = 0;
    std::size_t open() const { return factory + notSet + unknown; }
};
PasswordCounts countPasswords(const std::vector<PasswordState>& states);
