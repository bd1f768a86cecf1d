// A failure of the next non-throwing operator new on the calling thread,
// for the natives' allocation-failure paths: the heap ZQRC of a ZQRC result,
// the object of peerInitialize and the copy of a copy result are each the
// native's one allocation of that form, so the next one is the one tested.
// The program's operator new(std::size_t, const std::nothrow_t&) replaces
// the library's (its allocations go through the ordinary operator new, so
// that every delete matches); the others are untouched.
#pragma once

namespace qmdjnitest {

// Arms the failure; it fires once, at the next such allocation on this thread.
void failNextNothrowNew();
// Whether the armed failure is still waiting (and disarms it).
bool nothrowFailureWasMissed();

}  // namespace qmdjnitest
