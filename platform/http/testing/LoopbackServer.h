#pragma once
// Test helper: an HTTP server on 127.0.0.1 (a free port chosen by the OS) that
// records every request and answers with a configurable status and body.
// Tests of the reporting clients point them at it; nothing leaves the machine.
//
// Thread-safety: thread-safe; requests are served on the server's own thread.
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zorel::platform::testkit {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string query;
    std::multimap<std::string, std::string> headers;
    std::string body;

    std::string header(const std::string& name) const {
        for (const auto& [k, v] : headers) {
            if (k.size() == name.size() &&
                std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                })) {
                return v;
            }
        }
        return {};
    }
};

class LoopbackServer {
public:
    LoopbackServer() {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            RecordedRequest r{req.method, req.path, {}, {}, req.body};
            for (const auto& [k, v] : req.params) {
                r.query += (r.query.empty() ? "" : "&") + k + "=" + v;
            }
            for (const auto& [k, v] : req.headers) r.headers.emplace(k, v);
            std::lock_guard lock(mutex_);
            auto it = responses_.find(req.path);
            const auto& reply = it != responses_.end() ? it->second : defaultReply_;
            res.status = reply.first;
            res.set_content(reply.second, "application/json");
            requests_.push_back(std::move(r));
            cv_.notify_all();
        };
        server_.Post(R"(.*)", handler);
        server_.Get(R"(.*)", handler);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~LoopbackServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void respond(const std::string& path, int status, std::string body = "{}") {
        std::lock_guard lock(mutex_);
        responses_[path] = {status, std::move(body)};
    }
    void respondByDefault(int status, std::string body = "{}") {
        std::lock_guard lock(mutex_);
        defaultReply_ = {status, std::move(body)};
    }

    // Waits (bounded) until at least `count` requests arrived; returns them all.
    std::vector<RecordedRequest> waitForRequests(size_t count,
                                                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
        return requests_;
    }

    std::vector<RecordedRequest> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<RecordedRequest> requests_;
    std::map<std::string, std::pair<int, std::string>> responses_;
    std::pair<int, std::string> defaultReply_{200, "{}"};
};

}  // namespace zorel::platform::testkit
