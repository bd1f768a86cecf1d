#include "ZQabsJob.h"

#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

ZQabsJob::ZQabsJob(const ZQAddress& address, const ZQSTRING& name, int editionNumber, ZQRequest* request)
    : name(name), editionNumber(editionNumber), request(request), address(address) {}

ZQabsJob::~ZQabsJob() { KernelTrace trace("ZQabsJob::Destructor"); }

bool ZQabsJob::EqualityTest(const ZQabsJob& other) const { return getThreadId() == other.getThreadId(); }

ZQRC ZQabsJob::Validate() { return ZQRC(); }

ZQRC ZQabsJob::Cancel() {
    ZQRC rc;
    logKernelError(rc, "ZQabsJob::Cancel", srvcode::kCancelNotPossible, name, editionNumber, {GetShortName()});
    return rc;
}

ZQRC ZQabsJob::CheckConflict(ZQabsJob&) { return ZQRC(); }

ZQSTRING ZQabsJob::GetShortName() const { return "ZQAbstractJob"; }
