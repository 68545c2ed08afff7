// How the installation record writes dates, times and numbers in each of the wizard's languages.
// A table of its own: the recorder may have no locale generated but C.UTF-8.
#pragma once

#include <ctime>
#include <string>

struct RecordConventions {
    const char* dateTime;         // strftime's format: the date's order and separators, 24-hour time
    const char* thousands;        // between groups of three digits
    int fewestDigitsToGroup;      // a shorter number stays whole ("1000" in Spanish)
};

// The conventions of "de", "fr", "es" or "en"; English's, ISO's date, for any other code.
const RecordConventions& recordConventions(const std::string& language);

// "2026-12-10 14:32", "10.12.2026 14:32", "10/12/2026 14:32".
std::string recordDateTime(const std::tm& local, const std::string& language);

// A count in the language's digits grouping: "12345", "12.345", "12 345" (narrow no-break space).
std::string recordNumber(long long value, const std::string& language);
