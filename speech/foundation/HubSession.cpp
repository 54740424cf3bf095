#include "speech/foundation/HubSession.h"

#include "speech/foundation/Cancellation.h"
#include "speech/foundation/DomainError.h"
#include "speech/foundation/internal/CurlHandles.h"
#include "speech/foundation/internal/CurlUrl.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <unistd.h>

namespace brannowick {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string trim(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

UrlError::Code urlCode(CURLcode code) {
  using C = UrlError::Code;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return C::timedOut;
    case CURLE_COULDNT_RESOLVE_HOST: return C::cannotFindHost;
    case CURLE_COULDNT_RESOLVE_PROXY: return C::dnsLookupFailed;
    case CURLE_COULDNT_CONNECT: return C::cannotConnectToHost;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return C::networkConnectionLost;
    case CURLE_SSL_CONNECT_ERROR: return C::secureConnectionFailed;
    case CURLE_PEER_FAILED_VERIFICATION: return C::serverCertificateUntrusted;
    case CURLE_URL_MALFORMAT: return C::badURL;
    case CURLE_UNSUPPORTED_PROTOCOL: return C::unsupportedURL;
    case CURLE_TOO_MANY_REDIRECTS: return C::tooManyRedirects;
    case CURLE_WRITE_ERROR: return C::cannotWriteToFile;
    case CURLE_ABORTED_BY_CALLBACK: return C::cancelled;
    case CURLE_WEIRD_SERVER_REPLY: return C::badServerResponse;
    default: return C::unknown;
  }
}

bool isRedirect(long status, const HttpHeaders& headers) {
  return (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
         headers.value("Location").has_value();
}

struct TransferContext {
  TransferCallbacks* callbacks = nullptr;
  CURL* easy = nullptr;
  HttpResponse pending;
  std::optional<HttpResponse> final;
  bool cancelledByCallback = false;
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* ctx = static_cast<TransferContext*>(user);
  const size_t length = size * count;
  std::string_view line(data, length);
  if (line.rfind("HTTP/", 0) == 0) {
    ctx->pending = HttpResponse{};
    return length;
  }
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(ctx->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status / 100 == 1 || isRedirect(status, ctx->pending.headers) || ctx->final) return length;
    ctx->pending.statusCode = status;
    char* effective = nullptr;
    if (curl_easy_getinfo(ctx->easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
      ctx->pending.url = effective;
    curl_off_t contentLength = -1;
    if (curl_easy_getinfo(ctx->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &contentLength) == CURLE_OK)
      ctx->pending.expectedContentLength = contentLength;
    ctx->final = ctx->pending;
    if (ctx->callbacks->onResponse && !ctx->callbacks->onResponse(*ctx->final)) {
      ctx->cancelledByCallback = true;
      return 0;
    }
    return length;
  }
  const auto colon = line.find(':');
  if (colon != std::string_view::npos)
    ctx->pending.headers.add(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  return length;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* ctx = static_cast<TransferContext*>(user);
  const size_t length = size * count;
  if (!ctx->final) return length;  // body of an interim response
  if (ctx->callbacks->onData && !ctx->callbacks->onData(std::string_view(data, length))) {
    ctx->cancelledByCallback = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

const ProxyEndpoint* proxyFor(const SessionConfiguration& configuration, const std::string& url) {
  if (!configuration.proxies) return nullptr;
  const bool https = url.size() >= 6 && equalsIgnoringCase(std::string_view(url).substr(0, 6), "https:");
  const auto& endpoint = https ? configuration.proxies->https : configuration.proxies->http;
  return endpoint ? &*endpoint : nullptr;
}

}  // namespace

void HttpHeaders::set(std::string name, std::string value) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const auto& e) { return equalsIgnoringCase(e.first, name); }),
                 entries_.end());
  entries_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::add(std::string name, std::string value) { entries_.emplace_back(std::move(name), std::move(value)); }

std::optional<std::string> HttpHeaders::value(std::string_view name) const {
  for (const auto& [key, value] : entries_)
    if (equalsIgnoringCase(key, name)) return value;
  return std::nullopt;
}

HubSession::HubSession(SessionConfiguration configuration) : configuration_(std::move(configuration)) {}

std::optional<HttpResponse> HubSession::perform(const HttpRequest& request, TransferCallbacks& callbacks,
                                                std::stop_token stop) const {
  throwIfCancelled(stop);
  initCurlOnce();
  internal::CurlEasyPtr easy(curl_easy_init());
  internal::CurlMultiPtr multi(curl_multi_init());
  if (!easy || !multi) throw UrlError(UrlError::Code::unknown, "Could not create a transfer");

  TransferContext ctx;
  ctx.callbacks = &callbacks;
  ctx.easy = easy.get();
  char errorBuffer[CURL_ERROR_SIZE] = {};

  internal::CurlSlistPtr headers;
  for (const auto& [name, value] : request.headers.entries()) {
    const std::string line = name + ": " + value;
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (!next) throw UrlError(UrlError::Code::unknown, "Could not build the request headers");
    headers.release();
    headers.reset(next);
  }

  // Whole seconds; the idle time-out ends a transfer that moves no byte for that long.
  const long idleSeconds = std::max(1L, static_cast<long>(std::ceil(request.timeoutSeconds)));
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 20L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Brannowick/1.0");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, idleSeconds);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, idleSeconds);
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &ctx);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &ctx);
  // Proxies come from the session only: an explicit value (or "" for none)
  // keeps libcurl from reading proxy variables of the environment itself.
  std::string proxy;
  if (const auto* endpoint = proxyFor(configuration_, request.url))
    proxy = "http://" + endpoint->host + ":" + std::to_string(endpoint->port);
  curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(e, CURLOPT_NOPROXY, "");

  curl_multi_add_handle(multi.get(), e);
  std::stop_callback wake(stop, [m = multi.get()] { curl_multi_wakeup(m); });
  const auto tick = std::max(std::chrono::milliseconds(1), callbacks.tickInterval);
  auto nextTick = std::chrono::steady_clock::now() + tick;
  CURLcode result = CURLE_OK;
  bool done = false;
  while (!done) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg == CURLMSG_DONE) {
        result = message->data.result;
        done = true;
      }
    }
    if (done) break;
    if (stop.stop_requested() || ctx.cancelledByCallback) break;
    const auto now = std::chrono::steady_clock::now();
    if (now >= nextTick) {
      nextTick = now + tick;
      if (callbacks.onTick && !callbacks.onTick()) {
        ctx.cancelledByCallback = true;
        break;
      }
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - now);
    curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(std::max<long long>(1, wait.count())), nullptr);
  }
  curl_multi_remove_handle(multi.get(), e);

  // A transfer that completed stands, whatever was requested after it.
  if (!done || result != CURLE_OK) {
    if (ctx.cancelledByCallback) throw UrlError(UrlError::Code::cancelled, "cancelled");
    if (stop.stop_requested()) throw CancellationError();
  }
  if (!done) throw UrlError(UrlError::Code::unknown, "The transfer could not be run.");
  if (result != CURLE_OK) {
    std::string text = curl_easy_strerror(result);
    if (errorBuffer[0]) text += std::string(": ") + errorBuffer;
    throw UrlError(urlCode(result), text);
  }
  return ctx.final;
}

DataResult HubSession::data(const HttpRequest& request, std::stop_token stop) const {
  DataResult result;
  TransferCallbacks callbacks;
  callbacks.onData = [&](std::string_view chunk) {
    result.body.append(chunk);
    return true;
  };
  callbacks.tickInterval = std::chrono::milliseconds(200);
  auto response = perform(request, callbacks, stop);
  if (!response) throw UrlError(UrlError::Code::badServerResponse, "The server sent no response.");
  result.response = std::move(*response);
  return result;
}

FileResult HubSession::download(const HttpRequest& request, std::stop_token stop) const {
  std::error_code ec;
  auto pattern = (std::filesystem::temp_directory_path(ec) / "brannowick-download-XXXXXX").string();
  if (ec) pattern = "/tmp/brannowick-download-XXXXXX";
  const int fd = ::mkstemp(pattern.data());  // exclusive, mode 0600
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "Could not create a temporary file");
  const std::filesystem::path file(pattern);
  std::optional<std::system_error> writeError;
  TransferCallbacks callbacks;
  callbacks.onData = [&](std::string_view chunk) {
    while (!chunk.empty()) {
      const ssize_t n = ::write(fd, chunk.data(), chunk.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        writeError.emplace(errno, std::generic_category(), "Could not write " + file.string());
        return false;
      }
      chunk.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  };
  callbacks.tickInterval = std::chrono::milliseconds(200);
  try {
    auto response = perform(request, callbacks, stop);
    ::close(fd);
    if (!response) throw UrlError(UrlError::Code::badServerResponse, "The server sent no response.");
    return FileResult{file, std::move(*response)};
  } catch (...) {
    ::close(fd);
    std::filesystem::remove(file, ec);
    if (writeError) throw *writeError;
    throw;
  }
}

std::string percentEncodePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (unsigned char c : path) {
    const bool allowed = std::isalnum(c) || std::strchr("-._~!$&'()*+,;=:@/", c) != nullptr;
    if (allowed && c != 0) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

bool isValidUrl(const std::string& text) {
  for (unsigned char c : text)
    if (c <= 0x20 || c >= 0x7f) return false;  // spaces, controls and raw non-ASCII must be encoded
  auto url = internal::parseUrl(text);
  return url && internal::urlPart(url.get(), CURLUPART_HOST).has_value();
}

}  // namespace brannowick
