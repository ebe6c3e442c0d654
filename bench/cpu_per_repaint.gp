# SPDX-License-Identifier: MIT
# CPU per repaint against the window's pixels, for the program, the floor and
# the peer, from the figures of one run of hello-world-bench (its
# --plot-data): medians, with the interquartile range as error bars.
#   gnuplot -e "data='FILE'; output='FILE.svg'; terminal='svg'" cpu_per_repaint.gp
# terminal is svg, or pngcairo for a PNG of the same plot.
if (!exists("terminal")) terminal = "svg"
if (terminal eq "svg") {
    set terminal svg size 640,420 dynamic font "sans,12"
} else {
    set terminal pngcairo size 640,420 font "sans,11"
}
set output output
set title "CPU per repaint against the window's size (Xvfb, Mesa llvmpipe)"
set xlabel "window (megapixels)"
set ylabel "CPU per repaint (ms), all threads"
set logscale xy
set format x "%g"
set format y "%g"
set grid xtics ytics mxtics mytics lc rgb "#dddddd"
set key top left box opaque
set style data yerrorlines
set bars small
set xrange [0.05:150]
plot data using ($1/1e6):2:3:4 title "program" lw 2 pt 7 lc rgb "#1f5fbf", \
     data using ($1/1e6):5:6:7 title "floor (Xlib/GLX)" lw 2 pt 5 dt 2 lc rgb "#888888", \
     data using ($1/1e6):8:9:10 title "peer (C, freeglut)" lw 2 pt 9 dt 3 lc rgb "#c0392b"
