// The languages the wizard speaks, and which of them the system's locale asks for.
#pragma once

#include <string>
#include <vector>

// The code gettext knows the language by, and its name in that language.
struct LanguageChoice {
    std::string code;
    std::string name;
};

// The locale variables as the environment holds them; unset ones are empty.
struct LocaleVariables {
    std::string language, lcAll, lcMessages, lang;
};
LocaleVariables localeVariablesOfProcess();

// The first of "de", "fr", "es", "en" that the variables name, in gettext's order of precedence:
// LANGUAGE's list, then the first of LC_ALL, LC_MESSAGES and LANG that is set ("C" and "POSIX"
// are English). English when none names one.
std::string languageFromEnvironment(const LocaleVariables& variables);

// Every language of the wizard by its own name, the given one first, the others after it in
// a fixed order.
std::vector<LanguageChoice> languageChoices(const std::string& first);
