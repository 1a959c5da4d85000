#!/usr/bin/env bash
# Starts the real program under Xvfb with temporary HOME and XDG folders: a first start
# through the setup wizard, then a later start without it. Each start waits for the main
# window, leaves a screenshot in the build folder for people to look at and quits with
# File > Quit (Ctrl+F4), which must end the program cleanly. A third start runs under a
# window manager: Check Mail pressed during the splash asks a question (a server that
# refuses the connection) that is still open when the splash ends; the tip of the day must
# wait for the answer and then come up above the main window, active.
# Arguments: BUILD_DIR SOURCE_DIR.
set -euo pipefail
build=$(cd "$1" && pwd)
program=$build/app/kesrow
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
for tool in xvfb-run xdotool import xprop openbox; do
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
# One start of the program inside the X server: $1 "first", "later" or "question", $2
# screenshot path.
set -uo pipefail
kind=$1 shot=$2
log=$PWD/program.log
wm=
if [ "$kind" = question ]; then
  openbox >"$PWD/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi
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
fail() {
  echo "FAIL ($kind start): $*" >&2
  cat "$log" >&2
  kill "$pid" $wm 2>/dev/null
  exit 1
}
# The program's visible windows but the main window and $1, one id a line.
others() {
  xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx -e "$main" -e "${1:-$main}"
}
# Waits up to 60 s until the window $1 is no longer visible.
wait_gone() {
  for _ in $(seq 1 600); do
    xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.1
  done
  return 1
}
# Waits up to 20 s for a window of the program other than the main window and $1.
wait_other() {
  local w
  for _ in $(seq 1 200); do
    w=$(others "${1:-}" | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
# The place of window $1 in the window manager's stacking, bottom first (from 1), 0 if absent.
stacked_at() {
  local n=0 w
  for w in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,/ /g'); do
    n=$((n + 1))
    [ $((w)) -eq "$1" ] && { echo "$n"; return; }
  done
  echo 0
}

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
if [ "$kind" = question ]; then
  # The splash has no title: it is the program's only other window so far.
  splash=$(wait_other) || fail "no splash window"
  xdotool windowactivate --sync "$main"
  xdotool key --clearmodifiers ctrl+b   # Check Mail
  box=$(wait_other "$splash") || fail "no question after Check Mail"
  others "$box" | grep -qx "$splash" || fail "the splash ended before the question came"
  wait_gone "$splash" || fail "the splash did not end"
  sleep 1
  if xdotool search --onlyvisible --name '^Tip of the Day$' >/dev/null 2>&1; then
    fail "the tip came up while the question was open"
  fi
  xdotool windowactivate --sync "$box"
  xdotool key --clearmodifiers Return   # OK
  tip=$(wait_window '^Tip of the Day$') || fail "no tip after the question was answered"
  infront=
  for _ in $(seq 1 100); do
    if [ "$(stacked_at "$tip")" -gt "$(stacked_at "$main")" ] &&
       [ "$(xdotool getactivewindow 2>/dev/null)" = "$tip" ]; then
      infront=1
      break
    fi
    sleep 0.1
  done
  [ -n "$infront" ] || fail "the tip is not the active window above the main window"
  import -window root "$shot" || fail "no screenshot"
  xdotool key --clearmodifiers Return   # the tip's OK
  wait_gone "$tip" || fail "the tip's OK did not close it"
else
  sleep 1
  import -window root "$shot" || fail "no screenshot"
fi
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
[ -z "$wm" ] || kill "$wm" 2>/dev/null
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

# Account 1 on a loopback port nobody listens on, and a splash long enough that the
# question comes while it shows.
refused=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
hive=$tmp/config/kesrow/registry
/usr/bin/python3 - "$hive" "$refused" <<'PY'
import re, sys
path, port = sys.argv[1], sys.argv[2]
text = open(path, "rb").read()
for name, value in ((b"A1", b"127.0.0.1:" + port.encode()), (b"Splash", b"20000")):
    line = b'"' + name + b'"=sz:"' + value + b'\\0"'
    text, n = re.subn(rb'(?m)^"' + name + rb'"=sz:"[^\r\n]*', lambda m: line, text)
    assert n == 1, name
open(path, "wb").write(text)
PY
run question "$shots/tip-after-question.png"
echo "screenshots in $shots"
