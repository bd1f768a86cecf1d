// ZQImportCaptureSchemasJob (IMPORT_CAPTURE_SCHEMAS): the capture schemas of
// a replication source; the reply's capture schema list is replaced by what
// the agent returned. A flat-file source is refused with 7316.
#pragma once

#include "ZQabsResourceJob.h"

class ZQImportCaptureSchemasJob : public ZQabsResourceJob {
public:
    ZQImportCaptureSchemasJob(const ZQAddress& address, const ZQSTRING& sourceName, ZQRequest* request);
    ~ZQImportCaptureSchemasJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame, the source name and what the request gave; the
    // source and the results are not copied.
    ZQImportCaptureSchemasJob& operator=(const ZQImportCaptureSchemasJob& other);

protected:
    ZQRC Run() override;

};
