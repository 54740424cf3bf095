#include "platform/errorreport/RecordingErrorReportClient.h"

namespace zorel::platform {

void RecordingErrorReportClient::start(ErrorReportOptions options) {
    std::lock_guard lock(mutex_);
    options_ = std::move(options);
}

bool RecordingErrorReportClient::isStarted() const {
    std::lock_guard lock(mutex_);
    return options_.has_value();
}

void RecordingErrorReportClient::captureMessage(const std::string& message,
                                                const std::function<void(ErrorReportScope&)>& configure) {
    std::lock_guard lock(mutex_);
    ErrorReportScope scope = scope_;
    if (configure) configure(scope);
    captures_.push_back({message, std::move(scope)});
}

void RecordingErrorReportClient::addBreadcrumb(ErrorReportBreadcrumb breadcrumb) {
    std::lock_guard lock(mutex_);
    breadcrumbs_.push_back(std::move(breadcrumb));
}

void RecordingErrorReportClient::configureScope(const std::function<void(ErrorReportScope&)>& configure) {
    std::lock_guard lock(mutex_);
    if (configure) configure(scope_);
}

std::vector<RecordingErrorReportClient::Capture> RecordingErrorReportClient::captures() const {
    std::lock_guard lock(mutex_);
    return captures_;
}

std::vector<ErrorReportBreadcrumb> RecordingErrorReportClient::breadcrumbs() const {
    std::lock_guard lock(mutex_);
    return breadcrumbs_;
}

ErrorReportScope RecordingErrorReportClient::scope() const {
    std::lock_guard lock(mutex_);
    return scope_;
}

std::optional<ErrorReportOptions> RecordingErrorReportClient::startedOptions() const {
    std::lock_guard lock(mutex_);
    return options_;
}

}  // namespace zorel::platform
