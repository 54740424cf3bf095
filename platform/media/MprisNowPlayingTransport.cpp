#include "platform/media/MprisNowPlayingTransport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QVariantMap>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <vector>

namespace zorel::platform {

namespace {

constexpr const char* kPrefix = "org.mpris.MediaPlayer2.";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kPath = "/org/mpris/MediaPlayer2";

std::atomic<int> connectionCounter{0};

struct PlayerState {
  std::string busName;
  NowPlayingSnapshot snapshot;
  bool paused = false;  // "Paused" (not "Stopped")
};

}  // namespace

MprisNowPlayingTransport::MprisNowPlayingTransport(std::string busAddress, std::optional<std::int32_t> ownPid)
    : busAddress_(std::move(busAddress)), ownPid_(ownPid.value_or(static_cast<std::int32_t>(::getpid()))) {
  connectionName_ = "zorel-mpris-" + std::to_string(connectionCounter++);
}

MprisNowPlayingTransport::~MprisNowPlayingTransport() {
  if (!busAddress_.empty()) QDBusConnection::disconnectFromBus(QString::fromStdString(connectionName_));
}

NowPlayingQueryResult MprisNowPlayingTransport::run(NowPlayingCommand command, double timeLimit) {
  using Clock = std::chrono::steady_clock;
  if (!(timeLimit > 0)) return NowPlayingUnavailable{};
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeLimit));
  auto remainingMs = [&]() -> int {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, ms));
  };

  QDBusConnection bus = busAddress_.empty()
                            ? QDBusConnection::sessionBus()
                            : QDBusConnection::connectToBus(QString::fromStdString(busAddress_),
                                                            QString::fromStdString(connectionName_));
  if (!bus.isConnected()) return NowPlayingUnavailable{};

  auto call = [&](const QDBusMessage& m) -> std::optional<QDBusMessage> {
    const int ms = remainingMs();
    if (ms <= 0) return std::nullopt;
    QDBusMessage reply = bus.call(m, QDBus::Block, ms);
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    return reply;
  };

  auto readPlayers = [&]() -> std::optional<std::vector<PlayerState>> {
    auto names = call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", "ListNames"));
    if (!names || names->arguments().isEmpty()) return std::nullopt;
    std::vector<PlayerState> players;
    const auto self = ownPid_;
    for (const auto& n : names->arguments().first().toStringList()) {
      if (!n.startsWith(kPrefix)) continue;
      PlayerState p;
      p.busName = n.toStdString();
      p.snapshot.bundleID = n.mid(static_cast<int>(std::strlen(kPrefix))).toStdString();
      auto pidMsg = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "GetConnectionUnixProcessID");
      pidMsg << n;
      if (auto r = call(pidMsg); r && !r->arguments().isEmpty())
        p.snapshot.pid = static_cast<std::int32_t>(r->arguments().first().toUInt());
      if (p.snapshot.pid == self) continue;  // never our own process
      auto get = QDBusMessage::createMethodCall(n, kPath, "org.freedesktop.DBus.Properties", "GetAll");
      get << QString(kPlayerInterface);
      auto props = call(get);
      if (!props || props->arguments().isEmpty()) return std::nullopt;
      const QVariantMap map = qdbus_cast<QVariantMap>(props->arguments().first());
      const QString status = map.value("PlaybackStatus").toString();
      p.snapshot.isPlaying = status == "Playing";
      p.paused = status == "Paused";
      const QVariantMap metadata = qdbus_cast<QVariantMap>(map.value("Metadata"));
      if (metadata.contains("xesam:title")) p.snapshot.title = metadata.value("xesam:title").toString().toStdString();
      players.push_back(std::move(p));
    }
    return players;
  };

  auto choose = [&](const std::vector<PlayerState>& players) -> const PlayerState* {
    for (const auto& p : players)
      if (p.snapshot.isPlaying) return &p;
    if (lastTarget_) {
      for (const auto& p : players)
        if (p.busName == *lastTarget_) return &p;
    }
    for (const auto& p : players)
      if (p.paused) return &p;
    return nullptr;
  };

  auto players = readPlayers();
  if (!players) return NowPlayingUnavailable{};
  const PlayerState* target = choose(*players);
  if (command != NowPlayingCommand::get) {
    if (!target) return NowPlayingNothing{};
    const char* method = command == NowPlayingCommand::pause  ? "Pause"
                         : command == NowPlayingCommand::play ? "Play"
                                                              : "PlayPause";
    const std::string busName = target->busName;
    if (!call(QDBusMessage::createMethodCall(QString::fromStdString(busName), kPath, kPlayerInterface, method)))
      return NowPlayingUnavailable{};
    lastTarget_ = busName;
    players = readPlayers();
    if (!players) return NowPlayingUnavailable{};
    for (const auto& p : *players)
      if (p.busName == busName) return p.snapshot;
    return NowPlayingNothing{};
  }
  if (!target) return NowPlayingNothing{};
  return target->snapshot;
}

}  // namespace zorel::platform
