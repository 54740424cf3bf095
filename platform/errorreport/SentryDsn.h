#pragma once
// A parsed error-report DSN: "<scheme>://<public key>[:<secret>]@<host>[:<port>][/<path>]/<project id>".
// The key is a credential: it goes into the auth header only, never a log line.
#include <optional>
#include <string>

namespace zorel::platform {

struct SentryDsn {
    std::string scheme;     // "http" or "https"
    std::string publicKey;
    std::string hostAndPort;
    std::string pathPrefix;  // "" or "/some/path" (no trailing slash)
    std::string projectId;

    // None for text that is not a DSN of that form.
    static std::optional<SentryDsn> parse(const std::string& text);

    // The ingestion address of envelopes: <scheme>://<host>[/<path>]/api/<project>/envelope/
    std::string envelopeUrl() const;
};

}  // namespace zorel::platform
