// The environment for outside commands, with the LANGUAGE the program started with put back.
#include "utils/child_environment.h"

#include <cstdlib>
#include <optional>

extern char** environ;

namespace Utils {

namespace {

constexpr const char* kLanguage = "LANGUAGE";
const std::string kLanguagePrefix = std::string(kLanguage) + "=";

// The LANGUAGE the program was started with, once the program has set its own.
struct StartingLanguage {
    bool noted = false;
    std::optional<std::string> value;
};

StartingLanguage& startingLanguage()
{
    static StartingLanguage language;
    return language;
}

}  // namespace

void setProgramLanguage(const std::string& code)
{
    StartingLanguage& starting = startingLanguage();
    if (!starting.noted) {
        starting.noted = true;
        if (const char* value = std::getenv(kLanguage))
            starting.value = value;
    }
    setenv(kLanguage, code.c_str(), 1);
}

ChildEnvironment::ChildEnvironment()
{
    const StartingLanguage& starting = startingLanguage();
    for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
        std::string text = *variable;
        if (starting.noted && text.compare(0, kLanguagePrefix.size(), kLanguagePrefix) == 0)
            continue;
        variables_.push_back(std::move(text));
    }
    if (starting.noted && starting.value)
        variables_.push_back(kLanguagePrefix + *starting.value);
    for (std::string& variable : variables_)
        pointers_.push_back(variable.data());
    pointers_.push_back(nullptr);
}

}  // namespace Utils
