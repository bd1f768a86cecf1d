#include "ZQImportCaptureSchemasJob.h"

#include "ZQImportCaptureSchemasCommandList.h"
#include "ZQKernelMessage.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 30;
constexpr const char* kValidate = "ZQImportCaptureSchemasJob::Validate";
constexpr const char* kRun = "ZQImportCaptureSchemasJob::Run";

const bool registered = registerJobClass<ZQImportCaptureSchemasJob, IMPORT_CAPTURE_SCHEMAS>();

}  // namespace

ZQImportCaptureSchemasJob::ZQImportCaptureSchemasJob(const ZQAddress& address, const ZQSTRING& sourceName, ZQRequest* request)
    : ZQabsResourceJob(address, sourceName, request) {}

ZQImportCaptureSchemasJob::~ZQImportCaptureSchemasJob() { KernelTrace trace("ZQImportCaptureSchemasJob::Destructor"); }

int ZQImportCaptureSchemasJob::GetJobKind() const { return kKind; }

ZQSTRING ZQImportCaptureSchemasJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQImportCaptureSchemasJob& ZQImportCaptureSchemasJob::operator=(const ZQImportCaptureSchemasJob& other) {
    AssignmentOperator(other);
    if (&other != this) {
        sourceName = other.sourceName;
    }
    return *this;
}

ZQRC ZQImportCaptureSchemasJob::Validate() {
    KernelTrace trace(kValidate);
    return readSourceByName(kValidate, true);
}

ZQRC ZQImportCaptureSchemasJob::Run() {
    KernelTrace trace(kRun);
    ZQImportCaptureSchemasCommandList list;
    const ZQRC rc = runList(list, &source, kRun, sourceName);
    if (ZQKernelMessage* reply = replyMessage()) reply->CaptureSchemaList = list.GetCaptureSchemaList();
    return fitReply(rc);
}
