#pragma once
// Lists the files of a model repository revision on the hub below a folder:
// the hub's tree pages (following "Link: rel=next") and accepted sub-folders,
// depth first, flattened into RemoteFile records.
//
// Entries whose path comes from the network are checked before use: absolute
// paths, empty, "." or ".." segments, backslashes and control characters are
// skipped with a warning, and a folder entry naming the folder being listed is
// not entered again. A listing that nests folders deeper than 32 levels, or
// holds more than 100,000 entries or 10,000 pages, is refused as
// DownloadError::invalidResponse, as is a page that is not JSON.
//
// Runs on the caller's thread, one request at a time; no shared state.

#include "speech/foundation/HubSession.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace brannowick {

struct RemoteFile {
  std::string path;        // repository-relative, "/"-separated
  std::int64_t size = -1;  // bytes; -1 when the hub gave none
  bool operator==(const RemoteFile&) const = default;
};

namespace HFTreeLister {

using IncludePredicate = std::function<bool(const std::string& path, bool isDirectory)>;
using FetchOperation = std::function<DataResult(const std::string& url)>;

// The general form. path: folder inside the repository, "" for the root.
std::vector<RemoteFile> listTree(const std::string& repository, const std::string& revision,
                                 const std::string& path, const IncludePredicate& include,
                                 const FetchOperation& fetch);

// The authorised GET of one listing page with the given session.
DataResult fetch(const std::string& url, const HubSession& session, std::stop_token stop = {});

// Entry point of the repository download: the required-file filter.
std::vector<RemoteFile> listRequired(const std::string& repository, const std::string& revision,
                                     const std::string& path, const std::optional<std::string>& subPath,
                                     const std::vector<std::string>& requiredPrefixes,
                                     const HubSession& session, std::stop_token stop = {});
// Entry point with an include closure.
std::vector<RemoteFile> listIncluding(const std::string& repository, const std::string& revision,
                                      const std::string& path, const IncludePredicate& include,
                                      const HubSession& session, std::stop_token stop = {});
// Entry point with an optional exclusion closure (true leaves a path out).
std::vector<RemoteFile> listExcluding(const std::string& repository, const std::string& revision,
                                      const std::string& path,
                                      const std::function<bool(const std::string&)>& shouldSkip,
                                      const HubSession& session, std::stop_token stop = {});
// Entry point with a set of file names: one folder level, files whose last
// path component is in the set.
std::vector<RemoteFile> listFileNames(const std::string& repository, const std::string& revision,
                                      const std::string& path, const std::set<std::string>& fileNames,
                                      const HubSession& session, std::stop_token stop = {});

// The next page's URL from the "Link" header; none when there is no rel=next.
std::optional<std::string> nextPageURL(const HttpResponse& response);
// Throws DownloadError::htmlErrorResponse for an HTML page instead of JSON.
void checkListingBody(std::string_view body, const std::string& path);
// Whether a path from a listing is safe to use below a local folder.
bool isSafeRepositoryPath(std::string_view path);

}  // namespace HFTreeLister

}  // namespace brannowick
