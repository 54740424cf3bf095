#include "platform/media/MprisNowPlayingTransport.h"
#include "platform/media/PerlNowPlayingTransport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace zorel::platform {
namespace {

using Perl = PerlNowPlayingTransport;

TEST(PerlNowPlayingTransport, ParseTable) {
  struct Case {
    const char* output;
    NowPlayingQueryResult expected;
  };
  const Case cases[] = {
      {"NIL\n", NowPlayingNothing{}},
      {" \tNIL\t ", NowPlayingNothing{}},
      {"NIL\r\n", NowPlayingUnavailable{}},
      {"", NowPlayingUnavailable{}},
      {R"({"payload":{"isPlaying":true,"bundleIdentifier":"spotify","pid":"123","title":"Song"}})"
       "\nlater text",
       NowPlayingSnapshot{"spotify", 123, "Song", true}},
      {R"({"payload":{"isPlaying":false,"playbackRate":1.0}})", NowPlayingSnapshot{std::nullopt, std::nullopt, std::nullopt, false}},
      {R"({"payload":{"playbackRate":0}})", NowPlayingSnapshot{std::nullopt, std::nullopt, std::nullopt, false}},
      {R"({"payload":{"playbackRate":1}})", NowPlayingSnapshot{std::nullopt, std::nullopt, std::nullopt, true}},
      {R"({"payload":{"title":"x"}})", NowPlayingUnavailable{}},
      {R"({"payload":{"isPlaying":true,"pid":"12a"}})", NowPlayingSnapshot{std::nullopt, std::nullopt, std::nullopt, true}},
      {R"({"payload":{"isPlaying":true,"pid":77}})", NowPlayingSnapshot{std::nullopt, 77, std::nullopt, true}},
      {R"({"payload":[]})", NowPlayingUnavailable{}},
      {R"([1,2])", NowPlayingUnavailable{}},
      {"not json", NowPlayingUnavailable{}},
  };
  for (const auto& c : cases) EXPECT_EQ(Perl::parseSnapshot(c.output), c.expected) << c.output;
}

class PerlRunner : public ::testing::Test {
 protected:
  PerlRunner() {
    dir = std::filesystem::temp_directory_path() / ("zorel-perl-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  ~PerlRunner() override { std::filesystem::remove_all(dir); }
  Perl transportWith(const std::string& body) {
    const auto script = dir / "adapter.pl";
    std::ofstream(script) << body;
    return Perl(Perl::Adapter{script.string(), (dir / "lib").string()});
  }
  std::filesystem::path dir;
};

TEST_F(PerlRunner, RunsTheScriptThroughTheLoader) {
  if (!std::filesystem::exists("/usr/bin/perl")) GTEST_SKIP() << "no /usr/bin/perl";
  // The loader calls get() after any other command.
  auto t = transportWith(
      "sub get { print '{\"payload\":{\"isPlaying\":' . ($ARGV[1] eq 'pause' ? 'false' : 'true') . "
      "',\"bundleIdentifier\":\"' . $ARGV[1] . '\"}}' . \"\\n\"; }\n"
      "get() if $ARGV[1] eq 'get';\n1;\n");
  EXPECT_EQ(t.run(NowPlayingCommand::get, 1.0), (NowPlayingQueryResult(NowPlayingSnapshot{"get", {}, {}, true})));
  EXPECT_EQ(t.run(NowPlayingCommand::pause, 1.0), (NowPlayingQueryResult(NowPlayingSnapshot{"pause", {}, {}, false})));
  EXPECT_EQ(t.run(NowPlayingCommand::togglePlayPause, 1.0),
            (NowPlayingQueryResult(NowPlayingSnapshot{"toggle_play_pause", {}, {}, true})));
}

TEST_F(PerlRunner, FailuresAnswerUnavailable) {
  if (!std::filesystem::exists("/usr/bin/perl")) GTEST_SKIP() << "no /usr/bin/perl";
  auto failing = transportWith("print \"NIL\\n\"; exit 1;\n");
  EXPECT_EQ(failing.run(NowPlayingCommand::get, 1.0), NowPlayingQueryResult(NowPlayingUnavailable{}));
  EXPECT_EQ(failing.run(NowPlayingCommand::get, 0), NowPlayingQueryResult(NowPlayingUnavailable{}));
  Perl none(std::nullopt);
  EXPECT_EQ(none.run(NowPlayingCommand::get, 1.0), NowPlayingQueryResult(NowPlayingUnavailable{}));
  Perl relative(Perl::Adapter{"adapter.pl", "/lib"});
  EXPECT_EQ(relative.run(NowPlayingCommand::get, 1.0), NowPlayingQueryResult(NowPlayingUnavailable{}));
}

TEST_F(PerlRunner, AHangIsKilledAtTheLimit) {
  if (!std::filesystem::exists("/usr/bin/perl")) GTEST_SKIP() << "no /usr/bin/perl";
  auto hang = transportWith("sleep 30;\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(hang.run(NowPlayingCommand::get, 0.3), NowPlayingQueryResult(NowPlayingUnavailable{}));
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(took, 0.3 + 0.05 + 0.05);  // the limit, the kill wait, scheduling slack
}

// A media player on a private bus, answering the MPRIS calls the transport makes.
class FakePlayer : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
    if (m.member() == "GetAll") {
      QVariantMap metadata{{"xesam:title", title}};
      QVariantMap props{{"PlaybackStatus", status}, {"Metadata", QVariant::fromValue(metadata)}};
      c.send(m.createReply(QVariant::fromValue(props)));
    } else if (m.member() == "Pause") {
      if (!ignoreCommands) status = "Paused";
      c.send(m.createReply());
    } else if (m.member() == "Play") {
      if (!ignoreCommands) status = "Playing";
      c.send(m.createReply());
    } else if (m.member() == "PlayPause") {
      status = status == "Playing" ? "Paused" : "Playing";
      c.send(m.createReply());
    } else {
      return false;
    }
    return true;
  }
  QString status = "Playing";
  QString title = "Song";
  bool ignoreCommands = false;
};

class PrivateBus {
 public:
  PrivateBus() {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::execl("/usr/bin/dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    char buf[512] = {};
    FILE* f = ::fdopen(out[0], "r");
    if (f && std::fgets(buf, sizeof buf, f)) address_ = std::string(buf, std::strcspn(buf, "\n"));
    if (f) std::fclose(f);
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// Runs `work` on a worker thread while this thread serves the fake player.
template <class F>
auto serveWhile(F work) {
  auto future = std::async(std::launch::async, work);
  while (future.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
    QCoreApplication::processEvents();
  return future.get();
}

TEST(MprisNowPlayingTransport, PausesAndPlaysAPlayerOnThePrivateBus) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  PrivateBus bus;
  if (bus.address().empty()) GTEST_SKIP() << "the private bus did not start";
  auto player = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "fake-player");
  ASSERT_TRUE(player.isConnected());
  FakePlayer fake;
  ASSERT_TRUE(player.registerVirtualObject("/org/mpris/MediaPlayer2", &fake));
  ASSERT_TRUE(player.registerService("org.mpris.MediaPlayer2.fakeplayer"));
  {
    MprisNowPlayingTransport transport(bus.address());
    // The player runs in this very process: it is never ours to pause.
    EXPECT_EQ(serveWhile([&] { return transport.run(NowPlayingCommand::get, 1.0); }),
              NowPlayingQueryResult(NowPlayingNothing{}));
  }
  {
    // Seen from another process.
    MprisNowPlayingTransport transport(bus.address(), -1);
    const NowPlayingSnapshot playing{"fakeplayer", static_cast<std::int32_t>(::getpid()), "Song", true};
    NowPlayingSnapshot paused = playing;
    paused.isPlaying = false;
    EXPECT_EQ(serveWhile([&] { return transport.run(NowPlayingCommand::get, 1.0); }), NowPlayingQueryResult(playing));
    EXPECT_EQ(serveWhile([&] { return transport.run(NowPlayingCommand::pause, 1.0); }), NowPlayingQueryResult(paused));
    // Paused and nothing else playing: get still names the player it paused.
    EXPECT_EQ(serveWhile([&] { return transport.run(NowPlayingCommand::get, 1.0); }), NowPlayingQueryResult(paused));
    EXPECT_EQ(serveWhile([&] { return transport.run(NowPlayingCommand::play, 1.0); }), NowPlayingQueryResult(playing));
    fake.ignoreCommands = true;
    EXPECT_EQ(serveWhile([&] { return transport.run(NowPlayingCommand::pause, 1.0); }), NowPlayingQueryResult(playing));
    EXPECT_EQ(serveWhile([&] { return transport.run(NowPlayingCommand::togglePlayPause, 1.0); }),
              NowPlayingQueryResult(paused));
  }
  player.unregisterService("org.mpris.MediaPlayer2.fakeplayer");
  QDBusConnection::disconnectFromBus("fake-player");
}

TEST(MprisNowPlayingTransport, NoBusAnswersUnavailable) {
  MprisNowPlayingTransport transport("unix:path=/nonexistent/zorel-bus");
  EXPECT_EQ(transport.run(NowPlayingCommand::get, 0.5), NowPlayingQueryResult(NowPlayingUnavailable{}));
}

}  // namespace
}  // namespace zorel::platform

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
