#include "diagnostics/internal/WholeNumber.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace zorel::diagnostics_internal {

std::optional<double> parseWholeDouble(std::string_view text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    // strtod_l with the C locale: the user's locale must not turn "1.5" into
    // a failure or accept "1,5".
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    std::string owned(text);
    char* end = nullptr;
    double value = strtod_l(owned.c_str(), &end, cLocale);
    if (end != owned.c_str() + owned.size()) return std::nullopt;
    return value;
}

}  // namespace zorel::diagnostics_internal
