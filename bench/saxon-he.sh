#!/usr/bin/env bash
# Saxon-HE (Debian's libsaxonhe-java) with the command line shape that the
# benchmark gives every peer:  saxon-he.sh <xml> <xsl> <output>
exec java -Xss64m -cp /usr/share/java/Saxon-HE.jar net.sf.saxon.Transform \
  -s:"$1" -xsl:"$2" -o:"$3" -quit:on
