// The C library's words for an error number, taken from its C locale.
#include "utils/error_text.h"

#include <locale.h>
#include <string.h>

namespace Utils {

std::string errorText(int error)
{
    // Made once and kept: the C locale object costs nothing to hold for the program's life.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (cLocale == static_cast<locale_t>(nullptr))
        return "error " + std::to_string(error);
    return strerror_l(error, cLocale);
}

}  // namespace Utils
