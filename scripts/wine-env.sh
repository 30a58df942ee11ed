# Shared by scripts/test and scripts/demo (sourced): a throwaway Wine prefix with the font
# mapping, and an Xvfb display when there is none. Everything started is stopped by its id.

# Wine runs as a Chinese Windows, as the users' is (ANSI code page 936; the tests read Wine's
# console output in it). The window's title does not depend on it.
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8

# make_wine_prefix DIR: creates the prefix once (mono/gecko prompts disabled) with fonts mapped.
# winemenubuilder is off, in the environment and in the prefix's own overrides (which hold for
# a test that sets WINEDLLOVERRIDES itself): shortcuts and fonts the installer makes must not
# become menu entries or .desktop files in the host user's home.
make_wine_prefix() {
  export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  if [ ! -f "$WINEPREFIX/.tessaro-ready-4" ]; then
    rm -rf "$WINEPREFIX"
    echo "wine: creating prefix $WINEPREFIX" >&2
    wineboot -i >/dev/null 2>&1
    wineserver -w
    # Wine has no "Microsoft YaHei" (and maybe no Arial): map them to Debian's fonts.
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Microsoft YaHei' /t REG_SZ \
      /d 'WenQuanYi Micro Hei' /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Arial' /t REG_SZ \
      /d 'Liberation Sans' /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\DllOverrides' /v 'winemenubuilder.exe' /t REG_SZ /d '' \
      /f >/dev/null 2>&1
    # Windows has the user's Fonts key; a new Wine prefix does not (the installer never
    # creates it).
    wine reg add 'HKCU\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /f >/dev/null 2>&1
    # A crashing test program ends at once with an error instead of waiting in winedbg.
    wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
      /f >/dev/null 2>&1
    wineserver -w
    # Keep the prefix's Desktop and Documents inside it instead of linked to the Unix home.
    local link
    for link in "$WINEPREFIX"/drive_c/users/*/*; do
      if [ -L "$link" ]; then rm "$link" && mkdir -p "$link"; fi
    done
    touch "$WINEPREFIX/.tessaro-ready-4"
  fi
}

# set_wine_dpi DPI: LogPixels for the prefix; restarts the wineserver so it takes effect.
set_wine_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  wineserver -w
}

XVFB_PID=
# start_display: uses $DISPLAY when set, else starts Xvfb on a free display number.
start_display() {
  if [ -n "${DISPLAY:-}" ]; then return 0; fi
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
    if kill -0 "$XVFB_PID" 2>/dev/null; then
      export DISPLAY=":$n"
      echo "display: Xvfb on :$n (pid $XVFB_PID)" >&2
      return 0
    fi
  done
  echo "display: could not start Xvfb" >&2
  return 1
}

stop_started() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null; fi
}
