// The system's reasons for a failure in the source language, for traces.
#pragma once

#include <string>

namespace Utils {

// What the C library says of the error number in its own C locale: the same English words
// whatever language the wizard speaks, and whatever the session's locale.
std::string errorText(int error);

}  // namespace Utils
