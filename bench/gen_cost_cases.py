#!/usr/bin/env python3
"""Writes the stylesheets and documents on which a speed-up could cost far
more than libxslt's own evaluation: nested boolean predicates, deep
brackets, nested key() calls and steps, many xsl:number instructions, many
documents each asked once. Each case is NAME.xsl with NAME.xml in the
folder given; bench/speedup-costs.sh times them.

    bench/gen_cost_cases.py FOLDER [--scale N]
"""
import argparse
import os

HEAD = ('<?xml version="1.0"?>\n'
        '<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">\n'
        '<xsl:output method="text"/>\n')
TAIL = '</xsl:stylesheet>\n'


def write(folder, name, xsl, xml):
    with open(os.path.join(folder, name + '.xsl'), 'w') as f:
        f.write(xsl)
    with open(os.path.join(folder, name + '.xml'), 'w') as f:
        f.write(xml)


def value_of(expression):
    return (HEAD + '<xsl:template match="/"><xsl:value-of select="' + expression +
            '"/></xsl:template>\n' + TAIL)


def nested(depth, open_, inner, close):
    return open_ * depth + inner + close * depth


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('folder')
    parser.add_argument('--scale', type=int, default=1)
    args = parser.parse_args()
    s = args.scale
    os.makedirs(args.folder, exist_ok=True)
    small = '<a><a/><a k="1"/></a>'
    pairs = '<r>' + '<a/><b/>' * (40000 * s) + '</r>'
    # boolean contexts: a path as a predicate stops at its first node
    write(args.folder, 'nested-predicates-24',
          value_of('count(' + nested(24, '//a[', '//a[@k]', ']') + ')'), small)
    write(args.folder, 'nested-predicates-300',
          value_of('count(' + nested(300, '//a[', '//a[@k]', ']') + ')'), small)
    write(args.folder, 'descendant-predicate', value_of('count(//a[//b])'), pairs)
    write(args.folder, 'preceding-predicate', value_of('count(//a[preceding::b])'), pairs)
    # deep brackets: libxml2 refuses them; reading them must stay linear
    write(args.folder, 'brackets-100000',
          value_of('count(' + nested(100000 * s, '(', '//a', ')') + ')'), small)
    # nested calls and steps, within libxml2's depth limit and past it
    key_head = HEAD + '<xsl:key name="k" match="a" use="@k"/>\n'
    for depth in (2000, 16000):
        write(args.folder, 'nested-keys-%d' % depth,
              key_head + '<xsl:template match="/"><xsl:value-of select="count(' +
              nested(depth, "key('k', ", "'1'", ')[1]') + ')"/></xsl:template>\n' + TAIL,
              small)
    write(args.folder, 'nested-steps-2000',
          value_of('count(' + nested(2000, '//a[preceding::b or ', '@k', ']') + ')'), small)
    # one xsl:number level="any" per instruction, each with its own count
    numbers = 2000 * s
    body = ''.join('<xsl:for-each select="//b[%d]"><xsl:number level="any" count="a[@k=%d] | b"/>'
                   '</xsl:for-each>' % (i % 50 + 1, i) for i in range(numbers))
    write(args.folder, 'numbers-per-instruction',
          HEAD + '<xsl:template match="/">' + body + '</xsl:template>\n' + TAIL,
          '<r>' + '<a k="1"/><b/>' * (2000 * s) + '</r>')
    # many documents, each asked one step once
    documents = 2000 * s
    docs = os.path.join(args.folder, 'many-documents')
    os.makedirs(docs, exist_ok=True)
    for i in range(documents):
        with open(os.path.join(docs, '%d.xml' % i), 'w') as f:
            f.write('<d>' + '<x><y/></x>' * 200 + '<z/></d>')
    write(args.folder, 'many-documents',
          HEAD + '<xsl:template match="/"><xsl:for-each select="//f">'
          '<xsl:for-each select="document(concat(\'many-documents/\', ., \'.xml\'))/d/z">'
          '<xsl:value-of select="count(preceding::x) + count(//y)"/>,</xsl:for-each>'
          '</xsl:for-each></xsl:template>\n' + TAIL,
          '<r>' + ''.join('<f>%d</f>' % i for i in range(documents)) + '</r>')


if __name__ == '__main__':
    main()
