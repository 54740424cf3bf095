#include "diagnostics/internal/SecretTokenMasking.h"

#include "context/CredentialMasking.h"

namespace zorel::diagnostics_internal {

std::string maskSecretTokensInText(const std::string& text, const std::string& placeholder) {
    return maskSecretTokens({text}, placeholder).front();
}

}  // namespace zorel::diagnostics_internal
