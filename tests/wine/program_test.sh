#!/usr/bin/env bash
# tivorn.exe from the Windows zip, end to end under Wine on an X display:
# the window opens titled "Tivorn"; F6 (sent with xdotool) starts clicking
# at the fixed point of the configuration on a test window and F6 stops it;
# F8 stops everything; a second start ends at once and leaves the first one
# alone; "tivorn.exe --toggle" starts and stops clicking in the running
# instance and "--panic" stops it, and without an instance a command ends
# with status 1; closing the window writes config.json under
# %APPDATA%\Tivorn with CR LF line ends, and a second start restores the form
# from it; a log-off (WM_QUERYENDSESSION, WM_ENDSESSION) ends the program
# like closing does; made smaller than its minimum from the X side, the
# window returns to it. After every stop each press has its release.
#
# Usage (under tests/wine/with-wine-prefix):
#   program_test.sh ZIP CLICK_TARGET_EXE WINDOW_TOOL_EXE
set -euo pipefail

zip=$(realpath "$1")
target_exe=$2
tool_exe=$3
: "${WINEPREFIX:?run under tests/wine/with-wine-prefix}"
for tool in wine winepath xdotool cmake; do
  command -v "$tool" >/dev/null || { echo "program_test: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tivorn-wine-e2e.XXXXXX")
cleanup() {
  # Only this script's own background jobs that still run.
  local pids
  pids=$(jobs -pr)
  [ -z "$pids" ] || kill $pids 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -f "$work/clicks.log" ]; then
    echo "--- click log (last lines)" >&2
    tail -n 20 "$work/clicks.log" >&2
  fi
  exit 1
}
step() { echo "--- $*"; }

# wait_for SECONDS COMMAND...: true as soon as the command succeeds.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

presses() { grep -c '^down left' "$work/clicks.log" || true; }
releases() { grep -c '^up left' "$work/clicks.log" || true; }
more_presses_than() { [ "$(presses)" -gt "$1" ]; }
all_released() { [ "$(presses)" = "$(releases)" ]; }
tivorn_window() { xdotool search --name '^Tivorn$' >/dev/null 2>&1; }
gone() { ! kill -0 "$1" 2>/dev/null; }

# Stopped: no new press for a few seconds (the run clicks every 100 ms),
# within a generous deadline for the key to arrive on a loaded machine,
# and every press released.
expect_stopped() {
  local deadline=$((SECONDS + 60)) last=-1 quiet_since=$SECONDS count
  while :; do
    count=$(presses)
    if [ "$count" != "$last" ]; then
      last=$count
      quiet_since=$SECONDS
    fi
    if [ $((SECONDS - quiet_since)) -ge 4 ]; then
      all_released || fail "$1: a press without its release"
      return 0
    fi
    [ "$SECONDS" -lt "$deadline" ] || fail "$1: clicks went on ($count so far)"
    sleep 0.2
  done
}

# Every press and release landed on the fixed point (client coordinates).
expect_on_point() {
  local wrong
  wrong=$(grep -E '^(down|up) ' "$work/clicks.log" | grep -v -x -E "(down|up) left $px $py" || true)
  [ -z "$wrong" ] || fail "clicks away from ($px, $py): $(echo "$wrong" | head -n 3 | tr '\n' ';')"
}

start_tivorn() {
  (cd "$app" && exec wine ./tivorn.exe) &
  tivorn_pid=$!
  wait_for 120 tivorn_window || fail "no window titled Tivorn"
}

# Ends tivorn.exe through window_tool.exe (close or end-session) and waits
# for the process to end with status 0.
end_tivorn() {
  wine "$tool_exe" "$1" Tivorn || fail "window_tool $1 failed"
  wait_for 60 gone "$tivorn_pid" || fail "tivorn.exe still runs after $1"
  local status=0
  wait "$tivorn_pid" || status=$?
  [ "$status" = 0 ] || fail "tivorn.exe ended with status $status after $1"
}

point_at_target() { xdotool mousemove "$sx" "$sy"; }

# F6 from the X side: the key goes to the Wine window under the pointer and
# through Wine's input to tivorn.exe's keyboard hook.
start_clicking() {
  local before
  before=$(presses)
  point_at_target
  xdotool key F6
  wait_for 60 more_presses_than "$((before + 2))" || fail "F6 started no clicking"
}

step "unpacking $(basename "$zip") into the Wine prefix"
# Spaces and letters beyond ASCII, as in many a user's own folders: the exe
# must still find its Tcl/Tk libraries beside itself.
app="$WINEPREFIX/drive_c/Programme Ä ß/Tivorn"
mkdir -p "$app"
(cd "$app" && cmake -E tar xf "$zip")
for file in tivorn.exe lib/tcl8.6/init.tcl lib/tk8.6/tk.tcl LIESMICH.txt; do
  [ -f "$app/$file" ] || fail "the zip has no $file"
done

step "LIESMICH.txt: UTF-8 with its byte-order mark, CR LF line ends and all five hotkeys"
readme="$app/LIESMICH.txt"
[ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
  fail "LIESMICH.txt does not start with the UTF-8 byte-order mark (Notepad before Windows 10 1903 misreads it)"
iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null 2>&1 || fail "LIESMICH.txt is not valid UTF-8"
grep -q 'für Windows' "$readme" || fail "LIESMICH.txt lost its umlauts"
if grep -q -v $'\r$' "$readme"; then
  fail "LIESMICH.txt has lines without CR LF: $(grep -n -v $'\r$' "$readme" | head -n 3 | tr '\n' ';')"
fi
# The wording of the README's hotkey table.
for hotkey in 'F6 +Start / Stopp des Klickens' \
              'F8 +Not-Aus: stoppt Klicken, Abspielen und Aufnahme' \
              'F7 +Position merken: die Mausposition wird fester Punkt \(oder neuer Punkt der Liste\)' \
              'F9 +Aufnehmen starten und beenden' \
              'F10 +Abspielen starten und stoppen'; do
  grep -q -E "^ +$hotkey"$'\r$' "$readme" || fail "LIESMICH.txt does not name the hotkey: $hotkey"
done
appdata=$(wine cmd /c 'echo %APPDATA%' | tr -d '\r')
config_dir=$(winepath -u "$appdata\\Tivorn")
config="$config_dir/config.json"

step "test window"
wine "$target_exe" "$(winepath -w "$work/clicks.log")" &
wait_for 60 grep -q '^ready' "$work/clicks.log" 2>/dev/null || fail "the test window did not open"
read -r _ origin_x origin_y width height < <(head -n 1 "$work/clicks.log")
px=$((width / 2))
py=$((height / 2))
sx=$((origin_x + px))
sy=$((origin_y + py))

step "configuration with the fixed point ($sx, $sy)"
mkdir -p "$config_dir"
cat >"$config" <<JSON
{"click": {"action": "mouse", "button": "left", "click_type": "single", "interval_ms": 100,
           "repeat_mode": "infinite", "position_mode": "fixed", "fixed_x": $sx, "fixed_y": $sy,
           "restore_cursor": false, "failsafe": true},
 "interval_unit": "ms"}
JSON

cp "$config" "$work/seeded.json"

step "first start"
start_tivorn

step "a second start ends at once and leaves the first one running"
windows=$(xdotool search --name '^Tivorn$' | wc -l)
second=0
(cd "$app" && exec timeout 120 wine ./tivorn.exe) || second=$?
[ "$second" = 0 ] || fail "the second start ended with status $second"
kill -0 "$tivorn_pid" 2>/dev/null || fail "the first tivorn.exe ended with the second"
[ "$(xdotool search --name '^Tivorn$' | wc -l)" = "$windows" ] || fail "the second start left a window"
[ ! -e "$config" ] || cmp -s "$config" "$work/seeded.json" || fail "the second start wrote config.json"

step "made smaller than its minimum, the window returns to it"
# Wine's X window carries no minimum size (Wine writes one only for windows
# that cannot be resized; shown here for the log), so the X side can shrink
# it; the program then asks for its minimum again, and the X window follows.
win=$(xdotool search --name '^Tivorn$' | head -n 1)
xprop -id "$win" WM_NORMAL_HINTS || true
x_size() { xdotool getwindowgeometry "$win" | sed -n 's/^ *Geometry: //p'; }
at_least_minimum() {
  local size
  size=$(x_size)
  [ "${size%x*}" -ge 188 ] && [ "${size#*x}" -ge 188 ]
}
xdotool windowsize "$win" 150 120
wait_for 60 at_least_minimum || fail "the window stayed at $(x_size), below its minimum"
xdotool windowsize "$win" 720 860
wait_for 60 sh -c "xdotool getwindowgeometry $win | grep -q 'Geometry: 720x860'" ||
  fail "the window did not take 720x860 again ($(x_size))"

start_clicking
expect_on_point
xdotool key F6
expect_stopped "F6"

step "F8 stops everything"
start_clicking
xdotool key F8
expect_stopped "F8"
expect_on_point

# command WORD: runs tivorn.exe --WORD beside the running one; its status.
command() {
  local status=0
  (cd "$app" && exec timeout 120 wine ./tivorn.exe "--$1" 2>"$work/command.err") || status=$?
  echo "$status"
}

step "--toggle and --panic reach the running instance"
before=$(presses)
[ "$(command toggle)" = 0 ] || fail "--toggle did not end with status 0"
wait_for 60 more_presses_than "$((before + 2))" || fail "--toggle started no clicking"
[ "$(command toggle)" = 0 ] || fail "the second --toggle did not end with status 0"
expect_stopped "--toggle"
before=$(presses)
[ "$(command toggle)" = 0 ] || fail "--toggle did not end with status 0"
wait_for 60 more_presses_than "$((before + 2))" || fail "--toggle started no clicking again"
[ "$(command panic)" = 0 ] || fail "--panic did not end with status 0"
expect_stopped "--panic"
expect_on_point

step "closing writes config.json"
end_tivorn close
[ -f "$config" ] || fail "no config.json in $config_dir"
lines=$(wc -l <"$config")
crlf=$(grep -c $'\r$' "$config" || true)
[ "$lines" -gt 1 ] && [ "$crlf" = "$lines" ] || fail "config.json: $crlf of $lines lines end in CR LF"
grep -q "\"fixed_x\": $sx" "$config" && grep -q "\"fixed_y\": $sy" "$config" &&
  grep -q '"position_mode": "fixed"' "$config" || fail "config.json lost the form: $(tr -d '\r' <"$config")"
cp "$config" "$work/first.json"

step "second start restores the form"
start_tivorn
start_clicking
xdotool key F6
expect_stopped "F6 after restart"
expect_on_point
end_tivorn close
cmp -s "$config" "$work/first.json" ||
  fail "the second start wrote another configuration: $(diff <(tr -d '\r' <"$work/first.json") <(tr -d '\r' <"$config") | head -n 10)"

step "log-off while clicking ends the program like closing"
start_tivorn
# Read at start; whatever is there after the log-off was written by it.
rm "$config"
start_clicking
expect_on_point
end_tivorn end-session
expect_stopped "log-off"
[ -f "$config" ] || fail "the log-off wrote no config.json"
cmp -s "$config" "$work/first.json" ||
  fail "the log-off wrote another configuration: $(diff <(tr -d '\r' <"$work/first.json") <(tr -d '\r' <"$config") | head -n 10)"

step "a command without a running instance ends with status 1"
[ "$(command toggle)" = 1 ] || fail "--toggle without an instance did not end with status 1"

echo "tivorn.exe under Wine: all checks passed"
