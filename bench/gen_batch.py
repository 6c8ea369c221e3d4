#!/usr/bin/env python3
"""Writes the documents of the batch benchmark: many small pages, as a site
or a nightly run converts them one run each.

    gen_batch.py <folder> [--count N]

Written: article-<i>.xml (a DocBook 4.5 article of two or three sections)
and data-<i>.xml (a short record for bench/tiny.xsl), i from 0 to N-1
(default 2000), from a fixed seed, so that two runs give the same bytes.
Every element a stylesheet could link to has an id of its own, so no
generated id reaches the pages.
"""
import argparse
import os
import random

WORDS = (
    "amber basalt cedar delta ember fjord garnet harbor indigo juniper kestrel "
    "lantern meadow nickel orchid pewter quartz russet saffron timber umber "
    "velvet willow xenon yarrow zephyr"
).split()
DAYS = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"]


def words(rng, lo, hi):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randint(lo, hi)))


def article(rng, i):
    sections = []
    for s in range(rng.randint(2, 3)):
        paras = "".join("<para>%s <emphasis>%s</emphasis> %s.</para>\n"
                        % (words(rng, 8, 30).capitalize(), words(rng, 1, 3), words(rng, 4, 12))
                        for _ in range(rng.randint(2, 5)))
        sections.append('<sect1 id="a%d-s%d"><title>%s</title>\n%s</sect1>\n'
                        % (i, s, words(rng, 2, 5).title(), paras))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<article id="a%d" lang="en"><articleinfo><title>%s</title></articleinfo>\n%s</article>\n'
            % (i, words(rng, 2, 4).title(), "".join(sections)))


def data_page(rng, i):
    days = "".join('<day name="%s" open="%02d:00" close="%02d:00"/>\n'
                   % (d, rng.randint(6, 10), rng.randint(16, 22)) for d in DAYS)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<page title="Branch %d">\n%s<note>%s</note>\n'
            '</page>\n' % (i, days, words(rng, 5, 15)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("folder")
    ap.add_argument("--count", type=int, default=2000)
    args = ap.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    rng = random.Random(20270104)
    for i in range(args.count):
        for name, text in (("article-%d.xml" % i, article(rng, i)),
                           ("data-%d.xml" % i, data_page(rng, i))):
            path = os.path.join(args.folder, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)


if __name__ == "__main__":
    main()
