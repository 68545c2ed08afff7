// The wizard's texts in the installer's language (gettext, text domain velnor-config-tool).
// Only what the installer reads goes through these; traces stay in English.
//   _("text")                 translated now
//   N_("text")                only marked: kept as source text, translated where it is shown
//   C_("context", "text")     translated with a context that tells a short word's sense
//   plural("one", "many", n)  the form for n (ngettext)
//   fill("{1} of {2}", a, b)  placeholders by number, so a translation may reorder them
//   textIn(language, "text"), pluralIn(language, "one", "many", n)
//                             a message made for the screen (Installer) and for a trace (Source)
#pragma once

#include <libintl.h>

#include <string>

inline constexpr const char* kTextDomain = "velnor-config-tool";

#define _(text) gettext(text)
#define N_(text) (text)
#define C_(context, text) velnorContextText(context "\004" text, text)

// The translation of "context\004text", or the text itself when there is none.
inline const char* velnorContextText(const char* key, const char* text)
{
    const char* translated = gettext(key);
    return translated == key ? text : translated;
}

inline const char* plural(const char* one, const char* many, unsigned long count)
{
    return ngettext(one, many, count);
}

// Whom a message is for: the installer reads his language, a trace keeps the source text.
enum class Language { Source, Installer };

inline const char* textIn(Language language, const char* text)
{
    return language == Language::Installer ? gettext(text) : text;
}

inline const char* pluralIn(Language language, const char* one, const char* many, unsigned long count)
{
    if (language == Language::Installer)
        return ngettext(one, many, count);
    return count == 1 ? one : many;
}

// Gettext speaks the language (a code such as "de") from now on, without a generated locale for
// it. Only the program's own texts follow: the children it starts keep the LANGUAGE it was
// started with, and traces take the system's reasons from the C locale (utils/error_text.h).
void speakLanguage(const std::string& code);

// The pattern with {1} to {9} replaced by the arguments in order; any other brace stays.
// The language the wizard speaks now ("de", "fr", "es", "en"): "en" until the window is shown
// in one.
std::string chosen_language();
void note_chosen_language(const std::string& code);

std::string fillPlaceholders(const std::string& pattern, const std::string* arguments, std::size_t count);

template <typename... Arguments>
std::string fill(const std::string& pattern, const Arguments&... arguments)
{
    const std::string values[] = {std::string(arguments)...};
    return fillPlaceholders(pattern, values, sizeof...(Arguments));
}
