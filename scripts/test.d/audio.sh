# Sourced by scripts/test: starts a private PulseAudio server for the audio
# integration tests (null sink, null source, sine source) on a socket under a
# temporary folder, and exports PULSE_SERVER for them. Two identical sine
# sources let a test switch the default input while others record from it. Never touches the
# user's own session server; the daemon is stopped when the test run exits.
# Without pulseaudio installed the integration tests skip themselves.

zorel_audio_start_pulse() {
  command -v pulseaudio >/dev/null 2>&1 || { echo "audio: pulseaudio not installed; audio integration tests will skip" >&2; return 0; }
  local dir
  dir="$(mktemp -d "${TMPDIR:-/tmp}/zorel-pulse.XXXXXX")" || return 0
  chmod 700 "$dir"
  mkdir -p "$dir/runtime" "$dir/state" "$dir/home"
  chmod 700 "$dir/runtime" "$dir/state"
  cat >"$dir/default.pa" <<PA
load-module module-native-protocol-unix socket=$dir/native auth-anonymous=1
load-module module-null-sink sink_name=zorel_test_sink sink_properties=device.description=ZorelTestSink
load-module module-null-source source_name=zorel_test_null_source description=ZorelNullSource
load-module module-sine-source source_name=zorel_test_sine rate=48000 frequency=440
load-module module-sine-source source_name=zorel_test_sine_alt rate=48000 frequency=440
set-default-sink zorel_test_sink
set-default-source zorel_test_sine
PA
  printf 'autospawn = no\n' >"$dir/client.conf"
  local -a flags=(--daemonize=yes --exit-idle-time=-1 --system=false -n --file="$dir/default.pa"
                  --use-pid-file=yes --disallow-exit=no --log-target=file:"$dir/pulse.log")
  # As root the daemon refuses its default paths; give it its own and no D-Bus.
  (
    export HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" PULSE_RUNTIME_PATH="$dir/runtime" \
           PULSE_STATE_PATH="$dir/state" PULSE_CONFIG_PATH="$dir/state" DBUS_SESSION_BUS_ADDRESS=
    pulseaudio "${flags[@]}" >"$dir/start.log" 2>&1
  ) || { echo "audio: pulseaudio did not start (see $dir/start.log); audio integration tests will skip" >&2; return 0; }
  local i
  for i in $(seq 1 50); do
    [[ -S "$dir/native" ]] && break
    sleep 0.1
  done
  if [[ ! -S "$dir/native" ]]; then
    echo "audio: pulseaudio socket missing (see $dir/pulse.log); audio integration tests will skip" >&2
    return 0
  fi
  export PULSE_SERVER="unix:$dir/native"
  export PULSE_CLIENTCONFIG="$dir/client.conf"
  export ZOREL_TEST_PULSE_DIR="$dir"
  ZOREL_AUDIO_PULSE_PID="$(cat "$dir/runtime/pid" 2>/dev/null || true)"
  # Keep any exit trap another hook installed.
  local previous
  previous="$(trap -p EXIT | sed -E "s/^trap -- '(.*)' EXIT$/\1/")"
  trap "zorel_audio_stop_pulse${previous:+; $previous}" EXIT
  echo "audio: test PulseAudio server at $PULSE_SERVER" >&2
}

zorel_audio_stop_pulse() {
  if [[ -n "${ZOREL_AUDIO_PULSE_PID:-}" ]]; then
    kill "$ZOREL_AUDIO_PULSE_PID" 2>/dev/null || true
    local i
    for i in $(seq 1 30); do
      kill -0 "$ZOREL_AUDIO_PULSE_PID" 2>/dev/null || break
      sleep 0.1
    done
  fi
  if [[ -n "${ZOREL_TEST_PULSE_DIR:-}" && -d "$ZOREL_TEST_PULSE_DIR" ]]; then
    rm -rf "$ZOREL_TEST_PULSE_DIR"
  fi
}

zorel_audio_start_pulse
