# Sourced by scripts/test: starts a private X server (Xvfb) with the openbox
# window manager for the desktop integration tests (front application,
# clipboard, synthetic keys), and exports its display as
# ZOREL_TEST_X11_DISPLAY. DISPLAY itself is left alone: Qt tests keep running
# offscreen. Tests that need the display skip when the variable is unset.
# Everything is stopped when the test run exits.

zorel_x11_start() {
  command -v Xvfb >/dev/null 2>&1 || { echo "x11: Xvfb not installed; X11 integration tests will skip" >&2; return 0; }
  local dir
  dir="$(mktemp -d "${TMPDIR:-/tmp}/zorel-x11.XXXXXX")" || return 0
  # -displayfd picks a free display number and reports it.
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset +extension XTEST +extension XFIXES \
    +extension RANDR 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  ZOREL_X11_XVFB_PID=$!
  local i
  for i in $(seq 1 50); do
    [[ -s "$dir/display" ]] && break
    sleep 0.1
  done
  if [[ ! -s "$dir/display" ]]; then
    echo "x11: Xvfb did not start (see $dir/xvfb.log); X11 integration tests will skip" >&2
    return 0
  fi
  export ZOREL_TEST_X11_DISPLAY=":$(tr -d '\n' <"$dir/display")"
  export ZOREL_TEST_X11_DIR="$dir"
  if command -v openbox >/dev/null 2>&1; then
    DISPLAY="$ZOREL_TEST_X11_DISPLAY" openbox --sm-disable >"$dir/openbox.log" 2>&1 &
    ZOREL_X11_WM_PID=$!
    # Ready once the window manager has published its EWMH check window.
    for i in $(seq 1 50); do
      DISPLAY="$ZOREL_TEST_X11_DISPLAY" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.1
    done
  else
    echo "x11: openbox not installed; tests that need a window manager will skip" >&2
  fi
  local previous
  previous="$(trap -p EXIT | sed -E "s/^trap -- '(.*)' EXIT$/\1/")"
  trap "zorel_x11_stop${previous:+; $previous}" EXIT
  echo "x11: test X server at $ZOREL_TEST_X11_DISPLAY" >&2
}

zorel_x11_stop() {
  local pid
  for pid in "${ZOREL_X11_WM_PID:-}" "${ZOREL_X11_XVFB_PID:-}"; do
    [[ -n "$pid" ]] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [[ -n "${ZOREL_TEST_X11_DIR:-}" && -d "$ZOREL_TEST_X11_DIR" ]]; then
    rm -rf "$ZOREL_TEST_X11_DIR"
  fi
}

zorel_x11_start
