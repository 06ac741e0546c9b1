#!/usr/bin/env bash
# Runs a program on the current X display with openbox managing its windows, as on a desktop;
# openbox is stopped when the program ends. Every wait is bounded.
set -u
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# openbox announces itself on the root window once it manages the display.
for _ in $(seq 50); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    break
  fi
  sleep 0.1
done
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit "$status"
