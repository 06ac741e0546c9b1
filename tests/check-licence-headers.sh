#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a source file does not say, near its top, the licence it is shared under.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"

status=0
while IFS= read -r source; do
  if ! head -n 3 "$source" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later'; then
    echo "$source: no SPDX-License-Identifier line in its first lines" >&2
    status=1
  fi
done < <(find platform table files merge ent load app cli tests bench fuzz scripts cmake .ci \
  \( -path '*/corpus' -o -path 'tests/cli/expected' \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name '*.py' -o -name '*.cmake' -o -name CMakeLists.txt \
  -o -path 'scripts/*' -o -path '.ci/*' \) -print | sort)

if [ "$status" -eq 0 ]; then echo "licence headers: every source names its licence"; fi
exit "$status"
