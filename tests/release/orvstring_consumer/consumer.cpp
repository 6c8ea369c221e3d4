// Links the installed string library and exercises it a little, so that a
// package that finds the header but not a working archive fails here.
#include <OrvString.h>

#include <cstdio>
#include <cstring>

int main() {
  COrvString szName("quillon");
  COrvString szCopy = szName;
  szCopy.Assign("orvstring package", 9);
  if (szName.GetLength() != 7 || std::strcmp(szCopy, "orvstring") != 0) {
    std::printf("unexpected: \"%s\" (%d), \"%s\"\n", static_cast<const char*>(szName),
                szName.GetLength(), static_cast<const char*>(szCopy));
    return 1;
  }
  std::printf("%s %s\n", static_cast<const char*>(szName), static_cast<const char*>(szCopy));
  return 0;
}
