#!/usr/bin/env bash
# Starts the program on a virtual display, checks that its window maps with its title and size,
# saves a picture of the screen, then presses Esc and checks that the program ends with status 0.
#   run_on_xvfb.sh BUILD_DIR SCREENSHOT_PNG
# QUENLO_APP names another program to start (an installed one) than BUILD_DIR/bin/quenlo;
# QUENLO_GRAB_WINDOW=1 saves the window alone rather than the whole screen. QUENLO_OPEN_FILE starts
# the program with that file (as the desktop's "open with" does) and checks that a message box
# titled 提示 appears once the window is up, then closes it with Enter.
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR SCREENSHOT_PNG" >&2
    exit 2
fi
BUILD_DIR=$(cd "$1" && pwd)
SHOT=$2
HERE=$(cd "$(dirname "$0")" && pwd)
APP=${QUENLO_APP:-$BUILD_DIR/bin/quenlo}
TITLE="Quenlo通讯录批量导入工具"
# QT_SCALE_FACTOR (a whole number) scales the window and the screen alike.
SCALE=${QT_SCALE_FACTOR:-1}
WIDTH=$((1000 * SCALE))
HEIGHT=$((580 * SCALE))

fail() {
    echo "smoke: $*" >&2
    exit 1
}
[ -x "$APP" ] || fail "no program at $APP"

# The screen grabber: the one the test build made, or one made here for ./dev run.
GRAB=${QUENLO_SCREEN_GRAB:-}
if [ -z "$GRAB" ]; then
    GRAB="$BUILD_DIR/screen-grab/quenlo-screen-grab"
    if [ ! -x "$GRAB" ]; then
        cmake -S "$HERE" -B "$BUILD_DIR/screen-grab" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build "$BUILD_DIR/screen-grab" >/dev/null
    fi
fi

WORK=$(mktemp -d)
XVFB_PID=
APP_PID=
cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# A screen a little larger than the window, so the picture is mostly the window.
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 $((1100 * SCALE))x$((680 * SCALE))x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$WORK/display" ] && break
    sleep 0.1
done
[ -s "$WORK/display" ] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=":$(head -n1 "$WORK/display")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

APP_ARGS=()
if [ -n "${QUENLO_OPEN_FILE:-}" ]; then APP_ARGS+=("$QUENLO_OPEN_FILE"); fi
"$APP" "${APP_ARGS[@]}" >"$WORK/app.log" 2>&1 &
APP_PID=$!

WINDOW=
for _ in $(seq 150); do
    WINDOW=$(xdotool search --onlyvisible --name "$TITLE" 2>/dev/null | head -n1 || true)
    [ -n "$WINDOW" ] && break
    kill -0 "$APP_PID" 2>/dev/null || fail "the program ended before its window appeared: $(cat "$WORK/app.log")"
    sleep 0.1
done
[ -n "$WINDOW" ] || fail "no window titled $TITLE appeared"

NAME=$(xdotool getwindowname "$WINDOW")
case "$NAME" in
    "$TITLE"*) ;;
    *) fail "window title is '$NAME'" ;;
esac
# Nothing draws a frame on a bare X server, so the outer size is the client size.
SIZE=$(xwininfo -id "$WINDOW" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$SIZE" = "${WIDTH}x${HEIGHT}" ] || fail "window is $SIZE, not ${WIDTH}x${HEIGHT}"
# Centred on the 1100 x 680 screen.
CORNER=$(xwininfo -id "$WINDOW" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x "," y}')
MARGIN=$((50 * SCALE))
[ "$CORNER" = "$MARGIN,$MARGIN" ] || fail "window stands at $CORNER, not centred at $MARGIN,$MARGIN"

sleep 1  # let the first paint land
mkdir -p "$(dirname "$SHOT")"
GRAB_ARGS=("$SHOT")
if [ -n "${QUENLO_GRAB_WINDOW:-}" ]; then GRAB_ARGS+=("$WINDOW"); fi
"$GRAB" "${GRAB_ARGS[@]}" || fail "could not save the screenshot"

if [ -n "${QUENLO_OPEN_FILE:-}" ]; then
    MESSAGE=
    for _ in $(seq 100); do
        MESSAGE=$(xdotool search --onlyvisible --name '^提示$' 2>/dev/null | head -n1 || true)
        [ -n "$MESSAGE" ] && break
        sleep 0.1
    done
    [ -n "$MESSAGE" ] || fail "no message box appeared for $QUENLO_OPEN_FILE"
    xdotool windowfocus --sync "$MESSAGE" 2>/dev/null || true
    xdotool key Return
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name '^提示$' >/dev/null 2>&1 || break
        sleep 0.1
    done
    ! xdotool search --onlyvisible --name '^提示$' >/dev/null 2>&1 || fail "Enter did not close the message box"
fi

xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool key Escape
STATUS=
for _ in $(seq 100); do
    if ! kill -0 "$APP_PID" 2>/dev/null; then
        set +e
        wait "$APP_PID"
        STATUS=$?
        set -e
        break
    fi
    sleep 0.1
done
APP_PID_DONE=$APP_PID
[ -n "$STATUS" ] || fail "Esc did not close the window"
APP_PID=
[ "$STATUS" -eq 0 ] || fail "the program ended with status $STATUS: $(cat "$WORK/app.log")"
echo "smoke: window '$NAME' ${SIZE}, screenshot in $SHOT, closed by Esc with status 0 (pid $APP_PID_DONE)"
