#include "speech/foundation/HFTreeLister.h"

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/DownloadError.h"
#include "speech/foundation/ModelHub.h"
#include "speech/foundation/ModelHubDownload.h"
#include "speech/foundation/ModelRegistry.h"
#include "speech/foundation/internal/CurlUrl.h"
#include "speech/foundation/internal/TextUtil.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace brannowick::HFTreeLister {
namespace {

const AppLogger& logger() {
  static const AppLogger log("HFTreeLister");
  return log;
}

std::string lowercased(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

std::int64_t sizeOf(const nlohmann::json& entry) {
  const auto it = entry.find("size");
  if (it == entry.end()) return -1;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    return value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? static_cast<std::int64_t>(value)
               : -1;
  }
  if (it->is_number_float()) {
    const double value = it->get<double>();
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 9.0e18)
      return static_cast<std::int64_t>(value);
  }
  return -1;
}

// A hub listing is outside input: a tree nested without end, or pages without
// end, is reported as an invalid listing rather than followed. Real model
// repositories nest a few levels and hold at most some thousands of files.
constexpr std::size_t kMaxDepth = 32;
constexpr std::size_t kMaxEntries = 100000;
constexpr std::size_t kMaxPages = 10000;

struct Entry {
  std::string path;
  bool isDirectory = false;
  std::int64_t size = -1;
};

// One folder being listed: its remaining entries on the current page and the
// page to fetch after them.
struct Folder {
  std::string path;
  std::optional<std::string> next;
  std::vector<std::string> visited;
  std::vector<Entry> entries;
  std::size_t index = 0;
};

[[noreturn]] void refuseListing(const std::string& repository, const std::string& why) {
  logger().error("The listing of " + repository + " is invalid: " + why);
  throw DownloadError::invalidResponse();
}

// Reads one page into `folder`, keeping the entries that may be used.
void readPage(const std::string& repository, Folder& folder, const FetchOperation& fetch) {
  const std::string url = *folder.next;
  folder.next.reset();
  const std::string& path = folder.path;
  if (std::find(folder.visited.begin(), folder.visited.end(), url) != folder.visited.end()) {
    logger().warning("Pagination cursor for " + (path.empty() ? std::string("repo root") : path) + " repeats " + url +
                     "; stopping after " + std::to_string(folder.visited.size()) + " page(s).");
    return;
  }
  folder.visited.push_back(url);
  DataResult page = fetch(url);
  const long status = page.response.statusCode;
  if (status == 429 || status == 503) {
    throw DownloadError::rateLimited(
        static_cast<int>(status), "Rate limited while " +
                                      (path.empty() ? std::string("listing files") : "listing files in " + path) +
                                      " (HTTP " + std::to_string(status) + ")");
  }
  checkListingBody(page.body, path);
  nlohmann::json body;
  try {
    body = nlohmann::json::parse(page.body);
  } catch (const nlohmann::json::exception&) {
    throw DownloadError::invalidResponse();
  }
  if (!body.is_array() || !std::all_of(body.begin(), body.end(), [](const auto& e) { return e.is_object(); }))
    throw DownloadError::invalidResponse();
  folder.entries.clear();
  folder.index = 0;
  for (const auto& entry : body) {
    const auto pathIt = entry.find("path");
    const auto typeIt = entry.find("type");
    if (pathIt == entry.end() || !pathIt->is_string() || typeIt == entry.end() || !typeIt->is_string()) continue;
    std::string entryPath = pathIt->get<std::string>();
    const std::string type = typeIt->get<std::string>();
    if (type != "directory" && type != "file") continue;
    // Paths come from the network: only plain relative paths may reach the disk.
    if (!isSafeRepositoryPath(entryPath)) {
      logger().warning("Skipping unsafe path in listing of " + repository + ": " + internal::printable(entryPath));
      continue;
    }
    folder.entries.push_back(Entry{std::move(entryPath), type == "directory", sizeOf(entry)});
  }
  folder.next = nextPageURL(page.response);
}

// Depth first, in the order the hub lists entries; iterative so that the
// depth of the tree never becomes the depth of the call stack.
std::vector<RemoteFile> listFolders(const std::string& repository, const std::string& revision, const std::string& path,
                                    const IncludePredicate& include, const FetchOperation& fetch) {
  std::vector<RemoteFile> results;
  std::vector<Folder> open;
  std::size_t entries = 0, pages = 0;
  auto enter = [&](const std::string& folderPath) {
    if (open.size() >= kMaxDepth) refuseListing(repository, "folders nest deeper than " + std::to_string(kMaxDepth) + " levels");
    std::string treePath = "tree/" + ModelRegistry::encodedRevision(revision);
    if (!folderPath.empty()) treePath += "/" + folderPath;
    open.push_back(Folder{folderPath, ModelRegistry::apiModelsURL(repository, treePath), {}, {}, 0});
  };
  enter(path);
  while (!open.empty()) {
    Folder& folder = open.back();
    if (folder.index == folder.entries.size()) {
      if (!folder.next) {
        open.pop_back();
        continue;
      }
      if (++pages > kMaxPages) refuseListing(repository, "more than " + std::to_string(kMaxPages) + " pages");
      readPage(repository, folder, fetch);
      continue;
    }
    const Entry entry = folder.entries[folder.index++];
    if (++entries > kMaxEntries) refuseListing(repository, "more than " + std::to_string(kMaxEntries) + " entries");
    if (entry.isDirectory) {
      const bool beingListed = std::any_of(open.begin(), open.end(), [&](const Folder& f) { return f.path == entry.path; });
      if (beingListed) {
        logger().warning("Skipping folder " + entry.path + " that is already being listed");
        continue;
      }
      if (include(entry.path, true)) enter(entry.path);
    } else if (include(entry.path, false)) {
      results.push_back(RemoteFile{entry.path, entry.size});
    }
  }
  return results;
}

FetchOperation bind(const HubSession& session, std::stop_token stop) {
  return [&session, stop](const std::string& url) { return fetch(url, session, stop); };
}

}  // namespace

bool isSafeRepositoryPath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f || c == '\\') return false;
  std::size_t start = 0;
  while (true) {
    const auto slash = path.find('/', start);
    const auto segment = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::vector<RemoteFile> listTree(const std::string& repository, const std::string& revision, const std::string& path,
                                 const IncludePredicate& include, const FetchOperation& fetch) {
  return listFolders(repository, revision, path, include, fetch);
}

DataResult fetch(const std::string& url, const HubSession& session, std::stop_token stop) {
  if (ModelHub::offlineMode()) {
    std::string pathComponent;
    if (auto parsed = internal::parseUrl(url)) pathComponent = internal::urlPart(parsed.get(), CURLUPART_PATH).value_or("");
    throw DownloadError::networkDisabled("listTree(" + pathComponent + ")");
  }
  HttpRequest request;
  request.url = url;
  request.timeoutSeconds = 1800;
  ModelHub::authorize(request);
  return session.data(request, stop);
}

std::vector<RemoteFile> listRequired(const std::string& repository, const std::string& revision,
                                     const std::string& path, const std::optional<std::string>& subPath,
                                     const std::vector<std::string>& requiredPrefixes, const HubSession& session,
                                     std::stop_token stop) {
  return listTree(repository, revision, path,
                  [&](const std::string& p, bool isDirectory) {
                    return ModelHub::shouldInclude(p, isDirectory, subPath, requiredPrefixes);
                  },
                  bind(session, stop));
}

std::vector<RemoteFile> listIncluding(const std::string& repository, const std::string& revision,
                                      const std::string& path, const IncludePredicate& include,
                                      const HubSession& session, std::stop_token stop) {
  return listTree(repository, revision, path, include, bind(session, stop));
}

std::vector<RemoteFile> listExcluding(const std::string& repository, const std::string& revision,
                                      const std::string& path,
                                      const std::function<bool(const std::string&)>& shouldSkip,
                                      const HubSession& session, std::stop_token stop) {
  return listTree(repository, revision, path,
                  [&](const std::string& p, bool) { return !shouldSkip || !shouldSkip(p); }, bind(session, stop));
}

std::vector<RemoteFile> listFileNames(const std::string& repository, const std::string& revision,
                                      const std::string& path, const std::set<std::string>& fileNames,
                                      const HubSession& session, std::stop_token stop) {
  return listTree(repository, revision, path,
                  [&](const std::string& p, bool isDirectory) {
                    if (isDirectory) return false;
                    const auto slash = p.rfind('/');
                    return fileNames.count(slash == std::string::npos ? p : p.substr(slash + 1)) > 0;
                  },
                  bind(session, stop));
}

std::optional<std::string> nextPageURL(const HttpResponse& response) {
  const auto header = response.headers.value("Link");
  if (!header) return std::nullopt;
  const std::string& value = *header;
  std::size_t scan = 0;
  while (true) {
    const auto open = value.find('<', scan);
    if (open == std::string::npos) return std::nullopt;
    const auto close = value.find('>', open + 1);
    if (close == std::string::npos) return std::nullopt;
    const std::string candidate = value.substr(open + 1, close - open - 1);
    const auto comma = value.find(',', close + 1);
    const std::string parameters =
        lowercased(value.substr(close + 1, comma == std::string::npos ? std::string::npos : comma - close - 1));
    const auto rel = parameters.find("rel=");
    if (rel != std::string::npos) {
      std::string relation = parameters.substr(rel + 4);
      relation = relation.substr(0, relation.find(';'));
      relation = trimBlanks(relation);
      while (!relation.empty() && relation.front() == '"') relation.erase(relation.begin());
      while (!relation.empty() && relation.back() == '"') relation.pop_back();
      std::size_t start = 0;
      bool isNext = false;
      while (start <= relation.size()) {
        const auto space = relation.find(' ', start);
        const auto piece = relation.substr(start, space == std::string::npos ? std::string::npos : space - start);
        if (piece == "next") isNext = true;
        if (space == std::string::npos) break;
        start = space + 1;
      }
      if (isNext) {
        if (!isValidUrl(candidate)) return std::nullopt;
        return candidate;
      }
    }
    if (comma == std::string::npos) return std::nullopt;
    scan = comma + 1;
  }
}

void checkListingBody(std::string_view body, const std::string& path) {
  const auto head = body.substr(0, 512);
  if (internal::isValidUtf8(head)) {
    const std::string trimmed = internal::trimWhitespace(head);
    if (!trimmed.empty() && trimmed.front() == '<')
      throw DownloadError::htmlErrorResponse(path, internal::prefixCharacters(trimmed, 100));
    return;
  }
  if (ModelHub::isHTMLBody(body)) throw DownloadError::htmlErrorResponse(path, "");
}

}  // namespace brannowick::HFTreeLister
