// The environment outside commands are started with, whatever language the wizard speaks.
// It is the program's own, but with the LANGUAGE the program was started with, whatever
// language the wizard has chosen for its own texts since.
#pragma once

#include <string>
#include <vector>

namespace Utils {

// Sets the program's own LANGUAGE (gettext reads it from the environment). The first call notes
// the LANGUAGE the program was started with, or that it had none, for the children.
void setProgramLanguage(const std::string& code);

// The program's environment as it is now, LANGUAGE put back as the program found it, in the
// form exec takes.
class ChildEnvironment {
public:
    ChildEnvironment();
    ChildEnvironment(const ChildEnvironment&) = delete;
    ChildEnvironment& operator=(const ChildEnvironment&) = delete;

    // NAME=VALUE strings ending in a null pointer; valid while this object lives.
    char* const* get() const { return pointers_.data(); }

private:
    std::vector<std::string> variables_;
    std::vector<char*> pointers_;
};

}  // namespace Utils
