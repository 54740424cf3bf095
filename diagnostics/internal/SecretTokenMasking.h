#pragma once
// The shared masking of credential-like tokens (text/CredentialMasking.h), applied to one
// text, for the redaction of analytics errors. Thread-safe.
#include <string>

namespace zorel::diagnostics_internal {

std::string maskSecretTokensInText(const std::string& text, const std::string& placeholder);

}  // namespace zorel::diagnostics_internal
