#!/usr/bin/env bash
# Builds the benchmarks and prints one figure for every performance budget: the Google
# Benchmark programs in bench/, then the real program on an X server of its own (start-up
# against a bare Qt program, CPU while idle and while a long stop name scrolls, memory).
# The budgets are for a 2-core machine: run it as `taskset -c 0,1 scripts/bench.sh`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
scripts/build.sh build -DPERUMO_BENCH=ON
bin=$PWD/build/bin
runs=${PERUMO_BENCH_RUNS:-16}

work=$(mktemp -d)
xvfb_pid=
xvfb4_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$xvfb4_pid" ] && kill "$xvfb4_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy LC_ALL=C.UTF-8

# Mean time of one benchmark from Google Benchmark's JSON, in the unit asked for.
bench() { # program filter unit
  "$bin/$1" --benchmark_filter="$2" --benchmark_format=json --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null >"$work/out.json"
  python3 - "$work/out.json" "$3" <<'EOF'
import json, sys
scale = {"ns": 1, "us": 1e3, "ms": 1e6}
doc = json.load(open(sys.argv[1]))
rows = [b for b in doc["benchmarks"] if b.get("aggregate_name") == "median"]
if not rows:
    sys.exit("no benchmark ran")
b = rows[0]
ns = b["real_time"] * scale[b["time_unit"]]
print(f"{ns / scale[sys.argv[2]]:.3g}")
EOF
}

# One counter of a single-run benchmark from Google Benchmark's JSON.
counter() { # program filter counter
  "$bin/$1" --benchmark_filter="$2" --benchmark_format=json 2>/dev/null >"$work/out.json"
  python3 - "$work/out.json" "$3" <<'EOF'
import json, sys
rows = json.load(open(sys.argv[1]))["benchmarks"]
if not rows:
    sys.exit("no benchmark ran")
print(f"{rows[0][sys.argv[2]]:.3g}")
EOF
}

row() { printf '%-58s %14s   %s\n' "$1" "$2" "$3"; }

echo
row "What" "Measured" "Budget"
row "----" "--------" "------"
row "DispData for a stop (72 cells, 6-character name)" "$(bench bench_dispdata 'BM_DispData$' ms) ms" "2 ms"
row "  the same on a 301-stop route of shared tickets" "$(bench bench_dispdata 'BM_DispDataSharedTickets' ms) ms" "2 ms"
row "one character unit of the stop-name display" "$(bench bench_chimei 'BM_DrawDot16/kanji_gothic' us) µs" "50 µs"
row "  the same from the 16-dot bitmap face" "$(bench bench_chimei 'BM_DrawDot16Bitmap/kanji' us) µs" "50 µs"
row "reading a 301-record fare file into the table" "$(bench bench_farefile 'BM_ReadFareFileIntoTable' ms) ms" "1 ms"
row "writing the settings file (SaveIni, all windows)" "$(bench bench_settings 'BM_SaveIni' ms) ms" "1 ms"
row "  on the user-interface thread (the rest on the writer's)" "$(bench bench_settings 'BM_SaveOnUserThread' ms) ms" "no disk wait"
row "  the file alone (record to disk, QSaveFile)" "$(bench bench_settings 'BM_WriteSettingsFile' ms) ms" ""
row "reading the settings file (LoadIni, all windows)" "$(bench bench_settings 'BM_LoadIni' ms) ms" "1 ms"
row "  the file alone (disk to record)" "$(bench bench_settings 'BM_ReadSettingsFile' ms) ms" ""
row "LCD: showing a stop (72 cells with IC, paged, 5 languages)" "$(bench bench_lcd 'BM_LcdShowStop' ms) ms" "5 ms"
row "LCD: CPU while the name cycles 5 languages and scrolls (20 s)" "$(counter bench_lcd 'BM_LcdCycleAndScroll' cpu_percent) %" "3 % of one core"
row "  the same at zoom 4 (5120 × 1600), stop after stop with no idle time between" "$(bench bench_lcd 'BM_LcdShowStopZoom4' ms) ms" "5 ms"
row "  at zoom 4, the next stop after 50 ms idle (its name drawn ahead meanwhile)" "$(bench bench_lcd 'BM_LcdShowNextStopZoom4' ms) ms" "5 ms"
row "  at zoom 4, a stop skipped each time after 50 ms idle (the name drawn when shown)" "$(bench bench_lcd 'BM_LcdJumpStopsZoom4' ms) ms" "5 ms"
row "LCD: showing a stop, 72 cells with IC and child rows (3 page pairs)" "$(bench bench_lcd 'BM_LcdShowStopChildRows' ms) ms" "5 ms"
row "LCD: one page turn of the fare table (both grids)" "$(bench bench_lcd 'BM_LcdPageTurn' ms) ms" ""
row "LCD: CPU while the name cycles and the fare pages turn (20 s)" "$(counter bench_lcd 'BM_LcdCycleScrollAndPages' cpu_percent) %" "3 % of one core"
row "LCD: timer wake-ups while nothing moves" "$(counter bench_lcd 'BM_LcdIdle' timer_events_per_s) /s" "none"
row "both styles driven, names scrolling (offscreen, 10 s each):" "" ""
row "  LED style at 1×: CPU" "$(counter bench_lcd 'BM_StylesScrolling/0/1' cpu_percent) %" "3 % of one core"
row "  LED style at 4× (the zoom window): CPU" "$(counter bench_lcd 'BM_StylesScrolling/0/4' cpu_percent) %" "3 %, as at 1×"
row "  LED style: timer wake-ups at 1× / at 4×" "$(counter bench_lcd 'BM_StylesScrolling/0/1' timer_events_per_s) / $(counter bench_lcd 'BM_StylesScrolling/0/4' timer_events_per_s) /s" "as at 1×"
row "  LCD style at 4×: CPU" "$(counter bench_lcd 'BM_StylesScrolling/1/4' cpu_percent) %" "3 % of one core"
row "  LCD style: wake-ups of the hidden LED panel" "$(counter bench_lcd 'BM_StylesScrolling/1/1' hidden_timer_events_per_s) /s" "none"
row "  LED style: wake-ups of the hidden LCD" "$(counter bench_lcd 'BM_StylesScrolling/0/1' hidden_timer_events_per_s) /s" "none"
row "speak → first sample of a tape entry: espeak-ng" "$(bench bench_sound 'BM_SpeakToFirstMixedSamples/espeak' ms) ms" "20 ms"
row "  Open JTalk (rendered ahead while the entry before plays)" "$(bench bench_sound 'BM_SpeakToFirstMixedSamples/openjtalk' ms) ms" "20 ms"
row "a new announcement (30 characters and 1番のりばです。):" "" ""
row "  espeak-ng: to its first sample / CPU" "$(counter bench_sound 'BM_MakeAnnouncement/espeak' first_sample_ms) / $(counter bench_sound 'BM_MakeAnnouncement/espeak' cpu_ms) ms" ""
row "  Open JTalk: rendered whole / CPU" "$(counter bench_sound 'BM_MakeAnnouncement/openjtalk' first_sample_ms) / $(counter bench_sound 'BM_MakeAnnouncement/openjtalk' cpu_ms) ms" "within the 3 s lamp test"
speech_memory=$("$bin/bench_sound" --benchmark_filter='BM_ManyAnnouncementsMemory/openjtalk' \
  --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
b = json.load(sys.stdin)["benchmarks"][0]
print("%.1f → %.1f" % (b["rss_first_mb"], b["rss_last_mb"]))')
row "  Open JTalk: resident memory after 20 and 300 new ones" "$speech_memory MB" ""
row "GTFS-JP feed (100,000 fare rules, 200,000 stop times):" "" ""
row "  read, patterns found and one pattern built" "$(bench bench_gtfs 'BM_LoadFeedAndBuildPattern' ms) ms" "well under 1 s"
row "  the files' bytes alone" "$(bench bench_gtfs 'BM_ReadFeedBytes' ms) ms" ""
list_ms=$(bench bench_gtfs 'BM_ListFeed$' ms)
check_ms=$(bench bench_gtfs 'BM_CheckFeed$' ms)
row "  gtfs list: read, patterns found" "$list_ms ms" ""
row "  gtfs check: every pattern's pairs and the fare tables" "$check_ms ms ($(awk -v a="$check_ms" -v b="$list_ms" 'BEGIN {printf "%.2f", a / b}') ×)" "2 × gtfs list"

# hy3tool gtfs list on generated feeds (written here, never kept): its time and peak memory
# beside the feed's size, and beside Python's csv module reading the same tables. Each is the
# median of three runs, the two taken in turn, so what else the machine does weighs on both.
median3() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
feed_row() { # label feed-folder budget-of-memory
  local bytes mb start wall rss=0 peak py walls=() pys=()
  bytes=$(du -sb "$2" | cut -f1)
  mb=$(awk -v b="$bytes" 'BEGIN {printf "%.0f", b / 1048576}')
  for _ in 1 2 3; do
    start=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o "$work/time.txt" "$bin/hy3tool" gtfs list "$2" \
      --max-text-bytes 4G >/dev/null
    walls+=("$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.3f", b - a}')")
    peak=$(tail -n 1 "$work/time.txt")
    [ "$peak" -gt "$rss" ] && rss=$peak
    pys+=("$(python3 bench/read_feed_csv.py "$2" | cut -d' ' -f1)")
  done
  wall=$(median3 "${walls[@]}")
  py=$(median3 "${pys[@]}")
  # Judged by what the feed adds to the bare tool, against the feed's size.
  row "  $1 ($mb MB): time, peak memory" \
    "$wall s, $((rss / 1024)) MB ($(((rss - bare_rss) / 1024)) MB above bare, $(awk \
      -v r="$((rss - bare_rss))" -v b="$bytes" 'BEGIN {printf "%.2f", r * 1024 / b}') × the feed)" \
    "$3"
  row "    Python's csv module reading the same tables" \
    "$py s ($(awk -v a="$py" -v b="$wall" 'BEGIN {printf "%.1f", a / b}') × ours)" "at least 3 × ours"
}
# The tool's own memory before any feed (Qt and the libraries): a feed it cannot open.
/usr/bin/time -f '%M' -o "$work/time.txt" "$bin/hy3tool" gtfs list "$work/none" 2>/dev/null || true
bare_rss=$(tail -n 1 "$work/time.txt")
row "hy3tool gtfs list on generated feeds (bare tool: $((bare_rss / 1024)) MB):" "" ""
for k in 1 10 100; do
  "$bin/gtfs_feedgen" "$work/feed$k" --scale $k
  feed_row "$k× the feed above" "$work/feed$k" "2 × the feed"
  rm -rf "$work/feed$k"
done
"$bin/gtfs_feedgen" "$work/bigfeed" --big 1000000 10000000
feed_row "1,000,000 stops, 10,000,000 stop times" "$work/bigfeed" "600 MB"
rm -rf "$work/bigfeed"
row "ticket drawing: the costliest plug-in the reader accepts" "$(bench bench_ticketplugin 'BM_DrawWorstCase' ms) ms" "20 ms"
row "  the samples hibari / plain (read and draw)" "$(bench bench_ticketplugin 'drawSample/hibari' ms) / $(bench bench_ticketplugin 'drawSample/plain' ms) ms" ""
row "stop names read off the panel by tesseract (vertical Japanese)" "" ""
"$bin/ocr_stopname" 2>/dev/null | sed 's/^/  /'

# The real program from here on, on its own X server and without a window manager; the
# server never resets, which would drop a client connecting as the last one leaves.
unset QT_QPA_PLATFORM
start_xvfb() { # screen size, file for its display number; its pid in server_pid
  Xvfb -displayfd 3 -noreset -screen 0 "$1" -nolisten tcp 3>"$2" 2>/dev/null &
  server_pid=$!
  for _ in $(seq 100); do
    [ -s "$2" ] && break
    sleep 0.1
  done
}
start_xvfb 1280x800x24 "$work/display"
xvfb_pid=$server_pid
export DISPLAY=:$(head -1 "$work/display")

# A folder of the program's own per mode: "clean" holds the program alone (a first start),
# "sample" is scripts/run.sh's setting (the sample route's folders and settings) plus route
# 12, whose first stop has a twelve-character name. The program is copied once and synced to
# disk: started straight after a copy, it would wait on its own pages being written out.
prepare() {
  local dir=$work/$1
  rm -rf "$dir" && mkdir -p "$dir"
  cp "$bin/perumo" "$dir/"
  if [ "$1" = sample ]; then
    cp -r samples/. "$dir/"
    python3 - "$dir/12.csv" <<'EOF2'
import sys
zeros = ",".join(["0"] * 148)
lines = ["name,ticket," + ",".join(f"v{i}" for i in range(1, 151)),
         "県立中央病院前東口バス停,1,170,0," + zeros,
         "市役所前,2,210,170," + zeros]
open(sys.argv[1], "w", encoding="utf-8").write("\n".join(lines) + "\n")
EOF2
    "$bin/hy3tool" build "$dir/12.csv" -o "$dir/fare/12.hy3"
  fi
  sync
}
# Before each start: the settings as the mode begins with them. A timed start ends by a
# signal and writes nothing, but a start is never to see another's leftovers.
reset_settings() {
  if [ "$1" = sample ]; then
    cp samples/perumo.in4 "$work/$1/perumo.in4"
  else
    rm -f "$work/$1/perumo.in4"
  fi
}
prepare clean
prepare sample

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

: >"$work/bare.us"
: >"$work/text.us"
for mode in clean sample; do
  : >"$work/$mode.us"
done
# One start of each kind per round, in an order shuffled anew each round: a start's time
# depends a little on which program ran just before it, so no kind keeps one neighbour.
start_one() { # kind
  case $1 in
  clean | sample)
    reset_settings "$1"
    (cd "$work/$1" && "$bin/startwatch" "集中操作盤" "ペルモ - 型番:perumo" -- ./perumo \
      2>/dev/null) >>"$work/$1.us"
    ;;
  bare) "$bin/startwatch" "bare panel" "bare console" -- "$bin/bare_two_windows" \
    2>/dev/null >>"$work/bare.us" ;;
  text) "$bin/startwatch" "bare panel" "bare console" -- "$bin/bare_two_windows" --text \
    2>/dev/null >>"$work/text.us" ;;
  esac
}
for _ in $(seq "$runs"); do
  for kind in $(printf '%s\n' clean sample bare text | shuf); do
    start_one "$kind"
  done
done
# Each start's line: microseconds until mapped, then of the main thread's CPU until then.
ms() { cut -d' ' -f1 "$work/$1.us" | median | awk '{printf "%.1f", $1 / 1000}'; }
cpu_ms() { cut -d' ' -f2 "$work/$1.us" | median | awk '{printf "%.1f", $1 / 1000}'; }
ratio() { awk -v a="$(ms "$1")" -v b="$(ms "${2:-bare}")" 'BEGIN {printf "%.2f", a / b}'; }
row "start-up until both windows are mapped (median of $runs):" "" ""
row "  a bare Qt program showing two windows" "$(ms bare) ms" ""
row "  the bare program with a line of Japanese in each window" "$(ms text) ms" ""
row "    ratio to the bare program" "$(ratio text) ×" ""
row "  perumo, first start (no settings)" "$(ms clean) ms" ""
row "    ratio to the bare program / to the one with Japanese" "$(ratio clean) / $(ratio clean text) ×" "1.3 / 1.1 ×"
row "  perumo with the sample route's settings" "$(ms sample) ms" ""
row "    ratio to the bare program / to the one with Japanese" "$(ratio sample) / $(ratio sample text) ×" "1.3 / 1.1 ×"
row "  main-thread CPU until mapped: bare / with Japanese" "$(cpu_ms bare) / $(cpu_ms text) ms" ""
row "    perumo first start / with the sample settings" "$(cpu_ms clean) / $(cpu_ms sample) ms" ""
# The ratios swing with the bare program's own time, which the machine's load moves most.
row "  load average while they ran (1 / 5 / 15 min)" "$(cut -d' ' -f1-3 /proc/loadavg | sed 's| | / |g')" ""

# CPU time (user + system clock ticks of every thread) and wake-ups (context switches of
# every thread) of the running program over 10 s.
ticks() { awk '{print $14 + $15}' "/proc/${1:-$app_pid}/stat"; } # [pid]
switches() {
  cat /proc/"$app_pid"/task/*/status 2>/dev/null \
    | awk '/^(voluntary|nonvoluntary)_ctxt_switches/ {n += $2} END {print n}'
}
measure() { # seconds -> "cpu_percent wakeups_per_s"
  local t0 s0 t1 s1
  t0=$(ticks); s0=$(switches)
  sleep "$1"
  t1=$(ticks); s1=$(switches)
  awk -v t="$((t1 - t0))" -v s="$((s1 - s0))" -v hz="$(getconf CLK_TCK)" -v d="$1" \
    'BEGIN {printf "%.2f %.1f\n", 100 * t / hz / d, s / d}'
}
click() { xdotool mousemove --window "$console" --sync "$1" "$2" click 1; }
# The console's controls where the program lays them out (scripts/console_geometry.py), by
# their names in the code; press clicks the middle of each control named.
declare -A at
names=("CommandButton1[1]" "CommandButton1[2]" "CommandButton1[10]" "CommandButton1[11]"
  "Command1[1]")
mapfile -t mids < <(python3 scripts/console_geometry.py "$bin/perumo" "${names[@]}")
[ "${#mids[@]}" -eq "${#names[@]}" ] || { echo "no console geometry from perumo" >&2; exit 1; }
for i in "${!names[@]}"; do at[${names[$i]}]=${mids[$i]}; done
press() {
  local name
  for name; do
    # shellcheck disable=SC2086 # "x y", two arguments
    click ${at[$name]}
  done
}
route=CommandButton1[10] section=CommandButton1[11] reset=Command1[1]
one=CommandButton1[1] two=CommandButton1[2]

reset_settings sample
(cd "$work/sample" && exec ./perumo 2>/dev/null) &
app_pid=$!
console=$(timeout 30 xdotool search --sync --onlyvisible --name '^集中操作盤$' | head -1)
timeout 30 xdotool search --sync --onlyvisible --name '^ペルモ - 型番:perumo$' >/dev/null
sleep 2
rss=$(awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$app_pid/status")
read -r idle_cpu idle_wakeups < <(measure 10)
# 系統 1 2, 区間 1, リセット: the first stop's name has twelve characters and scrolls.
press "$route" "$one" "$two" "$section" "$one" "$reset"
sleep 5 # the lamp test, then the name starts to move
if xdotool search --onlyvisible --name '^perumo$' >/dev/null 2>&1; then
  echo "route 12 could not be set; the scrolling figure would mean nothing" >&2
  exit 1
fi
read -r scroll_cpu scroll_wakeups < <(measure 10)
row "CPU while idle, after start-up (10 s)" "$idle_cpu %" ""
row "  wake-ups of all threads while idle" "$idle_wakeups /s" "no timer wake-ups"
row "CPU while a 12-character stop name scrolls (10 s)" "$scroll_cpu %" "3 % of one core"
row "  wake-ups of all threads while it scrolls" "$scroll_wakeups /s" ""
row "resident memory after start-up (VmRSS)" "$rss MB" "80 MB"

# The same program on the LCD style, placed below the console: idle, then route 12 with a
# names file of its own, whose first stop shows five languages in turn and a reading that
# scrolls.
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
reset_settings sample
printf '[Display]\nStyle=LCD\n[Lcd]\nPosition=@Point(0 520)\n' >"$work/sample/perumo.display.ini"
printf '%s\r\n' 'name,reading,en,zh,ko' \
  '県立中央病院前東口バス停,けんりつちゅうおうびょういんまえひがしぐちばすてい,,县立中央医院前东口,현립중앙병원 동쪽 입구' \
  '市役所前,しやくしょまえ,City Hall,市政府,시청' >"$work/sample/announce/12names.csv"
(cd "$work/sample" && exec ./perumo 2>/dev/null) &
app_pid=$!
console=$(timeout 30 xdotool search --sync --onlyvisible --name '^集中操作盤$' | head -1)
timeout 30 xdotool search --sync --onlyvisible --name '^LCD - ' >/dev/null
sleep 2
read -r lcd_idle_cpu lcd_idle_wakeups < <(measure 10)
press "$route" "$one" "$two" "$section" "$one" "$reset"
sleep 5
read -r lcd_cpu lcd_wakeups < <(measure 20)
row "LCD style: CPU while idle, after start-up (10 s)" "$lcd_idle_cpu %" ""
row "  wake-ups of all threads while idle" "$lcd_idle_wakeups /s" "no timer wake-ups"
row "LCD style: CPU while the name cycles and scrolls (20 s)" "$lcd_cpu %" "3 % of one core"
row "  wake-ups of all threads meanwhile" "$lcd_wakeups /s" ""

# The LED style's zoom window at 4× (3308 × 1136) while the name scrolls, on an X server of
# its own that holds it beside the console: the program's CPU and the X server's, for the
# server draws what the program sends.
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
start_xvfb 3400x2400x24 "$work/display4"
xvfb4_pid=$server_pid
small_display=$DISPLAY
export DISPLAY=:$(head -1 "$work/display4")
reset_settings sample
printf '[Display]\nStyle=LED\nZoom=4\n' >"$work/sample/perumo.display.ini"
(cd "$work/sample" && exec ./perumo 2>/dev/null) &
app_pid=$!
console=$(timeout 30 xdotool search --sync --onlyvisible --name '^集中操作盤$' | head -1)
timeout 30 xdotool search --sync --onlyvisible --name '^拡大表示$' >/dev/null
sleep 2
press "$route" "$one" "$two" "$section" "$one" "$reset"
sleep 5
server_t0=$(ticks "$xvfb4_pid")
read -r zoom_cpu zoom_wakeups < <(measure 10)
server_t1=$(ticks "$xvfb4_pid")
zoom_server=$(awk -v t="$((server_t1 - server_t0))" -v hz="$(getconf CLK_TCK)" \
  'BEGIN {printf "%.2f", 100 * t / hz / 10}')
row "LED zoom window at 4×: CPU while the name scrolls (10 s)" "$zoom_cpu %" "3 %, as at 1×"
row "  the X server's CPU meanwhile" "$zoom_server %" ""
row "  wake-ups of all threads meanwhile" "$zoom_wakeups /s" ""
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
rm -f "$work/sample/perumo.display.ini"
kill "$xvfb4_pid" 2>/dev/null || true
export DISPLAY=$small_display

# Timed playback on the LCD style: the sample route 1 (its timetable is
# samples/fare/1times.csv), set and standing, then played at 1× (measured between two of its
# events: after the first step's announcement, before the next まもなく) and at 60×.
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
reset_settings sample
printf '[Display]\nStyle=LCD\n[Lcd]\nPosition=@Point(0 520)\n' >"$work/sample/perumo.display.ini"
# With its bus vocabulary beside it the program speaks: the announcements are part of a ride.
cp "$bin/perumo-bus.dic" "$work/sample/"
(cd "$work/sample" && exec ./perumo 2>/dev/null) &
app_pid=$!
console=$(timeout 30 xdotool search --sync --onlyvisible --name '^集中操作盤$' | head -1)
timeout 30 xdotool search --sync --onlyvisible --name '^LCD - ' >/dev/null
sleep 2
key() { xdotool windowfocus --sync "$console" && xdotool key --clearmodifiers "$@"; }
# 系統 1, 区間 1, リセット
press "$route" "$one" "$section" "$one" "$reset"
sleep 5
read -r ride_set_cpu ride_set_wakeups < <(measure 10)
key p
sleep 16
read -r ride_1x_cpu ride_1x_wakeups < <(measure 20)
key bracketright bracketright bracketright bracketright bracketright
sleep 1
read -r ride_60x_cpu ride_60x_wakeups < <(measure 20)
row "LCD style, route 1 set, standing (10 s)" "$ride_set_cpu %" ""
row "  wake-ups of all threads meanwhile" "$ride_set_wakeups /s" ""
row "LCD style: playback at 1×, between two events (20 s)" "$ride_1x_cpu %" "the standing figure"
row "  wake-ups of all threads meanwhile" "$ride_1x_wakeups /s" ""
row "LCD style: playback at 60× (20 s)" "$ride_60x_cpu %" "5 % of one core"
row "  wake-ups of all threads meanwhile" "$ride_60x_wakeups /s" ""

# perumo-ride --frames on a 64-stop route of 40-second legs (42 minutes of ride) at 30 fps and
# --speed 1, on both styles: how many times faster than real time it renders, and its peak
# memory.
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=
mkdir -p "$work/ride"
python3 - "$work/ride" <<'EOF2'
import sys
d = sys.argv[1]
n = 64
zeros = lambda k: ",".join(["0"] * k)
rows = ["name,ticket," + ",".join(f"v{i}" for i in range(1, 151))]
for s in range(n):
    fares = [str(150 + 10 * (s - t)) if t < s else "0" for t in range(min(n, 150))]
    rows.append(f"停留所{s + 1},{s + 1}," + ",".join((fares + ["0"] * 150)[:150]))
open(f"{d}/64.csv", "w", encoding="utf-8").write("\n".join(rows) + "\n")
tape = []
for s in range(2, n + 1):
    tape += [f"次は、停留所{s}です。,1,0", f"まもなく、停留所{s}です。,0,0"]
tape.append("終点です。ご乗車ありがとうございました。,0,0")
open(f"{d}/64tp.csv", "w", encoding="cp932").write("\r\n".join(tape) + "\r\n")
times = ["trip_id,record,stop_id,arrival,departure,pickup_type,drop_off_type,shape_dist_traveled"]
t = 8 * 3600
for s in range(1, n + 1):
    times.append(f"T,{s},{s},{t // 3600:02d}:{t // 60 % 60:02d}:{t % 60:02d},"
                 f"{t // 3600:02d}:{t // 60 % 60:02d}:{t % 60:02d},0,0,")
    t += 40
open(f"{d}/64times.csv", "w").write("\n".join(times) + "\n")
EOF2
"$bin/hy3tool" build "$work/ride/64.csv" -o "$work/ride/64.hy3" 2>/dev/null
# -o too: ffmpeg's memory counts as well (time reports the largest process it waited for).
for style in lcd led; do
  for ride_out in frames mp4; do
    rm -rf "$work/ride/frames" "$work/ride/ride.mp4"
    ride_to=(--frames "$work/ride/frames")
    [ "$ride_out" = mp4 ] && ride_to=(-o "$work/ride/ride.mp4")
    ride_start=$(date +%s.%N)
    /usr/bin/time -f '%M' -o "$work/ride.rss" "$bin/perumo-ride" --fare-folder "$work/ride" \
      --announce-folder "$work/ride" --route 64 --fps 30 --speed 1 --defaults --quiet \
      --style "$style" "${ride_to[@]}" 2>/dev/null
    ride_end=$(date +%s.%N)
    if [ "$ride_out" = mp4 ]; then
      ride_s=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/ride/ride.mp4")
    else
      ride_s=$(awk -v f="$(($(wc -l <"$work/ride/frames/times.csv") - 1))" 'BEGIN {print f / 30}')
    fi
    row "perumo-ride ${ride_to[0]}, 64 stops, 30 fps, --speed 1 ($style)" \
      "$(awk -v s="$ride_s" -v a="$ride_start" -v b="$ride_end" \
        'BEGIN {printf "%.1f", s / (b - a)}') ×" "10 × real time"
    row "  peak memory" "$(awk '{printf "%.0f", $1 / 1024}' "$work/ride.rss") MB" "300 MB"
  done
done
