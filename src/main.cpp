#include <cstdio>

int main() {
  std::puts("Tivorn 1.0.0: the window is not built yet.");
  return 0;
}
