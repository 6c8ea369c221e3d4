# Draws the benchmark chart from summarize.py's data file.
#   gnuplot -e "datafile='results.dat'; outfile='results.png'" results.gp
set terminal pngcairo size 1100,460 font "sans,10"
set output outfile
set multiplot layout 1,2 title "quillon and xsltproc on the same workloads (lower is better)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set logscale y
set grid ytics
set key top left
set xtics rotate by -20 noenhanced
set title "median wall time (s)"
plot datafile using 2:xtic(1) title "quillon" lc rgb "#2b6cb0", \
     '' using 3 title "xsltproc" lc rgb "#a0aec0", \
     '' using ($0 - 0.2):($2 * 1.25):(sprintf("%.2fx", $6)) with labels notitle
set title "peak memory (MB)"
plot datafile using 4:xtic(1) title "quillon" lc rgb "#2b6cb0", \
     '' using 5 title "xsltproc" lc rgb "#a0aec0", \
     '' using ($0 - 0.2):($4 * 1.25):(sprintf("%.2fx", $7)) with labels notitle
unset multiplot
