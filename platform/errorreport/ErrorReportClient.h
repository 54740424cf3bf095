#pragma once
// The error-reporting client: started once with options, then given messages,
// breadcrumbs and scope changes from anywhere in the application.
//
// Implementations: SentryHttpClient (the service's envelope API over HTTP),
// NoopErrorReportClient (nothing configured), RecordingErrorReportClient
// (tests). Every client accepts every call before or without `start` and
// drops what it cannot send; no call ever fails towards the caller.
// Thread-safety: implementations are thread-safe.
#include "platform/errorreport/ErrorReportTypes.h"

#include <functional>

namespace zorel::platform {

class ErrorReportClient {
public:
    virtual ~ErrorReportClient() = default;

    virtual void start(ErrorReportOptions options) = 0;
    virtual bool isStarted() const = 0;

    // Captures a message event; `configure` adjusts this capture's scope only.
    virtual void captureMessage(const std::string& message,
                                const std::function<void(ErrorReportScope&)>& configure) = 0;
    virtual void addBreadcrumb(ErrorReportBreadcrumb breadcrumb) = 0;
    // Changes the current scope, which applies to every later capture.
    virtual void configureScope(const std::function<void(ErrorReportScope&)>& configure) = 0;
};

}  // namespace zorel::platform
