# SPDX-License-Identifier: GPL-3.0-or-later
# What the Wayland end-to-end scripts share, on a compositor that
# with-compositor started: running clients as its user, processes stopped
# on exit, screenshots and their pixels, and (under sway) windows found in
# the compositor's tree, keys typed and a pointer driven.

fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "$*" >&2; }

# A scratch folder the compositor's user can read: the programs under test
# are copied here, as the build folder may be closed to that user.
work=$(mktemp -d /tmp/wayland-e2e.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do
    if kill -0 "$p" 2>/dev/null; then kill "$p"; wait "$p" 2>/dev/null || true; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Copies a program into the scratch folder; prints its new path.
usable() {
  install -m 755 "$1" "$work/$(basename "$1")"
  echo "$work/$(basename "$1")"
}

# The command line that runs a command as the compositor's user, in its
# session, as a native Wayland client (on the X11 kinds, an X11 client):
# into the array `user_command`.
user_command_for() {
  user_command=()
  [ "$(id -u)" -eq 0 ] && user_command=(setpriv --reuid="$TEST_USER" --regid="$TEST_USER" --clear-groups --)
  user_command+=(env -i TOVALIN_TEST_RUN="${TOVALIN_TEST_RUN:-}" PATH=/usr/bin:/bin HOME="$TEST_HOME" LANG=C.UTF-8
    XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR")
  # The desktop's own bus, where it has one (KWin, GNOME Shell).
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && user_command+=(DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS")
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    user_command+=(WAYLAND_DISPLAY="$WAYLAND_DISPLAY" SWAYSOCK="${SWAYSOCK:-}" QT_QPA_PLATFORM=wayland)
  else
    user_command+=(DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb)
  fi
  user_command+=("$@")
}
as_test_user() {
  user_command_for "$@"
  (cd / && exec "${user_command[@]}")
}

# Starts a client in the background; sets `pid` to the client's own.
start_client() {
  local log=$1; shift
  user_command_for "$@"
  (cd / && exec "${user_command[@]}") >"$log" 2>&1 &
  pid=$!
  pids+=("$pid")
}

# The whole output as the compositor shows it, into FILE.
screenshot() {
  if [ "${COMPOSITOR:-sway}" = sway ]; then
    as_test_user grim - >"$1" || fail "grim could not take a screenshot"
  else
    # weston's screenshooter writes into the folder it runs in.
    local shots="$work/shots"
    mkdir -p "$shots"; chmod 777 "$shots"; rm -f "$shots"/*
    (cd "$shots" && as_test_user sh -c "cd '$shots' && weston-screenshooter") ||
      fail "weston-screenshooter failed"
    local f; f=$(ls "$shots"/*.png 2>/dev/null | head -1)
    [ -n "$f" ] || fail "weston-screenshooter wrote no picture"
    mv "$f" "$1"
  fi
}

# The colour at a point of a picture, as #RRGGBB.
pixel() {
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -1
}

# The columns of a picture holding dark ink, in groups split by gaps wider
# than GAP pixels: one line "FIRST LAST" a group. Read from the title bar a
# window draws itself, they are its icon and caption, then one box after
# another.
ink_groups() {
  convert "$1" -colorspace gray -threshold 50% -depth 8 txt:- |
    awk -v gap="$2" -F'[,: ]+' 'NR > 1 && /gray\(0\)|#000000/ { ink[$1] = 1; if ($1 > max) max = $1 }
      END { start = -1; last = -100
            for (x = 0; x <= max; x++) if (ink[x]) { if (x - last > gap) { if (start >= 0) print start, last; start = x }; last = x }
            if (start >= 0) print start, last }'
}

# ---- sway ----

# The JSON of sway's tree.
sway_tree() { as_test_user swaymsg -t get_tree -r; }

# The windows of a process: one line per window, "NAME|OX OY OW OH|CX CY CW CH",
# outer (frame included) and client rectangles in layout coordinates.
windows_of() {
  sway_tree | jq -r --argjson pid "$1" '
    .. | objects | select(.pid? == $pid and (.type == "con" or .type == "floating_con")) |
    "\(.name)|\(.rect.x) \(.rect.y - .deco_rect.height) \(.rect.width) \(.rect.height + .deco_rect.height)|\(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y) \(.window_rect.width) \(.window_rect.height)"'
}

# Waits for a window of `pid` named NAME to be on screen; prints its line.
wait_window() {
  local line
  for _ in $(seq 100); do
    line=$(windows_of "$1" | awk -F'|' -v n="$2" '$1 == n' | head -1)
    if [ -n "$line" ]; then echo "$line"; return 0; fi
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Types a key (wtype -k names) into the focused window. Each wtype brings
# its own keyboard, which a client binds only when it appears: the key
# waits until the client has it.
press() { as_test_user wtype -s 800 -k "$1"; }

# Drives the test pointer: each argument is one command line, in logical
# coordinates of a layout of `layout_size` (one output of 1920 x 1080 at
# scale 1 unless a script says otherwise).
layout_size=(1920 1080)
pointer() { printf '%s\n' "$@" | as_test_user "$pointer_program" "${layout_size[@]}" || fail "the pointer failed"; }

# A click at X Y.
click() { pointer "move $1 $2" "sleep 50" "down" "sleep 80" "up" "sleep 50"; }

# Drags with the pointer from X0 Y0 to X1 Y1 the way a hand does.
drag() {
  local x0=$1 y0=$2 x1=$3 y1=$4 steps=25 cmds=()
  cmds+=("move $x0 $y0" "sleep 100" "down" "sleep 100")
  for i in 1 2 3; do cmds+=("move $((x0 + 4 * i)) $((y0 + 4 * i))" "sleep 30"); done
  for i in $(seq $steps); do
    cmds+=("move $((x0 + (x1 - x0) * i / steps)) $((y0 + (y1 - y0) * i / steps))" "sleep 30")
  done
  for i in 1 2 3; do cmds+=("move $((x1 + i)) $y1" "sleep 50"); done
  cmds+=("sleep 200" "up" "sleep 100")
  pointer "${cmds[@]}"
}

# The middle of a picture box in layout coordinates, from its place in the
# client area (`cx`, `cy`: the main window's client area).
declare -A box_x=([1]=7 [2]=7 [3]=7 [4]=171 [5]=171 [6]=171)
declare -A box_y=([1]=35 [2]=135 [3]=235 [4]=35 [5]=135 [6]=235)
box_centre() { echo $((cx + box_x[$1] + 75)) $((cy + box_y[$1] + 45)); }

# A drag of FILE onto picture box N from a fresh drag source
# (`source_program`), which sway tiles behind the floating main window; the
# press is at `drag_from`, a point of the source that the main window does
# not cover. Sets `told`.
drag_from=(200 300)
drag_onto() {
  local file=$1 n=$2 line tx ty
  start_client "$work/source.log" "$source_program" "$file" 'drag source' 0 0
  local source_pid=$pid
  line=$(wait_window "$source_pid" 'drag source') || fail "the drag source did not show: $(cat "$work/source.log")"
  sleep 0.5
  read -r tx ty < <(box_centre "$n")
  drag "${drag_from[@]}" "$tx" "$ty"
  for _ in $(seq 50); do kill -0 "$source_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$source_pid" 2>/dev/null && fail "the drag source is still dragging: $(cat "$work/source.log")"
  wait "$source_pid" || fail "the drag source failed: $(cat "$work/source.log")"
  told=$(sed -n 's/^exec: //p' "$work/source.log")
  [ "$told" != move ] || fail "the source was told that its file was moved"
  note "drag of $(basename "$file") onto 图片框$n: the source was told '$told'$(grep -q deleted "$work/source.log" && echo ', and deleted its file')"
}
intact() {
  [ -f "$1" ] || fail "$(basename "$1") is gone after the drag"
  cmp -s "$1" "$1.original" || fail "$(basename "$1") changed"
}

