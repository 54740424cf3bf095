# A private session bus with an unlocked GNOME Keyring, for the secret-store
# integration tests (they skip when ZOREL_TEST_SECRET_SERVICE_BUS is unset).
# The keyring lives in a temporary folder, never in the user's own keyrings.
if command -v dbus-daemon >/dev/null 2>&1 && command -v gnome-keyring-daemon >/dev/null 2>&1; then
  _zorel_kr_dir="$(mktemp -d)"
  if _zorel_kr_bus="$(dbus-daemon --session --fork --nopidfile --print-address=1 \
        --address="unix:path=$_zorel_kr_dir/bus" 2>/dev/null)"; then
    (
      export DBUS_SESSION_BUS_ADDRESS="$_zorel_kr_bus" XDG_RUNTIME_DIR="$_zorel_kr_dir" \
        XDG_DATA_HOME="$_zorel_kr_dir/data"
      printf 'zorel-tests' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
    ) || true
    export ZOREL_TEST_SECRET_SERVICE_BUS="$_zorel_kr_bus"
  fi
  unset _zorel_kr_dir _zorel_kr_bus
fi
