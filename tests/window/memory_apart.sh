#!/bin/sh
# Shows the window tests on a virtual display whose X server keeps its shared memory apart from ours, as one outside
# our container does, and holds segments of the numbers that ours get: the window must show its own pixels, not
# those of the server's segment of the same number. Skipped where shared memory cannot be kept apart.
set -u
tests=$1
if ! command -v Xvfb >/dev/null || ! unshare --ipc true 2>/dev/null; then
  echo "shared memory cannot be kept apart here"
  exit 77
fi
folder=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; rm -rf "$folder"' EXIT
mkfifo "$folder/display"
unshare --ipc sh -c '
  exec 3>"$0"
  for segment in $(seq 100); do ipcmk -M 1048576 -p 0666 >/dev/null || exit; done
  exec Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 640x480x24' "$folder/display" >"$folder/server.log" 2>&1 &
server=$!
# Empty where the server did not start.
read -r display <"$folder/display" || { cat "$folder/server.log"; exit 1; }
unshare --ipc env DISPLAY=":$display" RUVI_TEST_DISPLAY=1 "$tests" --gtest_brief=1 --gtest_filter='Window.*'
