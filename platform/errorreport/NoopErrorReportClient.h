#pragma once
// The client used when no DSN is configured or under a test run: accepts
// every call and keeps nothing. Thread-safe (stateless).
#include "platform/errorreport/ErrorReportClient.h"

namespace zorel::platform {

class NoopErrorReportClient final : public ErrorReportClient {
public:
    void start(ErrorReportOptions) override {}
    bool isStarted() const override { return false; }
    void captureMessage(const std::string&, const std::function<void(ErrorReportScope&)>&) override {}
    void addBreadcrumb(ErrorReportBreadcrumb) override {}
    void configureScope(const std::function<void(ErrorReportScope&)>&) override {}
};

}  // namespace zorel::platform
