// ZQImportColumnDataJob (IMPORT_COLUMNS): the columns of the requester's
// tables of a warehouse source; the reply's column list is replaced by what
// the agent returned. A flat-file source (7316) and an empty table list
// (7311) are refused before any agent starts.
#pragma once

#include "ZQTableNameData.h"
#include "ZQabsResourceJob.h"

class ZQImportColumnDataJob : public ZQabsResourceJob {
public:
    ZQImportColumnDataJob(const ZQAddress& address, const ZQSTRING& sourceName, const RWTValSlist<ZQTableNameData>& tables, ZQRequest* request);
    ~ZQImportColumnDataJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame, the source name and what the request gave; the
    // source and the results are not copied.
    ZQImportColumnDataJob& operator=(const ZQImportColumnDataJob& other);

protected:
    ZQRC Run() override;

private:
    RWTValSlist<ZQTableNameData> tables;
};
