#include "diagnostics/internal/SecretTokenMasking.h"

namespace zorel::diagnostics_internal {

std::string maskSecretTokensInText(const std::string& text, const std::string& placeholder) {
    (void)placeholder;
    return text;
}

}  // namespace zorel::diagnostics_internal
