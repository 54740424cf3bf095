#pragma once
// A blocking HTTP POST used by the reporting clients. The clients call it from
// a background executor, never from the main thread, and each call is bounded
// by the request's time-outs so an unreachable host cannot hold a worker long.
//
// Thread-safety: implementations are thread-safe; concurrent posts are allowed.
#include <chrono>
#include <map>
#include <string>

namespace zorel::platform {

struct HttpRequest {
    std::string url;
    // Header name -> value. Values may hold credentials (an auth header): a
    // transport never writes them to a log.
    std::map<std::string, std::string> headers;
    std::string body;
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds totalTimeout{15000};
};

struct HttpResponse {
    // 0 when no response arrived (refused, time-out, DNS failure).
    long status = 0;
    std::string body;
    // Transport failure text without the URL or headers; empty on success.
    std::string error;

    bool ok() const { return status >= 200 && status < 300; }
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpResponse post(const HttpRequest& request) = 0;
};

}  // namespace zorel::platform
