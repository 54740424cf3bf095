#include "platform/defaults/JsonFileUserDefaults.h"

#include "platform/defaults/internal/DefaultsFileCodec.h"
#include "platform/log/UnifiedLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zorel::platform {
namespace {

const Logger& log() {
  static const Logger logger("com.tolqa.zorel2", "UserDefaults");
  return logger;
}

std::string errnoText(int err) { return std::strerror(err); }

}  // namespace

std::filesystem::path JsonFileUserDefaults::defaultFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
    return std::filesystem::path(xdg) / "zorel";
  const char* home = std::getenv("HOME");
  std::filesystem::path base = (home && *home) ? std::filesystem::path(home) : std::filesystem::path("/tmp");
  return base / ".config" / "zorel";
}

JsonFileUserDefaults& JsonFileUserDefaults::standard() {
  static auto* instance = new JsonFileUserDefaults(std::string(kStandardSuite));
  return *instance;
}

JsonFileUserDefaults::JsonFileUserDefaults(std::filesystem::path folder, std::string suiteName)
    : path_(std::move(folder) / (suiteName + ".json")) {
  std::lock_guard lock(mutex_);
  loadLocked();
}

JsonFileUserDefaults::JsonFileUserDefaults(std::string suiteName)
    : JsonFileUserDefaults(defaultFolder(), std::move(suiteName)) {}

std::optional<DefaultsValue> JsonFileUserDefaults::object(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> JsonFileUserDefaults::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [k, v] : values_) out.push_back(k);
  return out;
}

std::optional<std::string> JsonFileUserDefaults::lastPersistenceError() const {
  std::lock_guard lock(mutex_);
  return persistenceError_;
}

bool JsonFileUserDefaults::synchronize() {
  std::vector<std::string> changed;
  bool ok;
  {
    std::lock_guard lock(mutex_);
    auto before = values_;
    ok = loadLocked();
    for (const auto& [k, v] : before) {
      auto it = values_.find(k);
      if (it == values_.end() || !(it->second == v)) changed.push_back(k);
    }
    for (const auto& [k, v] : values_)
      if (before.find(k) == before.end()) changed.push_back(k);
  }
  for (const auto& k : changed) notify(k);
  return ok;
}

JsonFileUserDefaults::FileStamp JsonFileUserDefaults::currentStamp() const {
  struct stat st;
  if (::stat(path_.c_str(), &st) != 0) return {};
  FileStamp stamp;
  stamp.inode = st.st_ino;
  stamp.size = static_cast<unsigned long long>(st.st_size);
  stamp.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  stamp.exists = true;
  return stamp;
}

void JsonFileUserDefaults::mergeExternalChangesLocked() {
  if (currentStamp() == lastStamp_) return;
  auto mine = values_;
  if (!loadLocked()) {
    values_ = std::move(mine);  // unreadable: keep what this process knows
  }
}

void JsonFileUserDefaults::doSet(std::string_view key, DefaultsValue value) {
  std::lock_guard lock(mutex_);
  mergeExternalChangesLocked();
  values_.insert_or_assign(std::string(key), std::move(value));
  saveLocked();
}

void JsonFileUserDefaults::doRemove(std::string_view key) {
  std::lock_guard lock(mutex_);
  mergeExternalChangesLocked();
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  saveLocked();
}

// Returns false only when an existing file could not be read or parsed; the
// in-memory values then stay as they were (empty at construction).
bool JsonFileUserDefaults::loadLocked() {
  std::error_code ec;
  lastStamp_ = currentStamp();
  if (!lastStamp_.exists) {
    values_.clear();
    return true;
  }
  if (!std::filesystem::is_regular_file(path_, ec)) {
    log().error("The settings path " + path_.string() + " is not a file");
    return false;
  }
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    log().error("Could not open the settings file " + path_.string());
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  try {
    DecodedDefaults decoded = decodeDefaultsFile(buffer.str());
    for (const auto& dropped : decoded.dropped)
      log().error("The setting \"" + dropped.key + "\" in " + path_.string() + " could not be read (" + dropped.reason +
                  "); it was left out and the other settings were kept");
    values_ = std::move(decoded.values);
    return true;
  } catch (const std::exception& e) {
    // Keep the unreadable file for the user instead of overwriting it with the next save.
    auto aside = path_;
    aside += ".corrupt";
    std::filesystem::rename(path_, aside, ec);
    lastStamp_ = currentStamp();
    log().error("The settings file " + path_.string() + " could not be read (" + e.what() +
                "); it was moved to " + aside.string() + " and the settings start empty");
    return false;
  }
}

void JsonFileUserDefaults::saveLocked() {
  const std::string text = encodeDefaultsFile(values_);

  std::error_code ec;
  std::filesystem::create_directories(path_.parent_path(), ec);
  std::string tmpl = (path_.parent_path() / ("." + path_.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    persistenceError_ = "Could not create a temporary settings file: " + errnoText(errno);
    log().error(*persistenceError_);
    return;
  }
  ::fchmod(fd, 0600);
  const char* p = text.data();
  std::size_t left = text.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  int err = errno;
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    err = errno;
  }
  ::close(fd);
  if (ok && ::rename(tmpl.c_str(), path_.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmpl.c_str());
    persistenceError_ = "Could not save the settings file " + path_.string() + ": " + errnoText(err);
    log().error(*persistenceError_);
    return;
  }
  persistenceError_.reset();
  lastStamp_ = currentStamp();
}

}  // namespace zorel::platform
