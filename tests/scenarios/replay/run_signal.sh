#!/bin/sh
# Ends a headless recording with a signal once it has recorded a step: the exit
# code must be the shell's (130 for SIGINT, 143 for SIGTERM), the recording
# must still end with its end line and the WAV file's header must give its size.
# The input script presses A, so the sound starts soon after the strap warning.
#   run_signal.sh BRISKO SIGNAL OUT_FILE INPUT_SCRIPT
brisko=$1 signal=$2 out=$3 input=$4
rm -f "$out" "$out.wav"
"$brisko" --headless --input "$input" --record "$out" --wav "$out.wav" &
pid=$!
# Wait for the first recorded step and sound, not for a length of time.
tries=0
until grep -q "dev=" "$out" 2>/dev/null && [ "$(wc -c < "$out.wav")" -gt 44 ]; do
  tries=$((tries + 1))
  [ $tries -gt 4000 ] && { kill -KILL $pid; echo "nothing recorded"; exit 1; }
  sleep 0.05
done
kill -"$signal" $pid
wait $pid
code=$?
size=$(wc -c < "$out.wav")
riff=$(od -An -tu4 -j4 -N4 "$out.wav" | tr -d ' ')
data=$(od -An -tu4 -j40 -N4 "$out.wav" | tr -d ' ')
wav=bad
[ "$riff" -eq $((size - 8)) ] && [ "$data" -eq $((size - 44)) ] && [ "$data" -gt 0 ] && wav=valid
echo "exit=$code last=$(tail -n 1 "$out") wav=$wav ($data bytes of sound)"
