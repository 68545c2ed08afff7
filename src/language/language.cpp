// The table of languages, and the one the locale variables name.
#include "language/language.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Never translated: an installer finds their own language by its own name. A language added to
// po/LINGUAS joins here, and in the record's table of conventions (record_conventions.cpp).
const std::vector<LanguageChoice> kLanguages = {
    {"de", "Deutsch"}, {"fr", "Français"}, {"es", "Español"}, {"en", "English"}};

constexpr const char* kEnglish = "en";

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// "de_AT.UTF-8@euro" speaks "de"; "C" and "POSIX" speak English; empty when none of ours.
std::string languageOf(const std::string& locale)
{
    if (locale == "C" || locale.rfind("C.", 0) == 0 || locale == "POSIX")
        return kEnglish;
    const std::string code = locale.substr(0, locale.find_first_of("_.@"));
    for (const LanguageChoice& choice : kLanguages)
        if (choice.code == code)
            return code;
    return "";
}

}  // namespace

LocaleVariables localeVariablesOfProcess()
{
    return {variable("LANGUAGE"), variable("LC_ALL"), variable("LC_MESSAGES"), variable("LANG")};
}

std::string languageFromEnvironment(const LocaleVariables& variables)
{
    std::string list = variables.language;
    for (const std::string* locale : {&variables.lcAll, &variables.lcMessages, &variables.lang})
        if (!locale->empty()) {
            list += ":" + *locale;
            break;
        }
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        const std::string code = languageOf(list.substr(start, end - start));
        if (!code.empty())
            return code;
        start = end + 1;
    }
    return kEnglish;
}

std::vector<LanguageChoice> languageChoices(const std::string& first)
{
    std::vector<LanguageChoice> choices = kLanguages;
    std::stable_partition(choices.begin(), choices.end(),
                          [&first](const LanguageChoice& choice) { return choice.code == first; });
    return choices;
}
