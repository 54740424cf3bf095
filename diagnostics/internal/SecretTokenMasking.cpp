#include "diagnostics/internal/SecretTokenMasking.h"

namespace zorel::diagnostics_internal {

// The context capture subsystem, which recognises credential-like tokens, is
// not part of the application yet. Until it is, texts pass unchanged here and
// SentryService::scrub alone redacts them (keys, tokens, bearer values,
// e-mail addresses, home folders).
std::string maskSecretTokensInText(const std::string& text, const std::string& placeholder) {
    (void)placeholder;
    return text;
}

}  // namespace zorel::diagnostics_internal
