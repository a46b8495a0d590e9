#include <cstdio>
int main() { std::puts("vexa-demo"); return 0; }
