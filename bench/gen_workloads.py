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
sort-<N>.xml (--records, for bench/sort.xsl), table-<N>.xml
(--table-rows, for bench/table.xsl) and manual-<N>mb.xml with
manual-<N>mb-nodtd.xml (--manual-mb, a DocBook manual with numbered
figures, tables, examples and footnotes; see write_manual),
pgbook-<N>mb.xml with pgbook-<N>mb-nodtd.xml (--pgbook-mb, a book shaped
like PostgreSQL's manual, for chunking; see write_pgbook),
schematron-<N>.sch (--schematron-patterns, ISO Schematron schemas of N
patterns) with schematron-doc.xml (--schematron-mb, the document they check),
and nmap-<N>.xml (--nmap-hosts, a port scan report for bench/nmap.xsl).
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


def write_docbook_twins(folder, stem, pieces):
    """<stem>.xml, declaring DocBook 4.5 (whose DTD the XML catalog maps to
    Debian's docbook-xml), and <stem>-nodtd.xml, the same book without the
    DOCTYPE, for the processors that read no catalog."""
    doctype = ('<!DOCTYPE book PUBLIC "-//OASIS//DTD DocBook XML V4.5//EN"\n'
               '  "http://www.oasis-open.org/docbook/xml/4.5/docbookx.dtd">\n')
    for name, declaration in ((stem + ".xml", doctype), (stem + "-nodtd.xml", "")):
        with output(os.path.join(folder, name)) as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n' + declaration)
            f.writelines(pieces)


def write_manual(folder, megabytes, seed):
    """A DocBook 4.5 manual shaped like a real one, in two variants that
    differ only in the DOCTYPE: manual-<N>mb.xml declares DocBook 4.5 (the
    XML catalog maps it to the local DTD) and manual-<N>mb-nodtd.xml does
    not. Parts of eight chapters, each of three to seven sections with
    subsections; formal figures, tables and examples with titles, which the
    stylesheets number through the whole book; footnotes in about a third of
    the paragraphs, some of them inside tables; procedures, variable lists,
    cross references to chapters, sections, figures, tables and examples,
    index terms and an index."""
    rng = random.Random(seed)
    target = megabytes * 1024 * 1024
    body = []
    size = 0
    targets = []  # ids that a cross reference may point to
    counters = {"fn": 0}

    def new_id(kind):
        counters[kind] = counters.get(kind, 0) + 1
        return "%s%05d" % (kind, counters[kind])

    def inline_text():
        text = words(rng, 8, 30).capitalize()
        if rng.random() < 0.3:
            text += ' <indexterm><primary>%s</primary><secondary>%s</secondary></indexterm>' % (
                rng.choice(WORDS), rng.choice(WORDS))
        if rng.random() < 0.33:
            text += ' %s<footnote id="%s"><para>%s.</para></footnote>' % (
                words(rng, 2, 6), new_id("fn"), words(rng, 5, 15).capitalize())
        if targets and rng.random() < 0.25:
            text += ', see <xref linkend="%s"/>,' % rng.choice(targets)
        return text + " %s <emphasis>%s</emphasis>." % (words(rng, 3, 10), rng.choice(WORDS))

    def block():
        kind = rng.random()
        if kind < 0.55:
            return "<para>%s</para>\n" % inline_text()
        if kind < 0.62:
            fid = new_id("fig")
            targets.append(fid)
            return ('<figure id="%s"><title>%s</title><mediaobject><imageobject>'
                    '<imagedata fileref="images/%s.png"/></imageobject></mediaobject></figure>\n'
                    % (fid, words(rng, 2, 6).capitalize(), fid))
        if kind < 0.69:
            tid = new_id("tab")
            targets.append(tid)
            rows = "".join(
                "<row><entry>%s</entry><entry>%d%s</entry></row>" % (
                    rng.choice(WORDS), rng.randint(0, 9999),
                    '<footnote id="%s"><para>%s.</para></footnote>' % (new_id("fn"), words(rng, 3, 8))
                    if rng.random() < 0.1 else "")
                for _ in range(rng.randint(2, 8)))
            return ('<table id="%s"><title>%s</title><tgroup cols="2"><thead><row>'
                    '<entry>Name</entry><entry>Value</entry></row></thead><tbody>%s</tbody>'
                    '</tgroup></table>\n' % (tid, words(rng, 2, 6).capitalize(), rows))
        if kind < 0.76:
            eid = new_id("ex")
            targets.append(eid)
            code = "\n".join("%s = %s(%d);" % (rng.choice(WORDS), rng.choice(WORDS),
                                               rng.randint(0, 999))
                             for _ in range(rng.randint(3, 10)))
            return ('<example id="%s"><title>%s</title><programlisting>%s</programlisting>'
                    '</example>\n' % (eid, words(rng, 2, 6).capitalize(), code))
        if kind < 0.84:
            steps = "".join("<step><para>%s.</para></step>" % words(rng, 4, 14).capitalize()
                            for _ in range(rng.randint(3, 7)))
            return "<procedure><title>%s</title>%s</procedure>\n" % (
                words(rng, 2, 5).capitalize(), steps)
        if kind < 0.92:
            entries = "".join(
                "<varlistentry><term><literal>%s</literal></term><listitem><para>%s.</para>"
                "</listitem></varlistentry>" % (rng.choice(WORDS), words(rng, 4, 16).capitalize())
                for _ in range(rng.randint(2, 6)))
            return "<variablelist>%s</variablelist>\n" % entries
        items = "".join("<listitem><para>%s</para></listitem>" % words(rng, 4, 12)
                        for _ in range(rng.randint(2, 6)))
        return "<itemizedlist>%s</itemizedlist>\n" % items

    part = 0
    while size < target:
        part += 1
        out = ['<part id="part%02d"><title>%s</title>\n' % (part, words(rng, 2, 4).title())]
        for c in range(1, 9):
            cid = "part%02d-ch%d" % (part, c)
            out.append('<chapter id="%s"><title>%s</title>\n' % (cid, words(rng, 2, 5).title()))
            out.append(block())
            for s1 in range(1, rng.randint(4, 8)):
                sid = "%s-s%d" % (cid, s1)
                out.append('<sect1 id="%s"><title>%s</title>\n' % (sid, words(rng, 2, 6).title()))
                out.extend(block() for _ in range(rng.randint(2, 5)))
                for s2 in range(1, rng.randint(1, 4)):
                    s2id = "%s-%d" % (sid, s2)
                    out.append('<sect2 id="%s"><title>%s</title>\n'
                               % (s2id, words(rng, 2, 6).title()))
                    out.extend(block() for _ in range(rng.randint(2, 5)))
                    out.append("</sect2>\n")
                    targets.append(s2id)
                out.append("</sect1>\n")
                targets.append(sid)
            out.append("</chapter>\n")
            targets.append(cid)
        out.append("</part>\n")
        text = "".join(out)
        body.append(text)
        size += len(text)
    head = ('<book id="manual" lang="en"><bookinfo><title>The Generated Manual</title>'
            '</bookinfo>\n')
    tail = '<index id="index"/>\n</book>\n'
    write_docbook_twins(folder, "manual-%dmb" % megabytes, [head] + body + [tail])


SCHEMATRON_KINDS = 500  # kinds of item in the document: one pattern's rule each


def write_schematron(folder, patterns):
    """schematron-<patterns>.sch: an ISO Schematron schema of that many
    patterns over the documents of write_schematron_document, each a pass of
    its own over the whole document once compiled; the rule of pattern i
    fires on the items of kind i modulo 500, and every fifth pattern has a
    second rule on the sites of a region. Reports are rare, failed asserts
    rarer."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n'
           '<schema xmlns="http://purl.oclc.org/dsdl/schematron" queryBinding="xslt">\n'
           '  <title>Generated inventory rules</title>\n']
    for i in range(patterns):
        kind = i % SCHEMATRON_KINDS
        out.append('  <pattern id="p%d">\n'
                   '    <rule context="item[@kind=\'k%d\']">\n'
                   '      <assert test="number(@qty) &gt;= 0">item <value-of select="@sku"/> has no'
                   ' quantity</assert>\n'
                   '      <report test="@qty = %d">item <value-of select="@sku"/> holds exactly %d'
                   '</report>\n'
                   '    </rule>\n' % (i, kind, i, i))
        if i % 5 == 0:
            out.append('    <rule context="site[@region=\'r%d\']">\n'
                       '      <assert test="item">site <value-of select="@id"/> is empty</assert>\n'
                       '    </rule>\n' % (i // 5 % 20))
        out.append('  </pattern>\n')
    out.append('</schema>\n')
    with output(os.path.join(folder, "schematron-%d.sch" % patterns)) as f:
        f.writelines(out)


def write_schematron_document(folder, megabytes, seed):
    """schematron-doc.xml: sites of items of 500 kinds, about the given size,
    for the schemas of write_schematron."""
    rng = random.Random(seed)
    target = megabytes * 1024 * 1024
    with output(os.path.join(folder, "schematron-doc.xml")) as f:
        head = '<?xml version="1.0" encoding="UTF-8"?>\n<inventory>\n'
        f.write(head)
        written = len(head)
        n = 0
        site = 0
        while written < target:
            site += 1
            parts = ['  <site id="s%d" region="r%d">\n' % (site, rng.randrange(20))]
            for _ in range(rng.randint(20, 60)):
                n += 1
                qty = rng.randint(0, 20000) if rng.random() > 0.001 else "none"
                parts.append('    <item sku="S%07d" kind="k%d" qty="%s"><name>%s</name>'
                             '<note>%s</note></item>\n'
                             % (n, rng.randrange(SCHEMATRON_KINDS), qty, words(rng, 1, 3),
                                words(rng, 2, 6)))
            parts.append('  </site>\n')
            text = "".join(parts)
            f.write(text)
            written += len(text)
        f.write("</inventory>\n")


NMAP_SERVICES = [("ssh", "OpenSSH"), ("http", "nginx"), ("https", "nginx"), ("smtp", "Postfix"),
                 ("domain", "dnsmasq"), ("mysql", "MySQL"), ("rdp", ""), ("snmp", "")]


def write_nmap(folder, hosts, seed):
    """nmap-<hosts>.xml: a port scan report of the shape of nmap's -oX, for
    bench/nmap.xsl: hosts with addresses, names, status, a few ports
    (the others counted in extraports), whose states (open, closed,
    filtered) are attributes, operating system guesses and routes."""
    rng = random.Random(seed)
    with output(os.path.join(folder, "nmap-%d.xml" % hosts)) as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<nmaprun scanner="nmap" args="nmap -sV -oX scan.xml 10.0.0.0/16" version="7.93">\n')
        for h in range(hosts):
            addr = "10.0.%d.%d" % (h // 250, h % 250 + 1)
            f.write('<host starttime="%d" endtime="%d"><status state="up" reason="%s"/>\n'
                    '<address addr="%s" addrtype="ipv4"/>\n'
                    '<hostnames><hostname name="%s.example.net" type="PTR"/></hostnames>\n'
                    '<ports><extraports state="closed" count="%d"/>\n'
                    % (1700000000 + h, 1700000030 + h, rng.choice(["arp-response", "syn-ack"]),
                       addr, rng.choice(WORDS) + str(h), rng.randint(900, 1000)))
            for port in sorted(rng.sample(range(1, 10000), rng.randint(2, 10))):
                state = rng.choice(["open", "open", "closed", "filtered"])
                name, product = rng.choice(NMAP_SERVICES)
                f.write('<port protocol="%s" portid="%d"><state state="%s" reason="%s" '
                        'reason_ttl="64"/><service name="%s"%s method="probed" conf="10"/></port>\n'
                        % (rng.choice(["tcp", "tcp", "udp"]), port, state,
                           "syn-ack" if state == "open" else "reset", name,
                           ' product="%s"' % product if product else ""))
            f.write('</ports>\n<os>')
            for m in range(3):
                f.write('<osmatch name="Linux %d.%d - %d.%d" accuracy="%d" line="%d">'
                        '<osclass type="general purpose" vendor="Linux" osfamily="Linux" '
                        'osgen="%d.X" accuracy="%d"><cpe>cpe:/o:linux:linux_kernel:%d</cpe>'
                        '</osclass></osmatch>'
                        % (m + 2, rng.randint(0, 9), m + 3, rng.randint(0, 20), 98 - m,
                           rng.randint(1000, 99999), m + 2, 98 - m, m + 2))
            f.write('</os>\n<trace port="%d" proto="tcp">' % rng.randint(1, 1000))
            for ttl in range(1, rng.randint(4, 12)):
                f.write('<hop ttl="%d" ipaddr="10.%d.%d.%d" rtt="%.2f" host="hop%d.%s.example.net"/>'
                        % (ttl, ttl, rng.randrange(256), rng.randrange(256),
                           rng.uniform(0.1, 80), ttl, rng.choice(WORDS)))
            f.write('</trace>\n<times srtt="%d" rttvar="%d" to="100000"/></host>\n'
                    % (rng.randint(100, 9000), rng.randint(50, 5000)))
        f.write('<runstats><finished time="1700009999"/><hosts up="%d" total="%d"/></runstats>\n'
                '</nmaprun>\n' % (hosts, hosts))

def write_pgbook(folder, megabytes, seed):
    """A DocBook 4.5 book shaped like PostgreSQL's manual, for chunking
    (bench/pgbook-chunk.xsl): a preface; parts of chapters of sect1s (some
    with sect2s) whose paragraphs cross-reference chapters, sections and
    reference pages; a reference part of a few hundred refentries, each with
    a synopsis, parameters, examples and "see also" links to others; an
    appendix part; a bibliography; and an index of the index terms spread
    through the text. pgbook-<N>mb.xml declares the DTD and
    pgbook-<N>mb-nodtd.xml does not."""
    rng = random.Random(seed)
    target = megabytes * 1024 * 1024
    n_refentries = max(200, 25 * megabytes)
    refs = ["sql-%s-%03d" % (rng.choice(WORDS), i) for i in range(n_refentries)]
    biblio = ["bib-%s%02d" % (rng.choice(WORDS), i) for i in range(40)]
    targets = []  # chapters and sections written so far

    def inline_text():
        text = words(rng, 8, 30).capitalize()
        if rng.random() < 0.3:
            text += ' <indexterm><primary>%s</primary><secondary>%s</secondary></indexterm>' % (
                rng.choice(WORDS), rng.choice(WORDS))
        r = rng.random()
        if targets and r < 0.2:
            text += ', see <xref linkend="%s"/>,' % rng.choice(targets)
        elif r < 0.3:
            text += ' (<xref linkend="%s"/>)' % rng.choice(refs)
        elif r < 0.33:
            text += ' <citation><xref linkend="%s"/></citation>' % rng.choice(biblio)
        return text + " %s <command>%s</command>." % (words(rng, 3, 10), rng.choice(WORDS))

    def block():
        kind = rng.random()
        if kind < 0.65:
            return "<para>%s</para>\n" % inline_text()
        if kind < 0.75:
            code = "\n".join("SELECT %s FROM %s WHERE %s = %d;" % (
                rng.choice(WORDS), rng.choice(WORDS), rng.choice(WORDS), rng.randint(0, 999))
                for _ in range(rng.randint(2, 6)))
            return "<programlisting>%s</programlisting>\n" % code
        if kind < 0.85:
            entries = "".join(
                "<varlistentry><term><varname>%s</varname></term><listitem><para>%s</para>"
                "</listitem></varlistentry>" % (rng.choice(WORDS), inline_text())
                for _ in range(rng.randint(2, 5)))
            return "<variablelist>%s</variablelist>\n" % entries
        if kind < 0.92:
            rows = "".join("<row><entry><literal>%s</literal></entry><entry>%s</entry></row>"
                           % (rng.choice(WORDS), words(rng, 3, 8)) for _ in range(rng.randint(2, 8)))
            return ('<table><title>%s</title><tgroup cols="2"><thead><row><entry>Name</entry>'
                    '<entry>Description</entry></row></thead><tbody>%s</tbody></tgroup></table>\n'
                    % (words(rng, 2, 5).capitalize(), rows))
        items = "".join("<listitem><para>%s</para></listitem>" % words(rng, 4, 12)
                        for _ in range(rng.randint(2, 5)))
        return "<itemizedlist>%s</itemizedlist>\n" % items

    def chapters(prefix, element, count):
        out = []
        for c in range(1, count + 1):
            cid = "%s-%s%d" % (prefix, element[:2], c)
            out.append('<%s id="%s"><title>%s</title>\n' % (element, cid, words(rng, 2, 5).title()))
            out.append(block())
            for s1 in range(1, rng.randint(3, 9)):
                sid = "%s-%d" % (cid, s1)
                out.append('<sect1 id="%s"><title>%s</title>\n' % (sid, words(rng, 2, 6).title()))
                out.extend(block() for _ in range(rng.randint(2, 6)))
                for s2 in range(1, rng.randint(1, 3)):
                    s2id = "%s-%d" % (sid, s2)
                    out.append('<sect2 id="%s"><title>%s</title>\n' % (s2id, words(rng, 2, 6).title()))
                    out.extend(block() for _ in range(rng.randint(2, 4)))
                    out.append("</sect2>\n")
                    targets.append(s2id)
                out.append("</sect1>\n")
                targets.append(sid)
            out.append("</%s>\n" % element)
            targets.append(cid)
        return out

    def refentry(rid):
        name = rid.split("-")[1].upper()
        params = "".join(
            "<varlistentry><term><replaceable>%s</replaceable></term><listitem><para>%s</para>"
            "</listitem></varlistentry>" % (rng.choice(WORDS), inline_text())
            for _ in range(rng.randint(2, 6)))
        see = "".join('<member><xref linkend="%s"/></member>' % rng.choice(refs)
                      for _ in range(rng.randint(1, 4)))
        return ('<refentry id="%s"><indexterm><primary>%s</primary></indexterm>'
                '<refmeta><refentrytitle>%s</refentrytitle><manvolnum>7</manvolnum>'
                '<refmiscinfo>SQL - Language Statements</refmiscinfo></refmeta>'
                '<refnamediv><refname>%s</refname><refpurpose>%s</refpurpose></refnamediv>\n'
                '<refsynopsisdiv><synopsis>%s %s [ %s ]</synopsis></refsynopsisdiv>\n'
                '<refsect1><title>Description</title>%s%s</refsect1>\n'
                '<refsect1><title>Parameters</title><variablelist>%s</variablelist></refsect1>\n'
                '<refsect1><title>Examples</title>%s</refsect1>\n'
                '<refsect1><title>See Also</title><simplelist type="inline">%s</simplelist>'
                '</refsect1></refentry>\n'
                % (rid, name, name, name, words(rng, 3, 8), name, rng.choice(WORDS),
                   words(rng, 2, 5), block(), block(), params, block(), see))

    reference = ['<part id="reference"><title>Reference</title>\n'
                 '<reference id="sql-commands"><title>SQL Commands</title>\n'
                 '<partintro><para>%s</para></partintro>\n' % inline_text()]
    reference.extend(refentry(rid) for rid in refs)
    reference.append("</reference>\n</part>\n")
    ref_size = sum(len(t) for t in reference)
    preface = ['<preface id="preface"><title>Preface</title>\n']
    for s1 in range(1, 5):
        preface.append('<sect1 id="preface-%d"><title>%s</title>%s%s</sect1>\n'
                       % (s1, words(rng, 2, 5).title(), block(), block()))
    preface.append("</preface>\n")
    body = []
    size = ref_size
    part = 0
    while size < target * 0.92:
        part += 1
        text = "".join(['<part id="part%02d"><title>%s</title>\n' % (part, words(rng, 2, 4).title())]
                       + chapters("part%02d" % part, "chapter", rng.randint(4, 9)) + ["</part>\n"])
        body.append(text)
        size += len(text)
    appendix = ['<part id="appendixes"><title>Appendixes</title>\n']
    while size < target:
        text = "".join(chapters("app%02d" % len(appendix), "appendix", 1))
        appendix.append(text)
        size += len(text)
    appendix.append("</part>\n")
    entries = "".join(
        '<biblioentry id="%s"><title>%s</title><authorgroup><author><firstname>%s</firstname>'
        '<surname>%s</surname></author></authorgroup><pubdate>%d</pubdate></biblioentry>\n'
        % (bid, words(rng, 3, 7).title(), rng.choice(WORDS).title(), rng.choice(WORDS).title(),
           rng.randint(1970, 2020)) for bid in biblio)
    bibliography = ('<bibliography id="biblio"><title>Bibliography</title><bibliodiv>'
                    '<title>Books</title>\n%s</bibliodiv></bibliography>\n' % entries)
    head = ('<book id="postgres" lang="en"><bookinfo><title>The Generated Database Manual</title>'
            '<corpauthor>The Generated Group</corpauthor><productname>Gen</productname>'
            '<productnumber>15</productnumber></bookinfo>\n')
    tail = '<index id="bookindex"/>\n</book>\n'
    # The reference part stands between the other parts and the appendixes,
    # as in PostgreSQL's manual.
    write_docbook_twins(folder, "pgbook-%dmb" % megabytes,
                        [head] + preface + body + reference + appendix + [bibliography, tail])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("folder")
    ap.add_argument("--catalog-mb", type=int, action="append")
    ap.add_argument("--book-mb", type=int, default=3)
    ap.add_argument("--groups-mb", type=int, action="append", default=[])
    ap.add_argument("--records", type=int, action="append", default=[])
    ap.add_argument("--table-rows", type=int, action="append", default=[])
    ap.add_argument("--manual-mb", type=int, action="append", default=[])
    ap.add_argument("--schematron-patterns", type=int, action="append", default=[])
    ap.add_argument("--schematron-mb", type=int, default=0)
    ap.add_argument("--nmap-hosts", type=int, action="append", default=[])

    ap.add_argument("--pgbook-mb", type=int, action="append", default=[])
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
    for mb in args.manual_mb:
        write_manual(args.folder, mb, seed=2000 + mb)
    for n in args.schematron_patterns:
        write_schematron(args.folder, n)
    if args.schematron_mb:
        write_schematron_document(args.folder, args.schematron_mb, seed=3000)
    for n in args.nmap_hosts:
        write_nmap(args.folder, n, seed=4000 + n)

    for mb in args.pgbook_mb:
        write_pgbook(args.folder, mb, seed=3000 + mb)


if __name__ == "__main__":
    main()
