// A program for the tests to start: prints its current drive and the directories of A: and C:.

#include "cp/files.h"

int main() {
  char on_a[CCHMAXPATH] = "";
  char on_c[CCHMAXPATH] = "";
  DosQueryCurrentDir(1, on_a, sizeof on_a);
  DosQueryCurrentDir(3, on_c, sizeof on_c);
  std::printf("drive %u, A:%s, C:%s", DosQueryCurrentDisk(), on_a, on_c);
}
