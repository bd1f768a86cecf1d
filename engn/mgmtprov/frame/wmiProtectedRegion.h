// Protected regions: long operations whose processor faults end the
// operation with a failure result instead of the process. A region takes
// wmiInstanceLock when it switches the engine's current instance, stands
// in the thread's wmiJumpSlot while it lives (a nested region stands there
// until it ends and then puts the outer one back, so a fault never reaches
// a region that has returned), and runs its work through run().
//
// A fault that ends the work is one of ours, wmiProcessorFault, thrown
// inside the work (the fault hook "region:N[:CODE]" raises it at the Nth
// region entry), so every frame of the work unwinds normally. The region's
// filter takes the 20 processor-fault codes while the slot names the
// region; any other code passes on to the next region out. The caller
// then sets its recovery result and its clean-up runs as on any return;
// the lock is left when the region ends.
//
// A real SIGSEGV, SIGBUS, SIGFPE or SIGILL inside a region cannot be
// resumed safely (memory may be damaged, and no destructor of the frames
// between would run): it writes one diagnostic entry naming the region and
// the Windows code of the fault, then ends the process.
#pragma once

#include "wmimodule.h"

// A processor fault of a region's work, by its Windows exception code.
struct wmiProcessorFault {
    DWORD code;
};

// Whether the filter turns this code into a region's result.
bool wmiIsRegionFault(DWORD code);
// Puts back the signal handlers the regions replaced (when the library is
// unloaded, so that no handler points into it).
void wmiRestoreFaultHandlers();

class wmiProtectedRegion {
public:
    // name: the region's name in the diagnostic entry of a real fault
    // (a literal); switchesInstance: the region holds wmiInstanceLock.
    wmiProtectedRegion(const char* name, bool switchesInstance);
    ~wmiProtectedRegion();
    wmiProtectedRegion(const wmiProtectedRegion&) = delete;
    wmiProtectedRegion& operator=(const wmiProtectedRegion&) = delete;

    // Runs the work: 0 when it completed, else the fault code that ended it.
    template <class Work>
    DWORD run(Work&& work) {
        try {
            enter();
            work();
            return 0;
        } catch (const wmiProcessorFault& fault) {
            if (!takes(fault.code)) throw;
            return fault.code;
        }
    }

    const char* name() const { return name_; }
    // The region the calling thread stands in; null outside any.
    static wmiProtectedRegion* current();

private:
    void enter();  // raises the hook's fault
    bool takes(DWORD code) const;

    const char* name_;
    bool locked_;
    void* previous_;
};
