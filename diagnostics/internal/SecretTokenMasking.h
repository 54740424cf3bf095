#pragma once
// The context capture's masking of credential-like tokens, applied to one
// text, for the redaction of analytics errors. Thread-safe.
#include <string>

namespace zorel::diagnostics_internal {

std::string maskSecretTokensInText(const std::string& text, const std::string& placeholder);

}  // namespace zorel::diagnostics_internal
