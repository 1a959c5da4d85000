#!/usr/bin/env bash
# Starts the real program under Xvfb with temporary HOME and XDG folders: a first start
# through the setup wizard, then a later start without it. Each start waits for the main
# window, leaves a screenshot in the build folder for people to look at and quits with
# File > Quit (Ctrl+F4), which must end the program cleanly.
# Arguments: BUILD_DIR SOURCE_DIR.
set -euo pipefail
build=$(cd "$1" && pwd)
program=$build/app/kesrow
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
for tool in xvfb-run xdotool import; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup installs it)" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/config" "$tmp/data" "$tmp/runtime" "$tmp/cwd"
chmod 700 "$tmp/runtime"
shots=$build/screenshots
mkdir -p "$shots"

cat > "$tmp/session.sh" <<'SESSION'
#!/usr/bin/env bash
# One start of the program inside the X server: $1 "first" or "later", $2 screenshot path.
set -uo pipefail
kind=$1 shot=$2
log=$PWD/program.log
"$PROGRAM" >"$log" 2>&1 &
pid=$!

# Waits up to 20 s for a visible window whose name matches $1; prints its id.
wait_window() {
  for _ in $(seq 1 200); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
fail() { echo "FAIL ($kind start): $*" >&2; cat "$log" >&2; kill "$pid" 2>/dev/null; exit 1; }

if [ "$kind" = first ]; then
  setup=$(wait_window '^Kesrow Mail Setup$') || fail "no setup wizard"
  xdotool windowfocus "$setup"
  xdotool key --clearmodifiers alt+f   # Finish
else
  sleep 1
  if xdotool search --onlyvisible --name '^Kesrow Mail Setup$' >/dev/null 2>&1; then
    fail "the setup wizard came again"
  fi
fi
main=$(wait_window '^(Kesrow Mail v|You have )') || fail "no main window"
sleep 1
import -window root "$shot" || fail "no screenshot"
xdotool windowfocus "$main"
xdotool key --clearmodifiers ctrl+F4   # File > Quit
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "still running after Quit"
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc"
exit 0
SESSION
chmod +x "$tmp/session.sh"

run() {
  (cd "$tmp/cwd" &&
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$tmp/home" \
      XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/runtime" \
      PROGRAM="$program" xvfb-run -a -s "-screen 0 1280x1024x24" "$tmp/session.sh" "$@")
}

run first "$shots/first-start.png"
[ -d "$tmp/data/Kesrow" ] || { echo "FAIL: no data folder after the first start" >&2; exit 1; }
run later "$shots/later-start.png"
echo "screenshots in $shots"
