#include "platform/defaults/JsonFileUserDefaults.h"

#include "platform/log/UnifiedLog.h"

#include <nlohmann/json.hpp>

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

using nlohmann::json;

const Logger& log() {
  static const Logger logger("com.tolqa.zorel2", "UserDefaults");
  return logger;
}

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const DefaultsData& data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    std::uint32_t n = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kB64[(n >> 18) & 63];
    out += kB64[(n >> 12) & 63];
    out += kB64[(n >> 6) & 63];
    out += kB64[n & 63];
  }
  if (i < data.size()) {
    std::uint32_t n = data[i] << 16;
    if (i + 1 < data.size()) n |= data[i + 1] << 8;
    out += kB64[(n >> 18) & 63];
    out += kB64[(n >> 12) & 63];
    out += (i + 1 < data.size()) ? kB64[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<DefaultsData> base64Decode(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  auto val = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  DefaultsData out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int j = 0; j < 4; ++j) {
      char c = text[i + j];
      if (c == '=' && i + 4 == text.size() && j >= 2) {
        v[j] = 0;
        ++pad;
      } else {
        if (pad) return std::nullopt;
        v[j] = val(c);
        if (v[j] < 0) return std::nullopt;
      }
    }
    std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

bool isReservedWrapperKey(const std::string& k) {
  return k == "$data" || k == "$date" || k == "$dict";
}

json encode(const DefaultsValue& value) {
  return std::visit(
      [](const auto& v) -> json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, DefaultsData>) {
          return json{{"$data", base64Encode(v)}};
        } else if constexpr (std::is_same_v<T, DefaultsDate>) {
          return json{{"$date", v.secondsSinceReferenceDate}};
        } else if constexpr (std::is_same_v<T, DefaultsArray>) {
          json arr = json::array();
          for (const auto& e : v) arr.push_back(encode(e));
          return arr;
        } else if constexpr (std::is_same_v<T, DefaultsDictionary>) {
          json obj = json::object();
          bool reserved = false;
          for (const auto& [k, e] : v) {
            obj[k] = encode(e);
            reserved = reserved || isReservedWrapperKey(k);
          }
          if (reserved) return json{{"$dict", std::move(obj)}};
          return obj;
        } else {
          return json(v);
        }
      },
      value.storage());
}

// Throws std::runtime_error on a value the format does not allow.
DefaultsValue decode(const json& j) {
  switch (j.type()) {
    case json::value_t::boolean: return DefaultsValue(j.get<bool>());
    case json::value_t::number_integer: return DefaultsValue(j.get<std::int64_t>());
    case json::value_t::number_unsigned: {
      auto u = j.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(INT64_MAX)) return DefaultsValue(static_cast<double>(u));
      return DefaultsValue(static_cast<std::int64_t>(u));
    }
    case json::value_t::number_float: return DefaultsValue(j.get<double>());
    case json::value_t::string: return DefaultsValue(j.get<std::string>());
    case json::value_t::array: {
      DefaultsArray arr;
      arr.reserve(j.size());
      for (const auto& e : j) arr.push_back(decode(e));
      return DefaultsValue(std::move(arr));
    }
    case json::value_t::object: {
      if (j.size() == 1) {
        auto it = j.begin();
        if (it.key() == "$data") {
          if (!it->is_string()) throw std::runtime_error("$data is not a string");
          auto bytes = base64Decode(it->get<std::string>());
          if (!bytes) throw std::runtime_error("$data is not base64");
          return DefaultsValue(std::move(*bytes));
        }
        if (it.key() == "$date") {
          if (!it->is_number()) throw std::runtime_error("$date is not a number");
          return DefaultsValue(DefaultsDate{it->get<double>()});
        }
        if (it.key() == "$dict") {
          if (!it->is_object()) throw std::runtime_error("$dict is not an object");
          DefaultsDictionary dict;
          for (auto e = it->begin(); e != it->end(); ++e) dict.emplace(e.key(), decode(e.value()));
          return DefaultsValue(std::move(dict));
        }
      }
      DefaultsDictionary dict;
      for (auto e = j.begin(); e != j.end(); ++e) dict.emplace(e.key(), decode(e.value()));
      return DefaultsValue(std::move(dict));
    }
    case json::value_t::null:
    case json::value_t::binary:
    case json::value_t::discarded:
      break;
  }
  throw std::runtime_error("unsupported JSON value");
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
    json root = json::parse(buffer.str());
    if (!root.is_object()) throw std::runtime_error("top level is not an object");
    std::map<std::string, DefaultsValue, std::less<>> loaded;
    for (auto it = root.begin(); it != root.end(); ++it) loaded.emplace(it.key(), decode(it.value()));
    values_ = std::move(loaded);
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
  json root = json::object();
  for (const auto& [k, v] : values_) root[k] = encode(v);
  const std::string text = root.dump(2) + "\n";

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
