// Each language's date, time and number forms in a table, and English's for any other.
#include "record/record_conventions.h"

#include <cstdlib>

namespace {

struct LanguageConventions {
    const char* language;
    RecordConventions conventions;
};

// English keeps the record as it always was: ISO's date, digits ungrouped.
constexpr RecordConventions kEnglish = {"%Y-%m-%d %H:%M", "", 0};
// French groups with a narrow no-break space (U+202F), so that a number never breaks over lines.
const LanguageConventions kTable[] = {
    {"de", {"%d.%m.%Y %H:%M", ".", 4}},
    {"fr", {"%d/%m/%Y %H:%M", "\u202f", 4}},
    {"es", {"%d/%m/%Y %H:%M", ".", 5}},
};

}  // namespace

const RecordConventions& recordConventions(const std::string& language)
{
    for (const LanguageConventions& entry : kTable)
        if (language == entry.language)
            return entry.conventions;
    return kEnglish;
}

std::string recordDateTime(const std::tm& local, const std::string& language)
{
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, recordConventions(language).dateTime, &local);
    return std::string(text, length);
}

std::string recordNumber(long long value, const std::string& language)
{
    const RecordConventions& conventions = recordConventions(language);
    const std::string digits = std::to_string(std::llabs(value));
    std::string text = value < 0 ? "-" : "";
    const bool grouped = *conventions.thousands && digits.size() >= static_cast<std::size_t>(conventions.fewestDigitsToGroup);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (grouped && i > 0 && (digits.size() - i) % 3 == 0)
            text += conventions.thousands;
        text += digits[i];
    }
    return text;
}
