// A library that the test library "Needy" needs: the loader test leaves it
// out of reach, so that loading "Needy" fails for want of it.
extern "C" __attribute__((visibility("default"))) int kvtTestDependency() { return 7; }
