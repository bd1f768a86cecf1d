// The library that the loader and guard tests load as "Test.DLL": a few
// entry points that work, and a few that fault.
extern "C" {

__attribute__((visibility("default"))) int kvtTestAdd(int a, int b) { return a + b; }

// Reads through a null pointer: SIGSEGV.
__attribute__((visibility("default"))) int kvtTestReadNull(int* pointer) {
    int* volatile through = pointer;
    return *through;
}

// Divides by a zero that the compiler cannot see: SIGFPE.
__attribute__((visibility("default"))) int kvtTestDivide(int a, int b) {
    volatile int divisor = b;
    return a / divisor;
}

// Runs an instruction that does not exist: SIGILL.
__attribute__((visibility("default"))) void kvtTestIllegal() { __builtin_trap(); }

}
