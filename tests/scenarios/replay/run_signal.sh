#!/bin/sh
# Ends a headless recording with a signal once it has recorded a step: the exit
# code must be the shell's (130 for SIGINT, 143 for SIGTERM) and the recording
# must still end with its end line.
#   run_signal.sh BRISKO SIGNAL OUT_FILE
brisko=$1 signal=$2 out=$3
rm -f "$out"
"$brisko" --headless --record "$out" &
pid=$!
# Wait for the first recorded step, not for a length of time.
tries=0
until grep -q "dev=" "$out" 2>/dev/null; do
  tries=$((tries + 1))
  [ $tries -gt 1200 ] && { kill -KILL $pid; echo "nothing recorded"; exit 1; }
  sleep 0.05
done
kill -"$signal" $pid
wait $pid
code=$?
echo "exit=$code last=$(tail -n 1 "$out")"
