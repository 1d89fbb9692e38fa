// zaqnews: fills the door's bulletins from the feeds that NEWS.DEF names.
#include <cstdio>

int main() {
  std::puts("zaqnews " ZAQ_VERSION);
  return 0;
}
