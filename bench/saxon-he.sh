#!/usr/bin/env bash
# Saxon-HE (Debian's libsaxonhe-java) with the command line shape that the
# benchmark gives every peer:  saxon-he.sh <xml> <xsl> <output>
# A document X.xml that has a twin X-nodtd.xml without its DOCTYPE (the
# DocBook manuals) is read from the twin: Saxon does not use the machine's
# XML catalog and would fetch the DTD from the network.
xml=$1
[ ! -f "${xml%.xml}-nodtd.xml" ] || xml=${xml%.xml}-nodtd.xml
exec java -Xss64m -cp /usr/share/java/Saxon-HE.jar net.sf.saxon.Transform \
  -s:"$xml" -xsl:"$2" -o:"$3" -quit:on
