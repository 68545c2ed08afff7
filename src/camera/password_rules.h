// The only rules the wizard itself applies to a new password: typed, and typed the same twice.
// The cameras' own rules are theirs to enforce; their answer tells.
#pragma once

#include <string>

#include "utils/i18n.h"

enum class NewPasswordCheck { Accepted, Empty, Mismatch };

NewPasswordCheck checkNewPassword(const std::string& password, const std::string& confirmation);

// Source texts: translated where they are shown.
inline constexpr const char* kPasswordNotAccepted = N_("Password not accepted. Please try again.");
inline constexpr const char* kPasswordsDoNotMatch = N_("Passwords do not match. Please try again.");
inline constexpr const char* kPasswordChanged = N_("Password successfully changed.");
inline constexpr const char* kFailureColour = "#CC0000";
inline constexpr const char* kSuccessColour = "#4BB543";
