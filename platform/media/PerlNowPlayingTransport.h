// The now-playing transport of an external adapter: for every command the
// system perl ("/usr/bin/perl", or the configured absolute path) runs the
// adapter script through a fixed loader, with the adapter's library path and
// the command word as arguments:
//
//   perl -e '<loader>' <script> <library> <command word>
//
// The first line of its standard output is the state after the command:
// "NIL" (nothing playing) or a JSON object whose "payload" holds "isPlaying"
// (or "playbackRate"), "bundleIdentifier", "pid" and "title". A process that
// outlives its time limit is killed (SIGKILL); any failure answers
// unavailable. No adapter ships with Zorel: without a configured script every
// command answers unavailable. The child gets an argument vector (no shell),
// the inherited environment, and /dev/null as standard input and error.
//
// Thread-compatible: one call at a time.
#pragma once

#include "platform/media/NowPlayingTransport.h"

#include <string>
#include <vector>

namespace zorel::platform {

class PerlNowPlayingTransport final : public NowPlayingTransporting {
 public:
  struct Adapter {
    std::string scriptPath;   // absolute path of the adapter script
    std::string libraryPath;  // absolute path handed to the script first
  };
  static constexpr const char* kLoader =
      "my $script = shift @ARGV; my $command = $ARGV[1]; do $script; die $@ if $@; "
      "main::get() if $command ne 'get';";

  explicit PerlNowPlayingTransport(std::optional<Adapter> adapter, std::string perl = "/usr/bin/perl");

  NowPlayingQueryResult run(NowPlayingCommand command, double timeLimit) override;
  static NowPlayingQueryResult parseSnapshot(std::string_view output);

 private:
  std::optional<Adapter> adapter_;
  std::string perl_;
};

}  // namespace zorel::platform
