#include "platform/errorreport/SentryDsn.h"

#include <algorithm>
#include <cctype>

namespace zorel::platform {

std::optional<SentryDsn> SentryDsn::parse(const std::string& text) {
    SentryDsn dsn;
    auto schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos) return std::nullopt;
    dsn.scheme = text.substr(0, schemeEnd);
    std::transform(dsn.scheme.begin(), dsn.scheme.end(), dsn.scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (dsn.scheme != "http" && dsn.scheme != "https") return std::nullopt;
    std::string rest = text.substr(schemeEnd + 3);
    auto at = rest.find('@');
    if (at == std::string::npos) return std::nullopt;
    std::string credentials = rest.substr(0, at);
    dsn.publicKey = credentials.substr(0, credentials.find(':'));
    if (dsn.publicKey.empty()) return std::nullopt;
    rest = rest.substr(at + 1);
    auto slash = rest.find('/');
    if (slash == std::string::npos) return std::nullopt;
    dsn.hostAndPort = rest.substr(0, slash);
    if (dsn.hostAndPort.empty()) return std::nullopt;
    std::string path = rest.substr(slash);  // starts with '/'
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    auto lastSlash = path.rfind('/');
    dsn.projectId = path.substr(lastSlash + 1);
    dsn.pathPrefix = path.substr(0, lastSlash);
    if (dsn.projectId.empty()) return std::nullopt;
    if (!std::all_of(dsn.projectId.begin(), dsn.projectId.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; })) {
        return std::nullopt;
    }
    bool hostOk = std::all_of(dsn.hostAndPort.begin(), dsn.hostAndPort.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    });
    if (!hostOk) return std::nullopt;
    return dsn;
}

std::string SentryDsn::envelopeUrl() const {
    return scheme + "://" + hostAndPort + pathPrefix + "/api/" + projectId + "/envelope/";
}

}  // namespace zorel::platform
