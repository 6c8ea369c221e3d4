# Sourced by the tests that hold a quillon program against xsltproc: sets
# quillon to the program named first on the command line and xsltproc to
# Debian's, and skips the test (77) when either is missing.
quillon=$1
if [ ! -x "$quillon" ]; then
  echo "no program at $quillon (\`make static\` builds the static one): skipped"
  exit 77
fi
xsltproc=$(command -v xsltproc) || { echo "no xsltproc to compare with: skipped"; exit 77; }
