#include "diagnostics/internal/SecretTokenMasking.h"

#include "text/CredentialMasking.h"

namespace zorel::diagnostics_internal {

std::string maskSecretTokensInText(const std::string& text, const std::string& placeholder) {
    return maskSecretTokens({text}, placeholder).front();
}

}  // namespace zorel::diagnostics_internal
