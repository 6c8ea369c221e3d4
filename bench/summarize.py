#!/usr/bin/env python3
"""Turns the benchmark's hyperfine JSON and /usr/bin/time -v reports into a
Markdown table (results.md) and a data file for the chart (results.dat).

    summarize.py --program LABEL=BIN ... --scratch DIR --results DIR NAME JSONS ...

Each --program is one program, in the order xslt-bench.sh numbered them
(its peak memory is in NAME.p<i>.time; absent when it could not run that
workload); the first, xsltproc, is the one ratios are to. NAME JSONS come in
pairs: a workload's name and its comma-separated hyperfine exports. A run
belongs to the program whose path its command starts with. A program with a
NAME.p<i>.once file beside its report (a run too slow to repeat) was timed
by that report's one run. With --keep, the workloads of the results.md
already there that this run did not time keep their rows, in their places
(a run of some workloads only: BENCH_ONLY).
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


def timed_once(path):
    """Wall and CPU seconds of the one run a /usr/bin/time -v report covers."""
    with open(path) as f:
        text = f.read()
    clock = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): ([\d:.]+)", text).group(1)
    wall = 0.0
    for part in clock.split(":"):
        wall = wall * 60 + float(part)
    cpu = sum(float(re.search(r"%s time \(seconds\): ([\d.]+)" % kind, text).group(1))
              for kind in ("User", "System"))
    return wall, cpu


def earlier_lines(path):
    """The lines of an earlier results.md, none if there is none."""
    try:
        with open(path) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def kept_rows(lines, names):
    """The workloads of an earlier results.md's lines, in its order, each
    with the rows of the programs named now: their figures for the chart
    (the CPU time as its ratio) and the row itself, which the table
    repeats."""
    kept = []
    row = re.compile(r"^\| (\S+) \| ([^|]+) \| (\d+) \| ([\d.]+) s \| ([\d.]+)x \| ([\d.]+)x "
                     r"\| ([\d.]+) MB \| ([\d.]+)x \|$")
    for line in lines:
        m = row.match(line)
        if not m or m.group(2).strip() not in names:
            continue
        name, who = m.group(1), m.group(2).strip()
        if not kept or kept[-1][0] != name:
            kept.append((name, {}))
        kept[-1][1][who] = {"runs": int(m.group(3)), "median": float(m.group(4)),
                            "cpu": float(m.group(6)), "peak": float(m.group(7)),
                            "line": line}
    return kept


def earlier_machines(lines, timed):
    """The machine lines of an earlier results.md's lines, one that names no
    rows marked as the machine of the other rows. The workloads timed again
    (timed) leave the lines that named them; a line left without any goes."""
    kept = []
    for line in lines:
        if not line.startswith("Machine: "):
            continue
        if not line.endswith(")"):
            kept.append(line.rstrip(".") + " (the other rows)")
            continue
        head, rows = line[:-1].rsplit(" (", 1)
        if rows == "the other rows":
            kept.append(line)
            continue
        left = [row for row in rows.split(", ") if row not in timed]
        if left:
            kept.append("%s (%s)" % (head, ", ".join(left)))
    return kept


def version(cmd):
    try:
        out = subprocess.run(cmd, capture_output=True, text=True, timeout=10)
        return (out.stdout + out.stderr).strip().splitlines()[0]
    except Exception:
        return "?"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", action="append", required=True)
    ap.add_argument("--scratch", required=True)
    ap.add_argument("--results", required=True)
    ap.add_argument("--keep", action="store_true")
    ap.add_argument("pairs", nargs="+")
    args = ap.parse_args()
    programs = [tuple(p.split("=", 1)) for p in args.program]  # (label, path)
    names = [label for label, _ in programs]

    def owner(command):
        for label, path in programs:
            if command.startswith(path + " "):
                return label
        raise ValueError("no program for " + command)

    workloads = []
    for name, jsons in zip(args.pairs[0::2], args.pairs[1::2]):
        times = {n: [] for n in names}
        cpu = {n: [] for n in names}  # (mean user+system, runs) per round
        for path in filter(None, jsons.split(",")):  # none when all ran once
            with open(path) as f:
                for res in json.load(f)["results"]:
                    who = owner(res["command"])
                    times[who].extend(res["times"])
                    cpu[who].append((res["user"] + res["system"], len(res["times"])))
        stats = {}
        for i, n in enumerate(names):
            report = "%s.p%d.time" % (name, i)
            if not os.path.exists(os.path.join(args.scratch, report)):
                continue
            if os.path.exists(os.path.join(args.scratch, "%s.p%d.once" % (name, i))):
                # timed by its one run under /usr/bin/time -v
                wall, seconds = timed_once(os.path.join(args.scratch, report))
                times[n], cpu[n] = [wall], [(seconds, 1)]
            if not times[n]:
                continue
            stats[n] = {
                "runs": len(times[n]),
                "median": statistics.median(times[n]),
                "cpu": sum(c * k for c, k in cpu[n]) / sum(k for _, k in cpu[n]),
                "peak": peak_kb(os.path.join(args.scratch, report)) / 1024,
            }
        workloads.append((name, stats))

    kept_machines, timed_names = [], [name for name, _ in workloads]
    if args.keep:
        earlier = earlier_lines(os.path.join(args.results, "results.md"))
        kept_machines = earlier_machines(earlier, timed_names)
        timed = dict(workloads)
        merged = []
        for name, stats in kept_rows(earlier, names):
            merged.append((name, timed.pop(name, stats)))
        workloads = merged + [(name, stats) for name, stats in workloads if name in timed]

    with open(os.path.join(args.scratch, "results.dat"), "w") as f:
        # one row per workload: the medians, then the peaks, xsltproc first
        # ("?" where a program could not run the workload)
        f.write("workload " + " ".join('"%s"' % n for n in names) + " " +
                " ".join('"%s"' % n for n in names) + "\n")
        for name, stats in workloads:
            f.write(name + " " +
                    " ".join("%.6f" % stats[n]["median"] if n in stats else "?" for n in names) +
                    " " + " ".join("%.1f" % stats[n]["peak"] if n in stats else "?" for n in names) +
                    "\n")

    cpu_model = "?"
    try:
        with open("/proc/cpuinfo") as f:
            cpu_model = re.search(r"model name\s*: (.*)", f.read()).group(1)
    except Exception:
        pass
    lines = [
        "# Transformation benchmark: quillon against xsltproc, Xalan-C and Saxon-HE",
        "",
        "Written by `bench/xslt-bench.sh`. Median wall time over all runs of "
        "hyperfine rounds whose order rotates; CPU time is the mean user plus "
        "system time; peak memory is the maximum resident set size of one run "
        "under `/usr/bin/time -v`. Ratios are to xsltproc. Every output of "
        "quillon was byte-identical to xsltproc's; a program missing from a "
        "workload could not run it. On the large workloads a program whose run "
        "took more than two minutes is timed by that one run under "
        "`/usr/bin/time -v` (1 run).",
        "",
        "| workload | program | runs | median wall | ratio | CPU time ratio "
        "| peak memory | ratio |",
        "|---|---|---:|---:|---:|---:|---:|---:|",
    ]
    for name, stats in workloads:
        base = stats[names[0]]
        for n in names:
            if n not in stats:
                continue
            s = stats[n]
            if "line" in s:  # kept as it was, not recomputed from its rounded figures
                lines.append(s["line"])
                continue
            lines.append("| %s | %s | %d | %.4f s | %.2fx | %.2fx | %.1f MB | %.2fx |" % (
                name, n, s["runs"], s["median"], s["median"] / base["median"],
                s["cpu"] / base["cpu"], s["peak"], s["peak"] / base["peak"]))
    lines += [
        "",
        "Programs: " + "; ".join("%s = `%s`" % (label, os.path.relpath(path) if
                                                path.startswith(os.getcwd()) else path)
                                 for label, path in programs) + ".",
        "",
        "Machine: %s, %d cores, %s; %s; hyperfine %s."
        % (cpu_model, os.cpu_count(), platform.platform(),
           version(["xsltproc", "--version"]), version(["hyperfine", "--version"]).split()[-1]),
        "",
    ]
    if kept_machines:
        # rows of several runs: the machine of each, the newest first
        lines[-2] = "%s (%s)" % (lines[-2][:-1], ", ".join(timed_names))
        for line in kept_machines:
            lines += [line, ""]
    with open(os.path.join(args.results, "results.md"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
