#pragma once
// HttpTransport over libcurl's easy interface: one handle per request, no
// shared state, so concurrent posts from several workers need no lock.
// Redirects are not followed (a report endpoint that redirects is a
// misconfiguration, and following would resend the body and auth header).
#include "platform/http/HttpTransport.h"

namespace zorel::platform {

class CurlHttpTransport final : public HttpTransport {
public:
    CurlHttpTransport();
    HttpResponse post(const HttpRequest& request) override;
};

}  // namespace zorel::platform
