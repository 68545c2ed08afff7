// The placeholders {1}, {2}… of a text filled by number, and the language the wizard speaks now.
#include "utils/i18n.h"

#include <clocale>
#include <cstring>

#include "utils/child_environment.h"

// The C library's count of loaded catalogues: raising it makes gettext look again, as it must
// after LANGUAGE changed (the documented way).
extern "C" int _nl_msg_cat_cntr;

void speakLanguage(const std::string& code)
{
    Utils::setProgramLanguage(code);
    // gettext passes LANGUAGE over in the "C" locale; C.UTF-8 is built into the C library.
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (messages && (std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0))
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    ++_nl_msg_cat_cntr;
}

std::string fillPlaceholders(const std::string& pattern, const std::string* arguments, std::size_t count)
{
    std::string text;
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const bool placeholder = pattern[at] == '{' && at + 2 < pattern.size() && pattern[at + 1] >= '1' &&
                                 pattern[at + 1] <= '9' && pattern[at + 2] == '}';
        const std::size_t index = placeholder ? static_cast<std::size_t>(pattern[at + 1] - '1') : count;
        if (index < count) {
            text += arguments[index];
            at += 2;
        } else {
            text += pattern[at];
        }
    }
    return text;
}

namespace {
std::string chosen = "en";
}

std::string chosen_language()
{
    return chosen;
}

void note_chosen_language(const std::string& code)
{
    chosen = code;
}
