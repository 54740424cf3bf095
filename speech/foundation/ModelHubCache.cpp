#include "speech/foundation/ModelHubCache.h"

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/ModelRegistry.h"
#include "speech/foundation/internal/AtomicFile.h"
#include "speech/foundation/internal/FileUtil.h"
#include "speech/foundation/internal/TextUtil.h"
#include "speech/foundation/internal/DownloadLog.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace brannowick::ModelHub {
namespace fs = std::filesystem;
namespace {

using internal::downloadLogger;

bool isDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool endsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::optional<std::string> readWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return out.str();
}

}  // namespace

std::optional<fs::path> applicationSupportDirectory() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return fs::path(xdg);
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share";
  return std::nullopt;
}

fs::path modelsRoot() {
  auto base = applicationSupportDirectory();
  if (!base) throw std::runtime_error("No user data folder is known (neither XDG_DATA_HOME nor HOME is set)");
  return *base / "Brannowick" / "Models";
}

std::string revision(Repo repo) { return ModelRegistry::resolveRevision(repoRemotePath(repo), repoRevision(repo)); }

bool revisionMatches(const fs::path& folder, const std::string& revision) {
  const auto content = readWhole(folder / kRevisionMarkerName);
  if (!content) return revision == "main";
  if (!internal::isValidUtf8(*content)) return false;
  return internal::trimWhitespace(*content) == revision;
}

void revisionMarker(const fs::path& folder, const std::string& revision) {
  ModelRegistry::encodedRevision(revision);  // refused before the folder is touched
  if (revisionMatches(folder, revision)) {
    fs::create_directories(folder);
    return;
  }
  if (internal::pathExists(folder)) fs::remove_all(folder);
  fs::create_directories(folder);
  if (revision != "main") internal::writeFileAtomically(folder / kRevisionMarkerName, revision + "\n");
}

void ensureDirectory(const fs::path& folder) {
  if (isDirectory(folder)) return;
  const fs::path absolute = folder.is_absolute() ? folder : fs::absolute(folder);
  fs::path current = absolute.root_path();
  for (const auto& component : absolute.relative_path()) {
    if (component.empty()) continue;
    current /= component;
    std::error_code ec;
    const auto status = fs::symlink_status(current, ec);
    if (status.type() == fs::file_type::not_found) {
      fs::create_directories(absolute);
      return;
    }
    if (!fs::is_directory(current, ec)) {
      downloadLogger().warning("Removing file blocking directory creation: " + current.string());
      fs::remove(current);
      fs::create_directory(current);
    }
  }
}

void validateModelBundle(const fs::path& url, const std::string& name) {
  if (!internal::pathExists(url))
    throw ModelBundleError(kFileNoSuchFileError, url, "Model file not found: " + name);
  if (!isDirectory(url))
    throw ModelBundleError(kFileReadCorruptFileError, url, "Model path is not a directory: " + name);
  if (!internal::pathExists(url / "coremldata.bin")) {
    downloadLogger().error("Missing coremldata.bin in " + name);
    throw ModelBundleError(kFileReadCorruptFileError, url / "coremldata.bin", "Missing coremldata.bin in model: " + name);
  }
}

std::vector<std::string> missingOrIncompleteFiles(const std::set<std::string>& required, const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& name : required) {
    const fs::path path = folder / name;
    if (endsWith(name, ".mlmodelc")) {
      try {
        validateModelBundle(path, name);
      } catch (const ModelBundleError&) {
        out.push_back(name);
        continue;
      }
      std::error_code ec;
      fs::recursive_directory_iterator it(path, ec), end;
      if (ec) continue;
      for (; it != end; it.increment(ec)) {
        if (ec) break;
        if (it->path().extension() == ".partial") {
          out.push_back(name);
          break;
        }
      }
    } else if (!internal::pathExists(path)) {
      out.push_back(name);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> missingFiles(const std::set<std::string>& required, const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& name : required)
    if (!internal::pathExists(folder / name)) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

void deleteCorruptedCache(const fs::path& folder) {
  std::error_code ec;
  if (!internal::pathExists(folder)) return;
  fs::remove_all(folder, ec);
  if (!ec) {
    downloadLogger().info("Successfully deleted corrupted cache at " + folder.string());
  } else if (ec != std::errc::no_such_file_or_directory) {
    downloadLogger().warning("Failed to delete cache: " + ec.message());
    downloadLogger().info("Will attempt to overwrite during re-download");
  }
}

std::vector<std::string> undersizedFiles(const std::vector<RemoteFile>& hubFiles, const fs::path& folder,
                                         const std::optional<std::string>& subPath) {
  std::vector<std::string> out;
  for (const auto& file : hubFiles) {
    if (file.size <= 0) continue;
    std::string relative = file.path;
    if (subPath && relative.rfind(*subPath + "/", 0) == 0) relative = relative.substr(subPath->size() + 1);
    std::error_code ec;
    auto size = fs::file_size(folder / relative, ec);
    const std::int64_t local = ec ? 0 : static_cast<std::int64_t>(size);
    if (local < file.size)
      out.push_back(relative + " (" + std::to_string(local) + "/" + std::to_string(file.size) + " bytes)");
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool matchesRequiredPath(const std::string& path, bool isDirectory, const std::vector<std::string>& requiredPaths) {
  for (const auto& e : requiredPaths) {
    if (path == e || path.rfind(e + "/", 0) == 0) return true;
    if (isDirectory && e.rfind(path + "/", 0) == 0) return true;
  }
  return false;
}

bool isUnlistedPlainFile(const std::string& name, const std::set<std::string>& listedNames) {
  if (endsWith(name, ".mlmodelc") || endsWith(name, ".mlpackage")) return false;
  const auto slash = name.rfind('/');
  return listedNames.count(slash == std::string::npos ? name : name.substr(slash + 1)) == 0;
}

void clearCache(Repo repo, const fs::path& root) {
  std::error_code ec;
  fs::remove_all(root / repoFolderName(repo), ec);
}

void clearAllCaches() {
  std::error_code ec;
  if (auto base = applicationSupportDirectory()) fs::remove_all(*base / "Brannowick" / "Models", ec);
  if (const char* home = std::getenv("HOME"); home && *home) fs::remove_all(fs::path(home) / ".cache" / "brannowick", ec);
  downloadLogger().info("All model caches cleared");
}

}  // namespace brannowick::ModelHub
