#include "platform/media/PerlNowPlayingTransport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

#include <nlohmann/json.hpp>

extern char** environ;

namespace zorel::platform {

std::string_view commandWord(NowPlayingCommand command) {
  switch (command) {
    case NowPlayingCommand::get: return "get";
    case NowPlayingCommand::pause: return "pause";
    case NowPlayingCommand::play: return "play";
    case NowPlayingCommand::togglePlayPause: return "toggle_play_pause";
  }
  return {};
}

PerlNowPlayingTransport::PerlNowPlayingTransport(std::optional<Adapter> adapter, std::string perl)
    : adapter_(std::move(adapter)), perl_(std::move(perl)) {}

namespace {

std::string trimSpacesAndTabs(std::string s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool isAbsolute(const std::string& p) { return !p.empty() && p.front() == '/'; }

}  // namespace

NowPlayingQueryResult PerlNowPlayingTransport::parseSnapshot(std::string_view out) {
  const auto lf = out.find('\n');
  if (lf == std::string_view::npos && out.empty()) return NowPlayingUnavailable{};
  const std::string line(lf == std::string_view::npos ? out : out.substr(0, lf));
  if (trimSpacesAndTabs(line) == "NIL") return NowPlayingNothing{};
  const auto json = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !json.is_object()) return NowPlayingUnavailable{};
  const auto payload = json.find("payload");
  if (payload == json.end() || !payload->is_object()) return NowPlayingUnavailable{};
  NowPlayingSnapshot s;
  const auto playing = payload->find("isPlaying");
  const auto rate = payload->find("playbackRate");
  if (playing != payload->end() && playing->is_boolean()) s.isPlaying = playing->get<bool>();
  else if (rate != payload->end() && rate->is_number()) s.isPlaying = rate->get<double>() > 0;
  else return NowPlayingUnavailable{};
  if (auto pid = payload->find("pid"); pid != payload->end()) {
    if (pid->is_string()) {
      const auto text = pid->get<std::string>();
      try {
        std::size_t used = 0;
        const long long v = std::stoll(text, &used, 10);
        if (used == text.size() && v >= std::numeric_limits<std::int32_t>::min() &&
            v <= std::numeric_limits<std::int32_t>::max())
          s.pid = static_cast<std::int32_t>(v);
      } catch (...) {
      }
    } else if (pid->is_number_integer()) {
      s.pid = static_cast<std::int32_t>(pid->get<long long>());
    } else if (pid->is_number()) {
      s.pid = static_cast<std::int32_t>(pid->get<double>());
    }
  }
  if (auto b = payload->find("bundleIdentifier"); b != payload->end() && b->is_string()) s.bundleID = b->get<std::string>();
  if (auto t = payload->find("title"); t != payload->end() && t->is_string()) s.title = t->get<std::string>();
  return s;
}

NowPlayingQueryResult PerlNowPlayingTransport::run(NowPlayingCommand command, double timeLimit) {
  using Clock = std::chrono::steady_clock;
  if (!(timeLimit > 0)) return NowPlayingUnavailable{};
  if (!adapter_ || !isAbsolute(adapter_->scriptPath) || !isAbsolute(adapter_->libraryPath) || !isAbsolute(perl_))
    return NowPlayingUnavailable{};
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeLimit));

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return NowPlayingUnavailable{};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  const std::string word(commandWord(command));
  std::vector<std::string> args{perl_, "-e", kLoader, adapter_->scriptPath, adapter_->libraryPath, word};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, perl_.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    ::close(pipeFds[0]);
    return NowPlayingUnavailable{};
  }

  std::string output;
  bool eof = false;
  int status = 0;
  bool exited = false;
  auto readAvailable = [&](int timeoutMs) {
    pollfd p{pipeFds[0], POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) > 0) {
      char buf[4096];
      const auto n = ::read(pipeFds[0], buf, sizeof buf);
      if (n > 0) output.append(buf, static_cast<std::size_t>(n));
      else if (n == 0) eof = true;
    }
  };
  while (!exited && Clock::now() < deadline) {
    if (!eof) readAvailable(5);
    else std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (::waitpid(pid, &status, WNOHANG) == pid) exited = true;
  }
  if (!exited) {
    ::kill(pid, SIGKILL);
    const auto reapBy = Clock::now() + std::chrono::milliseconds(50);
    bool reaped = false;
    while (Clock::now() < reapBy) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        reaped = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A killed child that has not gone yet is reaped in the background, so
    // the call still returns within its limit and no zombie stays behind.
    if (!reaped) std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    ::close(pipeFds[0]);
    return NowPlayingUnavailable{};
  }
  const auto readBy = Clock::now() + std::chrono::milliseconds(100);
  while (!eof && Clock::now() < readBy) readAvailable(5);
  ::close(pipeFds[0]);
  if (!eof || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return NowPlayingUnavailable{};
  return parseSnapshot(output);
}

}  // namespace zorel::platform
