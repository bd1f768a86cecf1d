// How the warehouse server ends on what it cannot handle. An allocation
// that fails ends it through the runtime (endOutOfMemory, exitstatus.h).
#pragma once

// The run time's terminate handler of the server (an exception that left a
// thread, a throw from a destructor): reports 7552 and ends the process
// with that code.
[[noreturn]] void serverTerminate();
// An exception that reached the program's entry: reports 7551, then ends
// as serverTerminate does.
[[noreturn]] void serverEscapedException();
// Installs serverTerminate; call it first in main.
void installServerHandlers();
