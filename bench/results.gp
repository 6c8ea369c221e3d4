# Draws the benchmark chart from summarize.py's data file:
#   gnuplot -e "datafile='results.dat'; outfile='results.png'; programs=3" results.gp
# The data file has one row per workload: the medians of the `programs`
# programs (xsltproc first), then their peak memory.
set terminal pngcairo size 1800,1000 font "sans,10"
set datafile missing "?"
set output outfile
set multiplot layout 2,1 title "quillon, xsltproc, Xalan-C and Saxon-HE on the same workloads (lower is better; labels: ratio to xsltproc)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set logscale y
set grid ytics
set key top left noenhanced
set xtics rotate by -20 noenhanced
colours = "#a0aec0 #2b6cb0 #68d391 #f6ad55 #b794f4 #fc8181"
w = 1.0 / (programs + 1)
set title "median wall time (s)"
plot for [i=1:programs] datafile using (column(i + 1)):xtic(1) title columnheader(i + 1) \
       lc rgb word(colours, i), \
     for [i=2:programs] datafile using ($0 + (i - (programs + 1) / 2.0) * w):(column(i + 1) * 1.3): \
       (sprintf("%.2fx", column(i + 1) / column(2))) every ::1 with labels notitle font ",7"
set title "peak memory (MB)"
plot for [i=1:programs] datafile using (column(programs + i + 1)):xtic(1) \
       title columnheader(programs + i + 1) lc rgb word(colours, i), \
     for [i=2:programs] datafile using ($0 + (i - (programs + 1) / 2.0) * w):(column(programs + i + 1) * 1.3): \
       (sprintf("%.2fx", column(programs + i + 1) / column(programs + 2))) every ::1 with labels notitle font ",7"
unset multiplot
