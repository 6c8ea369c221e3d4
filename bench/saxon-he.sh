#!/usr/bin/env bash
# Saxon-HE (Debian's libsaxonhe-java) with the command line shape that the
# benchmark gives every peer:  saxon-he.sh <xml> <xsl> <output>
# A document X.xml that has a twin X-nodtd.xml without its DOCTYPE (the
# DocBook manuals) is read from the twin: Saxon does not use the machine's
# XML catalog and would fetch the DTD from the network. A stylesheet X.xsl
# that has a twin X-saxon.xsl (the chunked book's, whose pages DocBook's
# chunker cannot write with Saxon-HE) is read from that twin.
xml=$1
xsl=$2
[ ! -f "${xml%.xml}-nodtd.xml" ] || xml=${xml%.xml}-nodtd.xml
[ ! -f "${xsl%.xsl}-saxon.xsl" ] || xsl=${xsl%.xsl}-saxon.xsl
exec java -Xss64m -cp /usr/share/java/Saxon-HE.jar net.sf.saxon.Transform \
  -s:"$xml" -xsl:"$xsl" -o:"$3" -quit:on
