#pragma once
// A platform-style error value: a domain, a numeric code, a readable text and an
// optional underlying error. The package uses it where its callers classify
// errors by domain and code (HTTP status failures, transport failures, model
// bundle checks, user cancellation).
//
// Immutable after construction; safe to share between threads.

#include <exception>
#include <stdexcept>
#include <string>

namespace brannowick {

// Domain of errors that carry an HTTP status as their code.
inline constexpr const char* kHttpErrorDomain = "HTTP";
// Domain of transport errors (UrlError below).
inline constexpr const char* kUrlErrorDomain = "NSURLErrorDomain";
// Domain of file and model-bundle errors (codes below).
inline constexpr const char* kFileErrorDomain = "NSCocoaErrorDomain";

// Codes of kFileErrorDomain.
inline constexpr long kFileNoSuchFileError = 4;
inline constexpr long kFileReadCorruptFileError = 259;
inline constexpr long kUserCancelledError = 3072;

class DomainError : public std::runtime_error {
 public:
  DomainError(std::string domain, long code, const std::string& description,
              std::exception_ptr underlying = nullptr)
      : std::runtime_error(description), domain_(std::move(domain)), code_(code),
        underlying_(std::move(underlying)) {}

  const std::string& domain() const noexcept { return domain_; }
  long code() const noexcept { return code_; }
  const std::exception_ptr& underlying() const noexcept { return underlying_; }

  // An error of kHttpErrorDomain for a status, with the platform's generic text.
  static DomainError http(long status) {
    return DomainError(kHttpErrorDomain, status,
                       "The operation couldn\u2019t be completed. (HTTP error " +
                           std::to_string(status) + ".)");
  }

 private:
  std::string domain_;
  long code_;
  std::exception_ptr underlying_;
};

// Transport failures of a request (connection, name lookup, time-out, TLS...).
class UrlError : public DomainError {
 public:
  enum class Code : long {
    unknown = -1,
    cancelled = -999,
    badURL = -1000,
    timedOut = -1001,
    unsupportedURL = -1002,
    cannotFindHost = -1003,
    cannotConnectToHost = -1004,
    networkConnectionLost = -1005,
    dnsLookupFailed = -1006,
    tooManyRedirects = -1007,
    resourceUnavailable = -1008,
    notConnectedToInternet = -1009,
    badServerResponse = -1011,
    secureConnectionFailed = -1200,
    serverCertificateUntrusted = -1202,
    cannotWriteToFile = -3003,
  };

  UrlError(Code code, const std::string& description)
      : DomainError(kUrlErrorDomain, static_cast<long>(code), description), urlCode_(code) {}

  Code urlCode() const noexcept { return urlCode_; }

 private:
  Code urlCode_;
};

}  // namespace brannowick
