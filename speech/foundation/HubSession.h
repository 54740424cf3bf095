#pragma once
// HTTP(S) transfers of the speech package over libcurl: the stand-in for a URL
// session. A session holds a configuration (the proxies of the model registry)
// and runs requests with it; every transfer follows redirects, treats the
// request's time-out as an idle time-out (no data for that long) and uses
// exactly the session's proxies, never proxy variables of its own finding.
//
//   HubSession session(SessionConfiguration{ModelRegistry::proxyDictionary()});
//   auto [body, response] = session.data(HttpRequest{url}, stop);
//
// Thread-safe: a session is immutable and each call uses its own handles.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brannowick {

struct ProxyEndpoint {
  std::string host;
  int port = 0;
  bool operator==(const ProxyEndpoint&) const = default;
};

// The proxies of a session, per scheme of the requested URL.
struct ProxySettings {
  std::optional<ProxyEndpoint> https;
  std::optional<ProxyEndpoint> http;

  bool empty() const { return !https && !http; }
  void merge(const ProxySettings& other) {
    if (other.https) https = other.https;
    if (other.http) http = other.http;
  }
  bool operator==(const ProxySettings&) const = default;
};

struct SessionConfiguration {
  std::optional<ProxySettings> proxies;  // none: no proxy at all
  bool operator==(const SessionConfiguration&) const = default;
};

// Header fields; names compare without regard to case.
class HttpHeaders {
 public:
  void set(std::string name, std::string value);
  void add(std::string name, std::string value);
  std::optional<std::string> value(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
  void clear() { entries_.clear(); }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

struct HttpRequest {
  std::string url;
  HttpHeaders headers;
  double timeoutSeconds = 60;  // idle time-out: seconds without progress before failing
};

struct HttpResponse {
  long statusCode = 0;
  HttpHeaders headers;
  std::string url;                        // the final URL after redirects
  std::int64_t expectedContentLength = -1;  // -1 when unknown
};

struct DataResult {
  std::string body;
  HttpResponse response;
};

struct FileResult {
  std::filesystem::path temporaryFile;  // owned by the caller from now on
  HttpResponse response;
};

// Callbacks of one low-level transfer, all on the calling thread.
struct TransferCallbacks {
  // The final response (after redirects), before its body. false cancels.
  std::function<bool(const HttpResponse&)> onResponse;
  // One body chunk of the final response. false cancels.
  std::function<bool(std::string_view)> onData;
  // Called about every tickInterval while the transfer runs. false cancels.
  std::function<bool()> onTick;
  std::chrono::milliseconds tickInterval{50};
};

class HubSession {
 public:
  explicit HubSession(SessionConfiguration configuration = {});

  const SessionConfiguration& configuration() const { return configuration_; }

  // GET with the whole body in memory.
  DataResult data(const HttpRequest& request, std::stop_token stop = {}) const;
  // GET with the body in a new temporary file (created exclusively, mode 0600).
  FileResult download(const HttpRequest& request, std::stop_token stop = {}) const;

  // One transfer with callbacks. Returns the final response, or none when the
  // transfer ended without one. Throws UrlError for transport failures and for
  // transfers a callback cancelled (code cancelled), CancellationError when
  // stop was requested.
  std::optional<HttpResponse> perform(const HttpRequest& request, TransferCallbacks& callbacks,
                                      std::stop_token stop = {}) const;

 private:
  SessionConfiguration configuration_;
};

// Percent-encodes everything outside the URL-path-allowed characters ("/" stays).
std::string percentEncodePath(std::string_view path);
// Whether text parses as an absolute URL with a scheme.
bool isValidUrl(const std::string& text);

}  // namespace brannowick
