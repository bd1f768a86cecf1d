// The library that the loader and guard tests load as "Test.DLL": a few
// entry points that work, and a few that fault. The faulting ones are left
// out of the undefined-behaviour sanitizer's checks, which would stop the
// test program before the fault: they play an outside library, built
// without it.
extern "C" {

__attribute__((visibility("default"))) int kvtTestAdd(int a, int b) { return a + b; }

// Reads through a null pointer: SIGSEGV.
__attribute__((visibility("default"), no_sanitize("undefined"))) int kvtTestReadNull(int* pointer) {
    int* volatile through = pointer;
    return *through;
}

// Divides by a zero that the compiler cannot see: SIGFPE.
__attribute__((visibility("default"), no_sanitize("undefined"))) int kvtTestDivide(int a, int b) {
    volatile int divisor = b;
    return a / divisor;
}

// Runs an instruction that does not exist: SIGILL.
__attribute__((visibility("default"))) void kvtTestIllegal() { __builtin_trap(); }

}
