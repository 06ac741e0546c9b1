#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a program on the current X display with openbox managing its windows, as on a desktop;
# openbox is stopped when the program ends. Every wait is bounded, and a window manager that
# never takes the display fails the run rather than letting the program run without one.
set -u
command -v xprop >/dev/null || {
  echo "with-openbox.sh needs xprop (package x11-utils), which is not installed" >&2
  exit 1
}
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# openbox announces itself on the root window once it manages the display.
managed=""
for _ in $(seq 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    managed=yes
    break
  fi
  sleep 0.1
done
if [ -z "$managed" ]; then
  echo "with-openbox.sh: openbox did not take the display within 10 s" >&2
  kill "$wm" 2>/dev/null
  exit 1
fi
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit "$status"
