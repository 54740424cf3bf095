#pragma once
// Where models come from: the model hub's base address, override tables for
// repository paths and revisions, the hub's address builders, and the proxy
// settings taken from the environment.
//
//   auto url = ModelRegistry::fileURL("Tessermond/silero-vad-coreml", "config.json", "main");
//
// Thread-safe: the override and the tables are guarded by one mutex; the
// environment is read at every use.

#include "speech/foundation/HubSession.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace brannowick {

namespace ModelRegistry {

// Thrown when a composed address does not form a URL, or when a revision
// could not safely become part of one.
class Error : public std::runtime_error {
 public:
  explicit Error(std::string url)
      : std::runtime_error("Invalid URL construction: " + url), url_(std::move(url)) {}
  // url() is empty: the revision never became an address.
  static Error invalidRevision(const std::string& revision, const std::string& reason) {
    return Error("Invalid revision \"" + revision + "\": " + reason, Message{});
  }
  const std::string& url() const noexcept { return url_; }

 private:
  struct Message {};
  Error(const std::string& message, Message) : std::runtime_error(message) {}
  std::string url_;
};

// The default public hub address (scheme and host, no trailing "/").
inline constexpr const char* kDefaultBaseURL = "https://huggingface.co";

// The override, else $REGISTRY_URL, else $MODEL_REGISTRY_URL, else the default.
std::string baseURL();
void setBaseURL(std::optional<std::string> override);

using OverrideTable = std::map<std::string, std::string>;
OverrideTable repoPathOverrides();
void setRepoPathOverrides(OverrideTable table);
OverrideTable revisionOverrides();
void setRevisionOverrides(OverrideTable table);

std::string resolveRepoPath(const std::string& repoPath);
std::string resolveRevision(const std::string& repoPath, const std::string& defaultRevision);

// A revision (branch, tag, commit or "refs/pr/N") as it enters an address or
// the cache: each "/"-separated segment percent-encoded. Throws
// Error::invalidRevision for an empty revision, a leading "/", or an empty,
// "." or ".." segment, so a revision can never reach another repository's
// path on the hub.
std::string encodedRevision(const std::string& revision);

std::string fileURL(const std::string& repoPath, const std::string& filePath, const std::string& revision);
std::string apiModelsURL(const std::string& repoPath, const std::string& suffix);
std::string apiDatasetsURL(const std::string& datasetPath, const std::string& suffix);
std::string datasetFileURL(const std::string& datasetPath, const std::string& filePath,
                           const std::string& revision);
std::string datasetResolveBase(const std::string& datasetPath, const std::string& revision);

// scheme is "HTTPS" or "HTTP". None for an address without host and explicit port.
std::optional<ProxySettings> makeProxyConfiguration(const std::string& address, const std::string& scheme);
// From $https_proxy and $http_proxy; none when neither gives a proxy.
std::optional<ProxySettings> proxyDictionary();

}  // namespace ModelRegistry

}  // namespace brannowick
