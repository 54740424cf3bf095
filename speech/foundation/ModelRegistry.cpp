#include "speech/foundation/ModelRegistry.h"

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/internal/CurlUrl.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace brannowick::ModelRegistry {
namespace {

struct State {
  std::mutex mutex;  // guards every field below
  std::optional<std::string> baseOverride;
  OverrideTable repoPaths;
  OverrideTable revisions;
};

State& state() {
  static State* s = new State();
  return *s;
}

const AppLogger& logger() {
  static const AppLogger log("ModelRegistry");
  return log;
}

std::size_t characterCount(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The value and the unmatched rest ("" for an exact match, "/..." for a prefix match).
std::optional<std::pair<std::string, std::string>> lookup(const OverrideTable& table, const std::string& path) {
  std::vector<const std::pair<const std::string, std::string>*> entries;
  for (const auto& e : table) entries.push_back(&e);
  std::stable_sort(entries.begin(), entries.end(), [](auto* a, auto* b) {
    return characterCount(a->first) > characterCount(b->first);
  });
  for (const auto* e : entries) {
    if (path == e->first) return std::make_pair(e->second, std::string());
    if (path.size() > e->first.size() && path.compare(0, e->first.size(), e->first) == 0 &&
        path[e->first.size()] == '/')
      return std::make_pair(e->second, path.substr(e->first.size()));
  }
  return std::nullopt;
}

std::string checked(std::string url) {
  if (!isValidUrl(url)) throw Error(std::move(url));
  return url;
}

// The address with any user information hidden, for log lines.
std::string redactCredentials(const std::string& address) {
  const auto scheme = address.find("://");
  const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const auto end = address.find('/', start);
  const auto at = address.rfind('@', end == std::string::npos ? std::string::npos : end);
  if (at == std::string::npos || at < start) return address;
  return address.substr(0, start) + "<redacted>" + address.substr(at);
}

}  // namespace

std::string baseURL() {
  {
    std::lock_guard lock(state().mutex);
    if (state().baseOverride) return *state().baseOverride;
  }
  if (const char* v = std::getenv("REGISTRY_URL")) return v;
  if (const char* v = std::getenv("MODEL_REGISTRY_URL")) return v;
  return kDefaultBaseURL;
}

void setBaseURL(std::optional<std::string> override) {
  std::lock_guard lock(state().mutex);
  state().baseOverride = std::move(override);
}

OverrideTable repoPathOverrides() {
  std::lock_guard lock(state().mutex);
  return state().repoPaths;
}
void setRepoPathOverrides(OverrideTable table) {
  std::lock_guard lock(state().mutex);
  state().repoPaths = std::move(table);
}
OverrideTable revisionOverrides() {
  std::lock_guard lock(state().mutex);
  return state().revisions;
}
void setRevisionOverrides(OverrideTable table) {
  std::lock_guard lock(state().mutex);
  state().revisions = std::move(table);
}

std::string resolveRepoPath(const std::string& repoPath) {
  const auto table = repoPathOverrides();
  if (auto match = lookup(table, repoPath)) return match->first + match->second;
  return repoPath;
}

std::string resolveRevision(const std::string& repoPath, const std::string& defaultRevision) {
  const auto table = revisionOverrides();
  if (auto match = lookup(table, repoPath)) return match->first;
  return defaultRevision;
}

std::string encodedRevision(const std::string& revision) {
  if (revision.empty()) throw Error::invalidRevision(revision, "it is empty");
  if (revision.front() == '/') throw Error::invalidRevision(revision, "it starts with \"/\"");
  std::size_t start = 0;
  while (true) {
    const auto slash = revision.find('/', start);
    const auto segment = revision.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (segment.empty() || segment == "." || segment == "..")
      throw Error::invalidRevision(revision, "it has an empty, \".\" or \"..\" segment");
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return percentEncodePath(revision);
}

std::string fileURL(const std::string& repoPath, const std::string& filePath, const std::string& revision) {
  return checked(baseURL() + "/" + resolveRepoPath(repoPath) + "/resolve/" + encodedRevision(revision) + "/" + filePath);
}
std::string apiModelsURL(const std::string& repoPath, const std::string& suffix) {
  return checked(baseURL() + "/api/models/" + resolveRepoPath(repoPath) + "/" + suffix);
}
std::string apiDatasetsURL(const std::string& datasetPath, const std::string& suffix) {
  return checked(baseURL() + "/api/datasets/" + datasetPath + "/" + suffix);
}
std::string datasetFileURL(const std::string& datasetPath, const std::string& filePath, const std::string& revision) {
  return checked(baseURL() + "/datasets/" + datasetPath + "/resolve/" + encodedRevision(revision) + "/" + filePath);
}
std::string datasetResolveBase(const std::string& datasetPath, const std::string& revision) {
  return baseURL() + "/datasets/" + datasetPath + "/resolve/" + encodedRevision(revision);
}

std::optional<ProxySettings> makeProxyConfiguration(const std::string& address, const std::string& scheme) {
  auto url = internal::parseUrl(address);
  std::optional<std::string> host;
  std::optional<std::string> port;
  if (url) {
    host = internal::urlPart(url.get(), CURLUPART_HOST);
    port = internal::urlPart(url.get(), CURLUPART_PORT);
  }
  if (!host || host->empty() || !port) {
    // A proxy address may carry a password: it never reaches the log.
    logger().warning("Invalid " + scheme + " proxy URL: " + redactCredentials(address));
    return std::nullopt;
  }
  ProxyEndpoint endpoint{*host, std::atoi(port->c_str())};
  ProxySettings settings;
  if (scheme == "HTTPS") settings.https = endpoint;
  else if (scheme == "HTTP") settings.http = endpoint;
  else return std::nullopt;
  logger().info("Configured " + scheme + " proxy: " + endpoint.host + ":" + std::to_string(endpoint.port));
  return settings;
}

std::optional<ProxySettings> proxyDictionary() {
  ProxySettings merged;
  if (const char* v = std::getenv("https_proxy"))
    if (auto s = makeProxyConfiguration(v, "HTTPS")) merged.merge(*s);
  if (const char* v = std::getenv("http_proxy"))
    if (auto s = makeProxyConfiguration(v, "HTTP")) merged.merge(*s);
  if (merged.empty()) return std::nullopt;
  return merged;
}

}  // namespace brannowick::ModelRegistry
