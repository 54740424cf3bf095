#pragma once
// ErrorReportClient that sends events to the error-reporting service's
// envelope endpoint named by the DSN given at start. Keeps the current scope
// (level, tags, user) and the newest breadcrumbs (options' maxBreadcrumbs);
// each capture becomes an event that runs the options' beforeSend callback on
// the send worker, then goes out as one envelope. At most maxCacheItems
// events wait for the network; older ones are dropped.
//
// With attachStacktrace, a message event carries the capturing thread's
// stack as its one thread entry.
// Before start, or with a DSN that does not parse, every call is accepted
// and dropped. Crash capture and hang detection are not part of this client.
//
// Thread-safety: thread-safe; captures, breadcrumbs and scope changes may
// come from any thread. One mutex guards the scope, breadcrumbs and options.
#include "platform/errorreport/ErrorReportClient.h"
#include "platform/errorreport/SentryDsn.h"
#include "platform/http/HttpTransport.h"
#include "platform/http/SendQueue.h"

#include <deque>
#include <memory>
#include <mutex>

namespace zorel::platform {

class SentryHttpClient final : public ErrorReportClient {
public:
    SentryHttpClient(std::shared_ptr<HttpTransport> transport, BackgroundRunner runner);

    void start(ErrorReportOptions options) override;
    bool isStarted() const override;
    void captureMessage(const std::string& message,
                        const std::function<void(ErrorReportScope&)>& configure) override;
    void addBreadcrumb(ErrorReportBreadcrumb breadcrumb) override;
    void configureScope(const std::function<void(ErrorReportScope&)>& configure) override;

    // The envelope body for one event (exposed for tests of the wire form).
    static std::string envelopeFor(const ErrorReportEvent& event);
    static nlohmann::json eventJson(const ErrorReportEvent& event);

private:
    std::shared_ptr<HttpTransport> transport_;
    BackgroundRunner runner_;
    mutable std::mutex mutex_;  // guards the members below
    bool started_ = false;
    ErrorReportOptions options_;
    std::optional<SentryDsn> dsn_;
    ErrorReportScope scope_;
    std::deque<ErrorReportBreadcrumb> breadcrumbs_;
    std::shared_ptr<SendQueue<ErrorReportEvent>> queue_;
};

}  // namespace zorel::platform
