#pragma once
// ErrorReportClient for tests: records what it is given instead of sending.
// Captures record the message and the scope that applied to them (the
// current scope with the capture's own configuration on top).
// Thread-safety: thread-safe; one mutex guards all members.
#include "platform/errorreport/ErrorReportClient.h"

#include <mutex>
#include <vector>

namespace zorel::platform {

class RecordingErrorReportClient final : public ErrorReportClient {
public:
    struct Capture {
        std::string message;
        ErrorReportScope scope;
    };

    void start(ErrorReportOptions options) override;
    bool isStarted() const override;
    void captureMessage(const std::string& message,
                        const std::function<void(ErrorReportScope&)>& configure) override;
    void addBreadcrumb(ErrorReportBreadcrumb breadcrumb) override;
    void configureScope(const std::function<void(ErrorReportScope&)>& configure) override;

    std::vector<Capture> captures() const;
    std::vector<ErrorReportBreadcrumb> breadcrumbs() const;
    ErrorReportScope scope() const;
    std::optional<ErrorReportOptions> startedOptions() const;

private:
    mutable std::mutex mutex_;  // guards everything below
    std::optional<ErrorReportOptions> options_;
    std::vector<Capture> captures_;
    std::vector<ErrorReportBreadcrumb> breadcrumbs_;
    ErrorReportScope scope_;
};

}  // namespace zorel::platform
