#include <cstdio>

int main() {
  std::puts("partygame");
  return 0;
}
