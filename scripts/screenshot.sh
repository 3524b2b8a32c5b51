#!/usr/bin/env bash
# Photographs the till on a fresh demo database under a virtual X server at 1366 x 768,
# with a receipt of three lines, into docs/till.png, and the preview of the stock-taking
# list into docs/report.png, for the README.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=docs/till.png
report=docs/report.png
scripts/install-deps.sh xvfb x11-utils imagemagick xdotool
scripts/build.sh build

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the given descriptor.
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

(cd "$work" && exec env QT_QPA_PLATFORM=xcb LANG=C.UTF-8 "$root/build/src/zazo" \
  --config zazo-demo.ini --database zazo-demo.db --demo -geometry 1366x768+0+0) &
pids+=($!)
# Waits until the main window (class zazo) is mapped, then gives it a moment to paint.
for _ in $(seq 200); do
  xwininfo -root -tree 2>/dev/null | grep -q '("zazo" "Zazo")' && break
  sleep 0.1
done
xwininfo -root -tree | grep -q '("zazo" "Zazo")' || { echo "The till did not open a window" >&2; exit 1; }
sleep 2
window=$(xwininfo -root -tree | awk '/\("zazo" "Zazo"\)/ { print $1; exit }')
# Opens the till (Ctrl+K) and types a few lines of a receipt, as a cashier does: the code,
# Enter, the quantity, Enter; the focus then goes back to the operator code box.
xdotool windowfocus --sync "$window"
xdotool key --delay 150 ctrl+k
sleep 1
xdotool key --delay 150 shift+Tab
for line in "203 2" "101 3" "1001 1"; do
  read -r code quantity <<<"$line"
  xdotool type --delay 80 "$code"
  xdotool key --delay 150 Return
  xdotool type --delay 80 "$quantity"
  xdotool key --delay 150 Return Tab
done
sleep 1
mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "Wrote $out"

# The report window (Ctrl+P) opens with the focus in its first date; eleven Tabs (the
# second date, the seven report choices, "Izvjestaj") reach "Spisak Artikala", whose
# preview opens as a window of its own.
xdotool key --delay 150 ctrl+p
sleep 1
xdotool key --delay 150 Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -q '"Inventurni popis' && break
  sleep 0.1
done
sleep 2
preview=$(xwininfo -root -tree | awk '/"Inventurni popis/ { print $1; exit }')
[ -n "$preview" ] || { echo "The report preview did not open" >&2; exit 1; }
import -window "$preview" "$report"
echo "Wrote $report"
