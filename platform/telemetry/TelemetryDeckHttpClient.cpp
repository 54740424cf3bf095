#include "platform/telemetry/TelemetryDeckHttpClient.h"

#include "platform/log/UnifiedLog.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <ctime>

namespace zorel::platform {
namespace {

const Logger& clientLog() {
    static const Logger log("com.tolqa.zorel2", "TelemetrySignals");
    return log;
}

std::string sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha256(), nullptr);
    std::string out;
    char buf[3];
    for (unsigned int i = 0; i < len; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", digest[i]);
        out += buf;
    }
    return out;
}

std::string newSessionId() {
    unsigned char b[16] = {};
    RAND_bytes(b, sizeof b);
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    char out[37];
    std::snprintf(out, sizeof out, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return out;
}

std::string isoNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

}  // namespace

TelemetryDeckHttpClient::TelemetryDeckHttpClient(std::shared_ptr<HttpTransport> transport, BackgroundRunner runner)
    : transport_(std::move(transport)), runner_(std::move(runner)) {}

void TelemetryDeckHttpClient::configure(TelemetryConfig config) {
    std::lock_guard lock(mutex_);
    if (config_) return;
    bool httpUrl = config.ingestUrl.rfind("http://", 0) == 0 || config.ingestUrl.rfind("https://", 0) == 0;
    if (config.appID.empty() || !httpUrl) {
        clientLog().info("Telemetry signals not configured: no application id or no ingestion address");
        return;
    }
    config_ = config;
    clientUser_ = sha256Hex(config.installationId);
    sessionId_ = newSessionId();
    auto transport = transport_;
    std::string url = config.ingestUrl;
    queue_ = SendQueue<nlohmann::json>::create(runner_, 500, [transport, url](std::vector<nlohmann::json> signals) {
        HttpRequest request;
        request.url = url;
        request.headers = {{"Content-Type", "application/json"}};
        request.body = nlohmann::json(std::move(signals)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        HttpResponse response = transport->post(request);
        if (!response.ok()) {
            clientLog().info("Telemetry signals not delivered (status " + std::to_string(response.status) + ")");
        }
    });
}

bool TelemetryDeckHttpClient::isConfigured() const {
    std::lock_guard lock(mutex_);
    return config_.has_value();
}

void TelemetryDeckHttpClient::signal(const std::string& name, const std::map<std::string, std::string>& parameters) {
    std::shared_ptr<SendQueue<nlohmann::json>> queue;
    nlohmann::json entry;
    {
        std::lock_guard lock(mutex_);
        if (!config_) return;
        entry = {{"appID", config_->appID},
                 {"clientUser", clientUser_},
                 {"sessionID", sessionId_},
                 {"type", name},
                 {"receivedAt", isoNow()},
                 {"isTestMode", config_->testMode ? "true" : "false"},
                 {"payload", parameters}};
        queue = queue_;
    }
    queue->push(std::move(entry));
}

}  // namespace zorel::platform
