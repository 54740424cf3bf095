#pragma once
// A model hub on loopback for the tests: serves repository files at
// /<org>/<name>/resolve/<revision>/<path> (with ranges, ETag and If-Range),
// tree listings at /api/models/<org>/<name>/tree/<revision>[/<folder>] with
// Link-header paging, and scripted answers (status pages, HTML, stalls,
// cut-off bodies) for chosen request paths. Records every request.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brannowick::testing {

struct HubFile {
  HubFile(std::string content = {}, std::optional<std::string> etag = std::string("\"v1\""),
          std::optional<std::string> lastModified = std::nullopt)
      : content(std::move(content)), etag(std::move(etag)), lastModified(std::move(lastModified)) {}
  std::string content;
  std::optional<std::string> etag = std::string("\"v1\"");
  std::optional<std::string> lastModified;
  std::string contentType = "application/octet-stream";
  std::optional<std::int64_t> listedSize;  // size in listings; default: the content's
};

struct Answer {
  enum class Kind {
    respond,         // status, headers and body as given
    stallAfter,      // headers of a full 200 answer, `bytes` of the file, then nothing
    cutAfter,        // headers of a full 200 answer, `bytes` of the file, then the connection closes
    ignoreRange,     // the file in full with 200, whatever Range says
    wrongRangeStart  // 206 whose range starts at 0 whatever was asked
  };
  Kind kind = Kind::respond;
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::size_t bytes = 0;

  static Answer respond(int status, std::string body = {},
                        std::vector<std::pair<std::string, std::string>> headers = {}) {
    Answer a;
    a.status = status;
    a.body = std::move(body);
    a.headers = std::move(headers);
    return a;
  }
  static Answer of(Kind kind, std::size_t bytes = 0) {
    Answer a;
    a.kind = kind;
    a.bytes = bytes;
    return a;
  }
};

struct RecordedRequest {
  std::string path;    // decoded path
  std::string target;  // request target as sent
  std::map<std::string, std::string> headers;  // lower-case names
  std::string header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
  bool has(const std::string& lowerName) const { return headers.count(lowerName) > 0; }
};

class FakeHub {
 public:
  FakeHub() {
    server_.Get(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeHub() {
    stopping_ = true;
    release();
    server_.stop();
    thread_.join();
  }
  FakeHub(const FakeHub&) = delete;
  FakeHub& operator=(const FakeHub&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }

  void addFile(const std::string& repo, const std::string& path, HubFile file, const std::string& revision = "main") {
    std::lock_guard lock(mutex_);
    files_[repo + "@" + revision][path] = std::move(file);
  }
  void setPageSize(int pageSize) {
    std::lock_guard lock(mutex_);
    pageSize_ = pageSize;
  }
  // The next `times` requests for this decoded path get the answer.
  void script(const std::string& path, Answer answer, int times = 1) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < times; ++i) scripts_[path].push_back(answer);
  }
  // Every file transfer waits this long before its body (to overlap transfers).
  void setFileDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    fileDelay_ = delay;
  }
  // Lets stalled answers end.
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<RecordedRequest> requestsFor(const std::string& pathFragment) const {
    std::vector<RecordedRequest> out;
    for (auto& r : requests())
      if (r.path.find(pathFragment) != std::string::npos) out.push_back(r);
    return out;
  }
  int maxConcurrentFiles() const { return maxInFlight_.load(); }

 private:
  void handle(const httplib::Request& req, httplib::Response& res) {
    // The library would apply Range headers to every answer by itself; the
    // fake hub answers ranges on its own terms, as a real hub does.
    const_cast<httplib::Request&>(req).ranges.clear();
    RecordedRequest record{req.path, req.target, {}};
    for (const auto& [k, v] : req.headers) {
      std::string lower = k;
      for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      record.headers[lower] = v;
    }
    std::optional<Answer> scripted;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(record);
      auto it = scripts_.find(req.path);
      if (it != scripts_.end() && !it->second.empty()) {
        scripted = it->second.front();
        it->second.pop_front();
      }
    }
    if (scripted && scripted->kind == Answer::Kind::respond) {
      res.status = scripted->status;
      for (const auto& [k, v] : scripted->headers)
        if (k != "Content-Type") res.set_header(k, v);
      std::string type = "application/json";
      for (const auto& [k, v] : scripted->headers)
        if (k == "Content-Type") type = v;
      res.set_content(scripted->body, type.c_str());
      return;
    }
    if (req.path.rfind("/api/models/", 0) == 0) return listing(req, res);
    serveFile(req, res, scripted);
  }

  void listing(const httplib::Request& req, httplib::Response& res) {
    // /api/models/<org>/<name>/tree/<revision>[/<folder>]
    const std::string rest = req.path.substr(std::string("/api/models/").size());
    const auto tree = rest.find("/tree/");
    if (tree == std::string::npos) {
      res.status = 404;
      res.set_content(R"({"error":"not found"})", "application/json");
      return;
    }
    const std::string repo = rest.substr(0, tree);
    std::string after = rest.substr(tree + 6);
    const auto slash = after.find('/');
    const std::string revision = after.substr(0, slash);
    const std::string folder = slash == std::string::npos ? "" : after.substr(slash + 1);
    std::vector<std::string> entries;
    int pageSize;
    {
      std::lock_guard lock(mutex_);
      pageSize = pageSize_;
      auto filesIt = files_.find(repo + "@" + revision);
      if (filesIt == files_.end()) {
        res.status = 404;
        res.set_content(R"({"error":"Repository not found"})", "application/json");
        return;
      }
      std::vector<std::string> directories;
      const std::string prefix = folder.empty() ? "" : folder + "/";
      for (const auto& [path, file] : filesIt->second) {
        if (path.rfind(prefix, 0) != 0) continue;
        const std::string tail = path.substr(prefix.size());
        const auto cut = tail.find('/');
        if (cut == std::string::npos) {
          const auto size = file.listedSize.value_or(static_cast<std::int64_t>(file.content.size()));
          entries.push_back(R"({"type":"file","oid":"x","path":")" + path + R"(","size":)" + std::to_string(size) + "}");
        } else {
          const std::string dir = prefix + tail.substr(0, cut);
          if (std::find(directories.begin(), directories.end(), dir) == directories.end()) {
            directories.push_back(dir);
            entries.push_back(R"({"type":"directory","oid":"y","path":")" + dir + R"(","size":0})");
          }
        }
      }
    }
    std::size_t start = 0;
    if (req.has_param("cursor")) start = std::stoul(req.get_param_value("cursor"));
    std::size_t end = pageSize > 0 ? std::min(entries.size(), start + static_cast<std::size_t>(pageSize)) : entries.size();
    std::string body = "[";
    for (std::size_t i = start; i < end; ++i) body += (i > start ? "," : "") + entries[i];
    body += "]";
    if (end < entries.size())
      res.set_header("Link", "<" + url() + req.path + "?cursor=" + std::to_string(end) + ">; rel=\"next\"");
    res.status = 200;
    res.set_content(body, "application/json");
  }

  void serveFile(const httplib::Request& req, httplib::Response& res, const std::optional<Answer>& scripted) {
    const std::string marker = "/resolve/";
    const auto at = req.path.find(marker);
    std::optional<HubFile> file;
    std::chrono::milliseconds delay{0};
    if (at != std::string::npos) {
      const std::string repo = req.path.substr(1, at - 1);
      const std::string after = req.path.substr(at + marker.size());
      const auto slash = after.find('/');
      const std::string revision = after.substr(0, slash);
      const std::string path = slash == std::string::npos ? "" : after.substr(slash + 1);
      std::lock_guard lock(mutex_);
      delay = fileDelay_;
      auto filesIt = files_.find(repo + "@" + revision);
      if (filesIt != files_.end()) {
        auto it = filesIt->second.find(path);
        if (it != filesIt->second.end()) file = it->second;
      }
    }
    if (!file) {
      res.status = 404;
      res.set_content("Entry not found", "text/plain");
      return;
    }
    if (file->etag) res.set_header("ETag", *file->etag);
    if (file->lastModified) res.set_header("Last-Modified", *file->lastModified);
    const std::size_t total = file->content.size();
    auto content = std::make_shared<std::string>(file->content);
    const Answer::Kind kind = scripted ? scripted->kind : Answer::Kind::respond;

    if (kind == Answer::Kind::stallAfter || kind == Answer::Kind::cutAfter) {
      const std::size_t bytes = std::min(scripted->bytes, total);
      const bool stall = kind == Answer::Kind::stallAfter;
      res.status = 200;
      res.set_content_provider(total, file->contentType.c_str(),
                               [this, content, bytes, stall](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset < bytes) {
                                   sink.write(content->data() + offset, bytes - offset);
                                   return true;
                                 }
                                 if (stall) {
                                   std::unique_lock lock(mutex_);
                                   cv_.wait_for(lock, std::chrono::seconds(10), [this] { return released_ || stopping_.load(); });
                                 }
                                 return false;  // closes the connection before the declared length
                               });
      return;
    }

    std::size_t from = 0;
    bool partial = false;
    const std::string range = req.get_header_value("Range");
    const std::string ifRange = req.get_header_value("If-Range");
    if (!range.empty() && kind != Answer::Kind::ignoreRange) {
      const bool validatorOk = ifRange.empty() || (file->etag && ifRange == *file->etag) ||
                               (file->lastModified && ifRange == *file->lastModified);
      if (validatorOk && range.rfind("bytes=", 0) == 0) {
        from = std::stoul(range.substr(6));
        if (from >= total) {
          res.status = 416;
          res.set_header("Content-Range", "bytes */" + std::to_string(total));
          res.set_content("", "text/plain");
          return;
        }
        partial = true;
      }
    }
    if (kind == Answer::Kind::wrongRangeStart && partial) from = 0;
    res.status = partial ? 206 : 200;
    if (partial)
      res.set_header("Content-Range",
                     "bytes " + std::to_string(from) + "-" + std::to_string(total - 1) + "/" + std::to_string(total));
    const int now = ++inFlight_;
    int seen = maxInFlight_.load();
    while (now > seen && !maxInFlight_.compare_exchange_weak(seen, now)) {
    }
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    --inFlight_;
    res.set_content_provider(total - from, file->contentType.c_str(),
                             [content, from](size_t offset, size_t length, httplib::DataSink& sink) {
                               const size_t chunk = std::min<size_t>(length, 1 << 16);
                               sink.write(content->data() + from + offset, chunk);
                               return true;
                             });
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> inFlight_{0};
  std::atomic<int> maxInFlight_{0};
  mutable std::mutex mutex_;  // guards the fields below
  std::condition_variable cv_;
  bool released_ = false;
  int pageSize_ = 0;
  std::chrono::milliseconds fileDelay_{0};
  std::map<std::string, std::map<std::string, HubFile>> files_;  // "org/name@revision" -> path -> file
  std::map<std::string, std::deque<Answer>> scripts_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace brannowick::testing
