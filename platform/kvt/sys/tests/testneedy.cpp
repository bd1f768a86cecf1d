// A test library that needs another one (testdependency.cpp).
extern "C" int kvtTestDependency();
extern "C" __attribute__((visibility("default"))) int kvtTestNeedy() { return kvtTestDependency() + 1; }
