#!/bin/sh
quillon -xsl book.xsl -xml book.xml -html "$out" && echo "<done>"
