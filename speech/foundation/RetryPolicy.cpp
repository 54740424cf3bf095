#include "speech/foundation/RetryPolicy.h"

#include "speech/foundation/DomainError.h"
#include "speech/foundation/DownloadError.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>

namespace brannowick::RetryPolicy {
namespace {

std::mutex gSleeperMutex;  // guards gSleeper
Sleeper gSleeper;

void realSleep(std::chrono::nanoseconds duration, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any cv;
  std::unique_lock lock(mutex);
  cv.wait_for(lock, stop, duration, [] { return false; });
  throwIfCancelled(stop);
}

std::optional<int> monthIndex(std::string_view name) {
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i)
    if (kMonths[i] == name) return i;
  return std::nullopt;
}

bool isWeekday(std::string_view name) {
  for (std::string_view d : {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"})
    if (d == name) return true;
  return false;
}

// "EEE, dd MMM yyyy HH:mm:ss zzz" in GMT.
std::optional<std::time_t> parseHttpDate(const std::string& value) {
  char weekday[4] = {}, month[4] = {}, zone[8] = {};
  int day = 0, year = 0, hour = 0, minute = 0, second = 0, consumed = 0;
  if (std::sscanf(value.c_str(), "%3[A-Za-z], %2d %3[A-Za-z] %4d %2d:%2d:%2d %7s%n", weekday, &day, month, &year,
                  &hour, &minute, &second, zone, &consumed) != 8)
    return std::nullopt;
  if (static_cast<std::size_t>(consumed) != value.size()) return std::nullopt;
  if (!isWeekday(weekday) || (std::string_view(zone) != "GMT" && std::string_view(zone) != "UTC")) return std::nullopt;
  const auto m = monthIndex(month);
  if (!m || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 || year < 1000) return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = *m;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return ::timegm(&tm);
}

bool isTransientUrlCode(UrlError::Code code) {
  using C = UrlError::Code;
  switch (code) {
    case C::timedOut:
    case C::cannotConnectToHost:
    case C::cannotFindHost:
    case C::networkConnectionLost:
    case C::notConnectedToInternet:
    case C::dnsLookupFailed:
    case C::secureConnectionFailed:
    case C::resourceUnavailable: return true;
    case C::unknown:
    case C::cancelled:
    case C::badURL:
    case C::unsupportedURL:
    case C::tooManyRedirects:
    case C::badServerResponse:
    case C::serverCertificateUntrusted:
    case C::cannotWriteToFile: return false;
  }
  return false;
}

}  // namespace

bool isTransient(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const UrlError& e) {
    return isTransientUrlCode(e.urlCode());
  } catch (const DownloadError& e) {
    switch (e.kind()) {
      case DownloadError::Kind::rateLimited:
      case DownloadError::Kind::stalled:
      case DownloadError::Kind::invalidArtifact: return true;
      case DownloadError::Kind::downloadFailed:
        try {
          if (e.underlying()) std::rethrow_exception(e.underlying());
        } catch (const DomainError& u) {
          return u.domain() == kHttpErrorDomain && u.code() >= 500 && u.code() <= 599;
        } catch (...) {
        }
        return false;
      case DownloadError::Kind::modelNotFound:
      case DownloadError::Kind::htmlErrorResponse:
      case DownloadError::Kind::networkDisabled:
      case DownloadError::Kind::modelMissing:
      case DownloadError::Kind::invalidResponse: return false;
    }
    return false;
  } catch (...) {
    return false;
  }
}

bool isCancellation(const std::exception_ptr& error) {
  std::set<const void*> visited;
  std::exception_ptr current = error;
  while (current) {
    try {
      std::rethrow_exception(current);
    } catch (const CancellationError&) {
      return true;
    } catch (const DomainError& e) {
      if (e.domain() == kUrlErrorDomain && e.code() == static_cast<long>(UrlError::Code::cancelled)) return true;
      if (e.domain() == kFileErrorDomain && e.code() == kUserCancelledError) return true;
      const std::exception_ptr& next = e.underlying();
      if (!next) return false;
      // The identity of the underlying error object: a cycle ends the walk.
      const void* identity = nullptr;
      try {
        std::rethrow_exception(next);
      } catch (const std::exception& inner) {
        identity = &inner;
      } catch (...) {
        return false;
      }
      if (!visited.insert(identity).second) return false;
      current = next;
      continue;
    } catch (...) {
      return false;
    }
  }
  return false;
}

std::optional<double> parseRetryAfter(const HttpResponse& response) {
  return parseRetryAfter(response, std::chrono::system_clock::now());
}

std::optional<double> parseRetryAfter(const HttpResponse& response, std::chrono::system_clock::time_point now) {
  const auto header = response.headers.value("Retry-After");
  if (!header) return std::nullopt;
  const std::string& value = *header;
  if (!value.empty()) {
    std::string_view digits(value);
    const bool plus = digits.front() == '+';
    if (plus) digits.remove_prefix(1);
    double seconds = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
    if (!digits.empty() && !(plus && digits.front() == '-') && ec == std::errc() &&
        end == digits.data() + digits.size())
      return (std::isnan(seconds) || seconds < 0) ? 0.0 : seconds;
  }
  if (auto date = parseHttpDate(value)) {
    const double distance =
        std::chrono::duration<double>(std::chrono::system_clock::from_time_t(*date) - now).count();
    return distance > 0 ? distance : 0.0;
  }
  return std::nullopt;
}

Sleeper defaultSleeper() {
  std::lock_guard lock(gSleeperMutex);
  if (gSleeper) return gSleeper;
  return &realSleep;
}

void setDefaultSleeper(Sleeper sleeper) {
  std::lock_guard lock(gSleeperMutex);
  gSleeper = std::move(sleeper);
}

void withRetryImpl(const std::string& description, int maxAttempts, const AppLogger& logger, double baseDelay,
                   const std::function<void(int)>& operation, std::stop_token stop, const Sleeper& sleeper) {
  maxAttempts = std::max(1, maxAttempts);
  const Sleeper sleep = sleeper ? sleeper : defaultSleeper();
  for (int attempt = 1;; ++attempt) {
    std::exception_ptr error;
    double hint = 0;
    try {
      operation(attempt);
      return;
    } catch (const RetryAfterHint& h) {
      error = h.underlying();
      hint = h.retryAfter();
    } catch (...) {
      error = std::current_exception();
    }
    if (attempt >= maxAttempts || !isTransient(error)) std::rethrow_exception(error);
    const double delay = baseDelay * std::pow(2.0, attempt - 1);
    hint = std::min(hint, 30.0);
    const double wait = std::max(delay, hint);
    char formatted[64];
    std::snprintf(formatted, sizeof formatted, "%.1f", wait);
    logger.warning("Download attempt " + std::to_string(attempt) + " for " + description +
                   " failed: " + describeError(error) + ". Retrying in " + formatted + "s" +
                   (delay < hint ? " (server Retry-After)" : "") + ".");
    sleep(std::chrono::nanoseconds(static_cast<long long>(wait * 1e9)), stop);
    throwIfCancelled(stop);
  }
}

}  // namespace brannowick::RetryPolicy
