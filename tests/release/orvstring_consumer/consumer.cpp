// Links the installed string library and exercises it a little, directly and
// through a shared library of its own, so that a package that finds the
// header but not a working archive fails here.
#include <OrvString.h>

#include <cstdio>
#include <cstring>

extern "C" int Greeting(const char* pszName, char* pszOut, int nSize);

int main() {
  COrvString szName("quillon");
  COrvString szCopy = szName;
  szCopy.Assign("orvstring package", 9);
  char szGreeting[32];
  const int nGreeting = Greeting(szName, szGreeting, sizeof szGreeting);
  if (szName.GetLength() != 7 || std::strcmp(szCopy, "orvstring") != 0 ||
      nGreeting != 14 || std::strcmp(szGreeting, "hello, quillon") != 0) {
    std::printf("unexpected: \"%s\" (%d), \"%s\", \"%s\" (%d)\n", static_cast<const char*>(szName),
                szName.GetLength(), static_cast<const char*>(szCopy), szGreeting, nGreeting);
    return 1;
  }
  std::printf("%s %s; %s\n", static_cast<const char*>(szName), static_cast<const char*>(szCopy),
              szGreeting);
  return 0;
}
