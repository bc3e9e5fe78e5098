#!/usr/bin/env bash
# The soak: a slide show for MINUTES (default 10, fractions allowed) in tmux:
# a bound executable made by `foliant pack`, stepping a line every tick, its
# memory (VmRSS) sampled twenty times a minute, twenty times at least. It
# passes when the memory stays flat (no sample after the first tenth of the
# run more than 128 kB above the first of them), the window kept moving, and
# Esc then ends the program. Prints the figures; tools/test.sh runs a short
# form.
#
#   bash tools/soak.sh [MINUTES]     (FOLIANT=path/to/foliant, default build/src/foliant)
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-10}
seconds=$(awk -v m="$minutes" 'BEGIN { s = int(m * 60); print (s < 5 ? 5 : s) }')
foliant=${FOLIANT:-build/src/foliant}
if [[ ! -x $foliant ]]; then
  echo "soak.sh: $foliant is missing (build first, or set FOLIANT)" >&2
  exit 1
fi

work=$(mktemp -d)
socket=$work/tmux
tmux_() { tmux -u -S "$socket" -f /dev/null "$@"; }
cleanup() {
  tmux_ kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The show: it starts scrolling on its first page and goes back to the top
# from its last line, with colours, hidden text and a title on the way.
{
  echo '~/S~/H{                          The soak: a slide show}'
  for i in $(seq 1 120); do
    echo "~1E$i.~1F a line of the show, ~4Fcoloured~1F, [~/Ohidden~/N] and ~~ plain"
  done
  echo 'the end of the show~/Z'
} >"$work/show.txt"
"$foliant" pack "$work/show.txt" -o "$work/show" >/dev/null

TERM=xterm-256color tmux_ new-session -d -s soak -x 80 -y 25 "exec $work/show"
pid=$(tmux_ display-message -p -t soak '#{pane_pid}')
sleep 1
tmux_ send-keys -t soak IC IC IC  # Insert three times: a step every tick

samples=$((seconds * 20 / 60))
samples=$((samples < 20 ? 20 : samples))
interval=$(awk -v s="$seconds" -v n="$samples" 'BEGIN { printf "%.3f", s / n }')
rss=()
screens=()
for ((i = 0; i < samples; i++)); do
  sleep "$interval"
  rss+=("$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")")
  screens+=("$(tmux_ capture-pane -p -t soak | sed -n 2p)")
done
cpu_ticks=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
cpu=$(awk -v t="$cpu_ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", t / hz }')

tmux_ send-keys -t soak Escape
ended=no
for _ in $(seq 1 50); do
  if ! kill -0 "$pid" 2>/dev/null; then
    ended=yes
    break
  fi
  sleep 0.1
done

settled=$((samples / 10))
first=${rss[$settled]}
max=$first
for ((i = settled; i < samples; i++)); do
  ((rss[i] > max)) && max=${rss[i]}
done
last=${rss[$((samples - 1))]}
moves=0
for ((i = 1; i < samples; i++)); do
  [[ ${screens[i]} != "${screens[i - 1]}" ]] && moves=$((moves + 1))
done

echo "soak: ${seconds} s of a slide show, $samples samples of VmRSS:" \
  "${first} kB after the first tenth, ${last} kB at the end, ${max} kB at most;" \
  "the window moved between $moves of $((samples - 1)) samples; CPU ${cpu} s; Esc ended it: $ended"
status=0
if ((max > first + 128)); then
  echo "soak.sh: the memory grew by $((max - first)) kB" >&2
  status=1
fi
if ((moves < samples / 2)); then
  echo "soak.sh: the show did not keep moving" >&2
  status=1
fi
if [[ $ended != yes ]]; then
  echo "soak.sh: Esc did not end the program" >&2
  status=1
fi
exit $status
