#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and benchmarks hello-world against the raw
# Xlib/GLX floor and the plain C freeglut peer on a private virtual X server.
# Prints the table and makes bench/results.md from it: every figure with its
# spread, at GLUT's default window of 300x300 and at 1920x1080, 3840x2160 and
# 8192x8192 (each on a screen of that size), and the first start with an
# empty shader cache beside the warm one, and the table from afar (ssh -Y
# through slow links of the benchmark's own, with the first frame over one
# saved as build/bench/first-frame-from-afar.png); with the plot of CPU per repaint
# against the pixels beside it (bench/cpu_per_repaint.svg, by gnuplot), and, for information,
# the cross builds' first frame under qemu-user (arm64, armhf, and riscv64
# from Debian 13 on); then the web build in
# Chromium, Firefox and WebKit beside its raw WebGL floor: navigation to
# the first frame seen, its rows made by hello-world-browser-rows, and
# transfer size, added to bench/results.md.
# Extra arguments go to hello-world-bench (--runs, --idle-seconds,
# --repaints, --repaint-runs, --start-runs, --callgrind-repaints, --sizes,
# --size-runs, --size-repaints, --size-start-runs, --cold-runs,
# --rasteriser-threads, --runs-data, --afar-runs, --afar-link-runs,
# --afar-links).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/steps.sh"
. "$root/scripts/cross-builds.sh"

"$root/scripts/install-dependencies.sh" test
quietly "the web build" "$root/scripts/build-web.sh"
quietly "the cross builds" "$root/scripts/build-cross.sh"
quietly "configuring the build" cmake -S "$root" -B "$root/build" -DBUILD_TESTING=ON -DHELLO_WORLD_SNAPSHOT=ON
quietly "building" cmake --build "$root/build" --parallel "$(nproc)"
# Debian's sshd for the table from afar, unpacked as the remote tests unpack it.
quietly "unpacking Debian's sshd" "$root/tests/desktops/openssh_server.sh" "$root/build/tests/openssh-server"
emulated=()
for arch in "${cross_architectures[@]}"; do
    processor=$(sed -n 's/^HELLO_WORLD_QEMU_PROCESSOR:INTERNAL=//p' "$root/build-$arch/CMakeCache.txt")
    emulator=$(cross_emulator "$processor")
    emulated+=(--emulated "$emulator=$root/build-$arch/hello-world")
done
# bench/results.md is made afresh from this run, and replaced only once every
# part of it has succeeded.
results="$root/build/bench/results.md.new"
plot="$root/build/bench/cpu_per_repaint"
"$root/build/bench/hello-world-bench" \
    --program "$root/build/hello-world" \
    --floor "$root/build/bench/hello-world-floor" \
    --peer "$root/build/bench/hello-world-peer" \
    --runs 20 --repaints 200 --repaint-runs 80 --start-runs 400 --cold-runs 40 \
    --sizes 300x300 1920x1080 3840x2160 8192x8192 --size-runs 480 80 20 20 --size-repaints 30 --size-start-runs 40 \
    "${emulated[@]}" \
    --openssh-server "$root/build/tests/openssh-server" --afar-runs 15 \
    --afar-link-runs none=720 none-C=720 10ms-100M=45 10ms-100M-C=45 \
    --afar-screenshot "$root/build/bench/first-frame-from-afar.png" \
    --plot-data "$plot.dat" \
    --markdown "$results" "$@"
# The plot from the run's own figures: the SVG beside bench/results.md, and a
# PNG of it in the build for a quick look.
quietly "plotting CPU per repaint" gnuplot -e "data='$plot.dat'; output='$plot.svg'" "$root/bench/cpu_per_repaint.gp"
quietly "plotting CPU per repaint as a PNG" \
    gnuplot -e "data='$plot.dat'; output='$plot.png'; terminal='pngcairo'" "$root/bench/cpu_per_repaint.gp"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
started=$(date -u '+%H:%M')
# The browser rows, from its rounds, by the benchmark's statistics.
browser_samples="$root/build/bench/browser_first_frame.tsv"
# WebKit's times are whole ms and its first frames come on its own rendering
# timer's beat: a few hundred loads tell its figure against the target.
browser_loads=400
printf '\n%s\n\n' "The page in browsers: $browser_loads uncached loads each from 127.0.0.1, page and floor (raw WebGL) alternating, navigation to the first frame seen (the engine's paint signal, the frame checked by the picture rule) and to the first draw; medians (interquartile range), ratios round by round (95 % bootstrap interval)." >>"$results"
HELLO_WORLD_BENCH_RESULTS="$results" HELLO_WORLD_BENCH_SAMPLES="$browser_samples" \
    node "$root/bench/browser_first_frame.mjs" "$root/build-web" "$root/build/tests/hello-world-picture-check" "$browser_loads"
"$root/build/bench/hello-world-browser-rows" "$browser_samples" >>"$results"
printf '\n%s %s\n' "The browser part ran from $started to $(date -u '+%H:%M UTC'), load average (1, 5, 15 min)" \
    "$load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after." >>"$results"
mv "$plot.svg" "$root/bench/cpu_per_repaint.svg"
mv "$results" "$root/bench/results.md"
