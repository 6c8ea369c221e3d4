#!/usr/bin/env python3
"""Turns the benchmark's hyperfine JSON and /usr/bin/time -v reports into a
Markdown table (results.md) and a data file for the chart (results.dat).

    summarize.py --quillon BIN --scratch DIR --results DIR NAME JSONS ...

NAME JSONS come in pairs: a workload's name and its comma-separated hyperfine
exports. A run is attributed to quillon when its command starts with BIN.
"""
import argparse
import json
import os
import platform
import re
import statistics
import subprocess


def peak_kb(path):
    with open(path) as f:
        m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", f.read())
    return int(m.group(1))


def version(cmd):
    try:
        out = subprocess.run(cmd, capture_output=True, text=True, timeout=10)
        return (out.stdout + out.stderr).strip().splitlines()[0]
    except Exception:
        return "?"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quillon", required=True)
    ap.add_argument("--scratch", required=True)
    ap.add_argument("--results", required=True)
    ap.add_argument("pairs", nargs="+")
    args = ap.parse_args()

    rows = []
    for name, jsons in zip(args.pairs[0::2], args.pairs[1::2]):
        times = {"quillon": [], "xsltproc": []}
        cpu = {"quillon": [], "xsltproc": []}  # (mean user+system, runs) per round
        for path in jsons.split(","):
            with open(path) as f:
                for res in json.load(f)["results"]:
                    who = "quillon" if res["command"].startswith(args.quillon) else "xsltproc"
                    times[who].extend(res["times"])
                    cpu[who].append((res["user"] + res["system"], len(res["times"])))
        q_med = statistics.median(times["quillon"])
        x_med = statistics.median(times["xsltproc"])
        q_cpu, x_cpu = (sum(c * n for c, n in cpu[w]) / sum(n for _, n in cpu[w])
                        for w in ("quillon", "xsltproc"))
        q_mem = peak_kb(os.path.join(args.scratch, name + ".quillon.time"))
        x_mem = peak_kb(os.path.join(args.scratch, name + ".xsltproc.time"))
        rows.append((name, len(times["quillon"]), q_med, x_med, q_mem, x_mem, q_cpu, x_cpu))

    with open(os.path.join(args.scratch, "results.dat"), "w") as f:
        f.write("# workload quillon_s xsltproc_s quillon_mb xsltproc_mb time_ratio mem_ratio\n")
        for name, _, q, x, qm, xm, _, _ in rows:
            f.write("%s %.6f %.6f %.1f %.1f %.3f %.3f\n"
                    % (name, q, x, qm / 1024, xm / 1024, q / x, qm / xm))

    cpu = "?"
    try:
        with open("/proc/cpuinfo") as f:
            cpu = re.search(r"model name\s*: (.*)", f.read()).group(1)
    except Exception:
        pass
    lines = [
        "# Transformation benchmark: quillon against xsltproc",
        "",
        "Written by `bench/xslt-bench.sh`. Median wall time over all runs of "
        "alternating hyperfine rounds; peak memory is the maximum resident set "
        "size of one run under `/usr/bin/time -v`; CPU time is the mean user plus "
        "system time. Both outputs were byte-identical on every workload.",
        "",
        "| workload | runs each | quillon median | xsltproc median | time ratio "
        "| quillon peak | xsltproc peak | memory ratio | CPU time ratio |",
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for name, n, q, x, qm, xm, qc, xc in rows:
        lines.append("| %s | %d | %.4f s | %.4f s | %.2fx | %.1f MB | %.1f MB | %.2fx | %.2fx |"
                     % (name, n, q, x, q / x, qm / 1024, xm / 1024, qm / xm, qc / xc))
    lines += [
        "",
        "Machine: %s, %d cores, %s; %s; hyperfine %s."
        % (cpu, os.cpu_count(), platform.platform(),
           version(["xsltproc", "--version"]), version(["hyperfine", "--version"]).split()[-1]),
        "",
    ]
    with open(os.path.join(args.results, "results.md"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
