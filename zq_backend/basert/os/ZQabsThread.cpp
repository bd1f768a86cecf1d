#include "ZQabsThread.h"

#include "trace.h"

namespace {
// The stop token of the calling thread; a default token never stops.
thread_local std::stop_token t_stopToken;
}  // namespace

ZQabsThread::ZQabsThread(ZQThreadRoutine routine, void* argument)
    : routine(routine), argument(argument) {
    BasertTrace trace("ZQabsThread::ZQabsThread()");
}

ZQabsThread::~ZQabsThread() { BasertTrace trace("ZQabsThread::~ZQabsThread()"); }

ZQRC ZQabsThread::StartThread() { return ZQRC(); }
ZQRC ZQabsThread::TerminateThread() { return ZQRC(); }
ZQRC ZQabsThread::WaitForTermination(unsigned int) { return ZQRC(); }
void ZQabsThread::clearHandle() {}

bool ZQabsThread::StopRequested() { return t_stopToken.stop_requested(); }
std::stop_token ZQabsThread::StopToken() { return t_stopToken; }
void ZQabsThread::BindStopToken(std::stop_token token) { t_stopToken = std::move(token); }
