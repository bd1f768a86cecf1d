// A test library that calls a function no library defines: loading it with
// every reference bound fails.
extern "C" int kvtTestNowhere();
extern "C" __attribute__((visibility("default"))) int kvtTestUnresolved() { return kvtTestNowhere(); }
