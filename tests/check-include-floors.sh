#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a project include runs upward between the source folders. Floors, bottom first:
# platform/ (the operating system), table/, files/, then merge/ and ent/ (side by side, neither includes the other), load/, then
# the front ends app/ and cli/.
# Unit2 and Unit3 are Qt dialogs kept beside the core code they ask for, so they are on the window's floor.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"

floor_of() {
  case "$1" in
    merge/Unit2* | ent/Unit3*) echo 5 ;;
    platform/*) echo 0 ;;
    table/*) echo 1 ;;
    files/*) echo 2 ;;
    merge/*) echo 3 ;;
    ent/*) echo 3 ;;
    load/*) echo 4 ;;
    app/* | cli/*) echo 5 ;;
    *) echo "" ;;
  esac
}

status=0
while IFS= read -r source; do
  from=$(floor_of "$source")
  from_dir=${source%%/*}
  while IFS= read -r included; do
    to=$(floor_of "$included")
    [ -n "$to" ] || continue
    to_dir=${included%%/*}
    upward=$([ "$to" -gt "$from" ] && echo yes || echo no)
    sideways=$([ "$to" -eq "$from" ] && [ "$from" -lt 5 ] && [ "$from_dir" != "$to_dir" ] && echo yes || echo no)
    if [ "$upward" = yes ] || [ "$sideways" = yes ]; then
      echo "$source includes $included: an include that runs upward or sideways" >&2
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$source")
done < <(find platform table files merge ent load app cli -name '*.h' -o -name '*.cpp' | sort)

# The operating system is reached through platform/ only: its headers are included nowhere else
# in the core, the command line or the window.
while IFS= read -r hit; do
  echo "$hit: an operating-system header outside platform/" >&2
  status=1
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd\.h|fcntl\.h|sys/[a-z_]+\.h|poll\.h|signal\.h|csignal|pthread\.h|dirent\.h|windows\.h|io\.h|malloc\.h|psapi\.h|shellapi\.h|bcrypt\.h|linux/[a-z_]+\.h)>' \
  table files merge ent load app cli --include='*.h' --include='*.cpp' || true)

if [ "$status" -eq 0 ]; then echo "include floors: no include runs upward"; fi
exit "$status"
