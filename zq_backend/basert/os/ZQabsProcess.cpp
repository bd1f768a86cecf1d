#include "ZQabsProcess.h"

#include "trace.h"

ZQabsProcess::ZQabsProcess(const ZQSTRING& program, const ZQSTRING& folder,
                           const ZQSTRING& arguments, int newConsole)
    : program(program), folder(folder), arguments(arguments), newConsole(newConsole) {
    BasertTrace trace("ZQabsProcess::ZQabsProcess()");
}

ZQabsProcess::~ZQabsProcess() { BasertTrace trace("ZQabsProcess::~ZQabsProcess()"); }

ZQRC ZQabsProcess::StartProcess(const ZQSTRING&, const ZQSTRING&) { return ZQRC(); }
ZQRC ZQabsProcess::StartProcess() { return ZQRC(); }
ZQRC ZQabsProcess::TerminateProcess() { return ZQRC(); }
int ZQabsProcess::GetProcessId() const { return 0; }
bool ZQabsProcess::WaitForEnd(unsigned int) { return true; }
void ZQabsProcess::WatchEnd(EndHandler) {}
