#!/usr/bin/env python3
"""Writes the transformation benchmark's input documents into a folder.

    gen_workloads.py <folder> [--catalog-mb N ...] [--book-mb N]

Every document is generated from a fixed seed, so two runs give the same
bytes; a document that is already there with those bytes is left as it was,
time stamp included. Written: tiny.xml (a page of a few lines), catalog-<N>mb.xml for each
--catalog-mb (default 10 and 100), book.xml (a DocBook 4.5 book of about
--book-mb megabytes, default 3). The DocBook book gives every element that a
stylesheet could link to an id of its own, so no generated id (which depends
on node addresses inside the processor) reaches the output. On request:
catalog-groups-<N>mb.xml (--groups-mb, groups that grow with the size),
sort-<N>.xml (--records, for bench/sort.xsl) and table-<N>.xml
(--table-rows, for bench/table.xsl).
"""
import argparse
import contextlib
import filecmp
import os
import random

WORDS = (
    "amber basalt cedar delta ember fjord garnet harbor indigo juniper kestrel "
    "lantern meadow nickel orchid pewter quartz russet saffron timber umber "
    "velvet willow xenon yarrow zephyr anchor bramble copper dune ember flint "
    "glacier heather iris jasper kelp lichen marble nectar oak pebble quill "
    "reed slate thistle upland vale wren yew zinc"
).split()

CATEGORY_NAMES = [
    "Garden", "Kitchen", "Workshop", "Office", "Outdoor", "Lighting",
    "Textiles", "Storage", "Audio", "Travel", "Stationery", "Ceramics",
]
COUNTRIES = ["DE", "FR", "IT", "NL", "SE", "PL", "ES", "DK", "FI", "AT"]


@contextlib.contextmanager
def output(path):
    """A text file to write at path, put in place only if its bytes differ
    from what is there (so outputs kept from an earlier run stay newer)."""
    fresh = path + ".new"
    with open(fresh, "w", encoding="utf-8") as f:
        yield f
    if os.path.exists(path) and filecmp.cmp(fresh, path, shallow=False):
        os.remove(fresh)
    else:
        os.replace(fresh, path)


def words(rng, lo, hi):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randint(lo, hi)))


def write_tiny(folder):
    with output(os.path.join(folder, "tiny.xml")) as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<page title="Opening hours">\n'
                '  <day name="Monday" open="09:00" close="17:00"/>\n'
                '  <day name="Saturday" open="10:00" close="14:00"/>\n'
                '  <note>Closed on public holidays &amp; Sundays.</note>\n'
                '</page>\n')


CATALOG_HEAD = ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<catalog name="Spring catalog" currency="EUR">\n')
PRODUCT = ('  <product sku="P%07d" category="%s" vendor="%s" stock="%d">\n'
           '    <name>%s</name>\n'
           '    <price>%d.%02d</price>\n'
           '    <origin country="%s"/>\n'
           '    <rating votes="%d">%.1f</rating>\n'
           '    <description>%s</description>\n'
           '  </product>\n')


def write_products(path, megabytes, rng, categories, vendors, description):
    """Random products until the file holds the given size; description(rng)
    gives each one's description, already escaped."""
    target = megabytes * 1024 * 1024
    with output(path) as f:
        f.write(CATALOG_HEAD)
        written = len(CATALOG_HEAD)
        n = 0
        while written < target:
            n += 1
            item = PRODUCT % (
                n, rng.choice(categories), rng.choice(vendors), rng.randint(0, 5000),
                words(rng, 2, 4).title(), rng.randint(1, 99999), rng.randint(0, 99),
                rng.choice(COUNTRIES), rng.randint(0, 20000), rng.uniform(1, 5),
                description(rng))
            f.write(item)
            written += len(item)
        f.write("</catalog>\n")


def write_catalog(folder, megabytes, seed):
    # A larger catalog has more categories and vendors, not larger groups:
    # about 530 products per category and 170 per vendor at every size.
    # (Muenchian grouping costs the size of a group per node, so growing the
    # groups with the file would measure that and nothing else.)
    categories = ["%s %d" % (CATEGORY_NAMES[i % 12], i // 12) if i >= 12
                  else CATEGORY_NAMES[i] for i in range(max(12, 5 * megabytes))]
    vendors = ["Vendor %03d" % i for i in range(max(4, 16 * megabytes))]
    write_products(os.path.join(folder, "catalog-%dmb.xml" % megabytes), megabytes,
                   random.Random(seed), categories, vendors,
                   lambda rng: "%s &amp; %s &lt;%s&gt;" % (
                       words(rng, 8, 25), words(rng, 1, 3), words(rng, 1, 1)))


def write_growing_catalog(folder, megabytes, seed):
    """A catalog whose groups grow with its size: the same twelve categories
    and forty vendors at every size, so Muenchian grouping pays the size of a
    group per product."""
    vendors = ["Vendor %03d" % i for i in range(40)]
    write_products(os.path.join(folder, "catalog-groups-%dmb.xml" % megabytes), megabytes,
                   random.Random(seed), CATEGORY_NAMES, vendors,
                   lambda rng: words(rng, 8, 25))


def write_records(folder, count, seed):
    """sort-<count>.xml: records with a text key (a name) and a number key
    (a price, some of them not numbers), for bench/sort.xsl."""
    rng = random.Random(seed)
    with output(os.path.join(folder, "sort-%d.xml" % count)) as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<records>\n')
        for i in range(count):
            price = ("%d.%02d" % (rng.randint(0, 9999), rng.randint(0, 99))
                     if rng.random() > 0.01 else "n/a")
            f.write('<r id="r%d"><name>%s %s</name><price>%s</price></r>\n'
                    % (i, rng.choice(WORDS).title(), rng.choice(WORDS), price))
        f.write("</records>\n")


def write_table(folder, count, seed):
    """table-<count>.xml: a flat list of items, every one with its own id,
    for bench/table.xsl."""
    rng = random.Random(seed)
    cats = ["toys", "books", "garden", "tools", "music"]
    with output(os.path.join(folder, "table-%d.xml" % count)) as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<items>\n')
        for i in range(count):
            f.write('<item id="i%07d" cat="%s"><name>%s</name><price>%d.%02d</price>'
                    '<qty>%d</qty></item>\n'
                    % (i, rng.choice(cats), words(rng, 2, 3), rng.randint(0, 999),
                       rng.randint(0, 99), rng.randint(0, 500)))
        f.write("</items>\n")


def write_book(folder, megabytes, seed):
    rng = random.Random(seed)
    target = megabytes * 1024 * 1024
    path = os.path.join(folder, "book.xml")
    parts = []
    size = 0
    chapter = 0
    while size < target:
        chapter += 1
        cid = "ch%03d" % chapter
        out = ['<chapter id="%s"><title>%s</title>\n' % (cid, words(rng, 2, 5).title())]
        for s in range(1, rng.randint(4, 8)):
            sid = "%s-s%02d" % (cid, s)
            out.append('<sect1 id="%s"><title>%s</title>\n' % (sid, words(rng, 2, 6).title()))
            for p in range(rng.randint(3, 8)):
                kind = rng.random()
                if kind < 0.6:
                    out.append("<para>%s <emphasis>%s</emphasis> %s <literal>%s</literal> %s.</para>\n"
                               % (words(rng, 10, 40).capitalize(), words(rng, 1, 3),
                                  words(rng, 5, 20), rng.choice(WORDS), words(rng, 3, 12)))
                elif kind < 0.75:
                    items = "".join("<listitem><para>%s</para></listitem>" % words(rng, 4, 12)
                                    for _ in range(rng.randint(2, 6)))
                    out.append("<itemizedlist>%s</itemizedlist>\n" % items)
                elif kind < 0.85:
                    code = "\n".join("%s = %s(%d);" % (rng.choice(WORDS), rng.choice(WORDS),
                                                       rng.randint(0, 999))
                                     for _ in range(rng.randint(3, 10)))
                    out.append("<programlisting>%s &amp;&amp; done</programlisting>\n" % code)
                elif kind < 0.93:
                    tid = "%s-t%02d" % (sid, p)
                    rows = "".join("<row><entry>%s</entry><entry>%d</entry></row>"
                                   % (rng.choice(WORDS), rng.randint(0, 9999))
                                   for _ in range(rng.randint(2, 6)))
                    out.append('<informaltable id="%s"><tgroup cols="2"><tbody>%s</tbody>'
                               '</tgroup></informaltable>\n' % (tid, rows))
                else:
                    target_ch = "ch%03d" % rng.randint(1, chapter)
                    out.append('<para>See <xref linkend="%s"/> for %s.</para>\n'
                               % (target_ch, words(rng, 2, 6)))
            out.append("</sect1>\n")
        out.append("</chapter>\n")
        text = "".join(out)
        parts.append(text)
        size += len(text)
    with output(path) as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<book id="book" lang="en"><bookinfo><title>The Generated Handbook</title>'
                '</bookinfo>\n')
        f.writelines(parts)
        f.write("</book>\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("folder")
    ap.add_argument("--catalog-mb", type=int, action="append")
    ap.add_argument("--book-mb", type=int, default=3)
    ap.add_argument("--groups-mb", type=int, action="append", default=[])
    ap.add_argument("--records", type=int, action="append", default=[])
    ap.add_argument("--table-rows", type=int, action="append", default=[])
    args = ap.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    write_tiny(args.folder)
    for mb in args.catalog_mb or [10, 100]:
        write_catalog(args.folder, mb, seed=mb)
    write_book(args.folder, args.book_mb, seed=7)
    for mb in args.groups_mb:
        write_growing_catalog(args.folder, mb, seed=1000 + mb)
    for n in args.records:
        write_records(args.folder, n, seed=n)
    for n in args.table_rows:
        write_table(args.folder, n, seed=n)


if __name__ == "__main__":
    main()
