# Sourced by the scripts that run Windows programs: one Wine prefix, Czech locale (code page 1250),
# a quiet Wine, and an X display (Xvfb on :77 when none is set).
# The prefix is 64-bit: it runs the x86_64 test tree, and the i686 programs too where the kernel
# runs 32-bit code and wine32 is installed (ZORVO_WINE32=1 to the bootstrap). ZORVO_WINEARCH=win32
# where only 32-bit Wine exists (the emulated machine of scripts/i686-machine.sh).
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-zorvo}"
export WINEARCH="${ZORVO_WINEARCH:-win64}" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=cs_CZ.UTF-8 LC_ALL=cs_CZ.UTF-8

# Without DISPLAY: display :77, with an Xvfb started there when no X server answers. The pid of an Xvfb
# started here is left in zorvo_started_xvfb (empty otherwise) for a caller that stops it at its end.
zorvo_ensure_display() {
  zorvo_started_xvfb=""
  if [ -z "${DISPLAY:-}" ]; then
    export DISPLAY=:77
    if ! xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
      setsid Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
      zorvo_started_xvfb=$!
      for _ in $(seq 100); do xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break; sleep 0.1; done
    fi
  fi
}

# A persistent wineserver started with its output detached, so that Wine's helper processes never hold a
# caller's pipe open (CTest and test harnesses wait for their pipes to close). It runs in the foreground
# of its own session, so that the pid of a server started here is known: it is left in
# zorvo_started_wineserver (empty otherwise).
zorvo_ensure_wineserver() {
  zorvo_started_wineserver=""
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$(dirname "${BASH_SOURCE[0]}")/wine-prefix.sh" "$WINEPREFIX" </dev/null >/dev/null 2>&1
  fi
  # Signal 0 asks this prefix's server whether it is alive; other prefixes may have servers of their own.
  if ! wineserver -k0 </dev/null >/dev/null 2>&1; then
    setsid wineserver -f -p </dev/null >/dev/null 2>&1 &
    zorvo_started_wineserver=$!
    for _ in $(seq 100); do wineserver -k0 </dev/null >/dev/null 2>&1 && break; sleep 0.1; done
    setsid wine wineboot </dev/null >/dev/null 2>&1
  fi
}

# Stops, by process id, what zorvo_ensure_display and zorvo_ensure_wineserver started: for a caller's
# trap on EXIT, so that it holds on failure too. Servers and displays that were there before stay.
zorvo_stop_started() {
  local server=${zorvo_started_wineserver:-}
  zorvo_started_wineserver=""
  # While the server started here lives it is the prefix's only one: asked to end, it ends the prefix's
  # Wine processes too (a server merely killed leaves them behind).
  if [ -n "$server" ] && kill -0 "$server" 2>/dev/null; then
    wineserver -k </dev/null >/dev/null 2>&1 || true
    for _ in $(seq 100); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$server" 2>/dev/null || true
  fi
  if [ -n "${zorvo_started_xvfb:-}" ]; then
    kill "$zorvo_started_xvfb" 2>/dev/null || true
    wait "$zorvo_started_xvfb" 2>/dev/null || true
    zorvo_started_xvfb=""
  fi
  return 0
}
