# A private session bus with an unlocked GNOME Keyring, for the secret-store
# integration tests (they skip when ZOREL_TEST_SECRET_SERVICE_BUS is unset).
# The keyring lives in a temporary folder, never in the user's own keyrings.
# Both daemons are stopped when the test run exits, and they start without
# the run's open files (a landing lock held around the run must not outlive it).
zorel_settings_start() {
  command -v dbus-daemon >/dev/null 2>&1 && command -v gnome-keyring-daemon >/dev/null 2>&1 || return 0
  local dir out fd
  dir="$(mktemp -d)" || return 0
  out="$(
    for fd in /proc/$BASHPID/fd/*; do
      fd="${fd##*/}"
      [[ "$fd" -gt 2 ]] && eval "exec $fd>&-"
    done
    dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 \
      --address="unix:path=$dir/bus" 2>/dev/null
  )" || return 0
  ZOREL_SETTINGS_BUS_PID="$(sed -n 2p <<<"$out")"
  local bus
  bus="$(sed -n 1p <<<"$out")"
  (
    for fd in /proc/$BASHPID/fd/*; do
      fd="${fd##*/}"
      [[ "$fd" -gt 2 ]] && eval "exec $fd>&-"
    done
    export DBUS_SESSION_BUS_ADDRESS="$bus" XDG_RUNTIME_DIR="$dir" XDG_DATA_HOME="$dir/data"
    printf 'zorel-tests' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
    echo $! >"$dir/keyring.pid"
  ) || true
  ZOREL_SETTINGS_KEYRING_PID_FILE="$dir/keyring.pid"
  export ZOREL_TEST_SECRET_SERVICE_BUS="$bus"
  local previous
  previous="$(trap -p EXIT | sed -E "s/^trap -- '(.*)' EXIT$/\1/")"
  trap "zorel_settings_stop${previous:+; $previous}" EXIT
}

zorel_settings_stop() {
  if [[ -s "${ZOREL_SETTINGS_KEYRING_PID_FILE:-}" ]]; then
    kill "$(cat "$ZOREL_SETTINGS_KEYRING_PID_FILE")" 2>/dev/null || true
  fi
  [[ -n "${ZOREL_SETTINGS_BUS_PID:-}" ]] && kill "$ZOREL_SETTINGS_BUS_PID" 2>/dev/null || true
}

zorel_settings_start
