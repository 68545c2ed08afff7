// A language chosen for a test as the wizard chooses it, undone afterwards.
// The test speaks it through speakLanguage, and the process has its plain C and its own
// LANGUAGE again afterwards. The C library has catalogues of its own: with German
// chosen, strerror() speaks German, so a trace that took the system's reason from it shows that.
#pragma once

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "utils/i18n.h"

extern "C" int _nl_msg_cat_cntr;

class ChosenLanguage {
public:
    // An empty code chooses nothing: the process stays as it started.
    explicit ChosenLanguage(const std::string& code) : chosen_(!code.empty())
    {
        if (const char* before = std::getenv("LANGUAGE"))
            before_ = before;
        if (chosen_)
            speakLanguage(code);
    }

    ~ChosenLanguage()
    {
        if (!chosen_)
            return;
        std::setlocale(LC_MESSAGES, "C");
        if (before_)
            setenv("LANGUAGE", before_->c_str(), 1);
        else
            unsetenv("LANGUAGE");
        ++_nl_msg_cat_cntr;
    }

    ChosenLanguage(const ChosenLanguage&) = delete;
    ChosenLanguage& operator=(const ChosenLanguage&) = delete;

    // Whether the C library's own text for the error is in another language than English now:
    // only then can a test in this language tell an English reason from a translated one.
    static bool systemTranslates(int error, const char* english)
    {
        return std::strcmp(std::strerror(error), english) != 0;
    }

private:
    bool chosen_;
    std::optional<std::string> before_;
};
