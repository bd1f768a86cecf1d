// ZQImportJRTableNamesJob (IMPORT_JRTABLE_NAMES): the tables registered as
// replication sources in a warehouse source; the reply's replication table
// list is replaced by what the agent returned. A flat-file source is
// refused with 7316.
#pragma once

#include "ZQJRTableNameData.h"
#include "ZQabsResourceJob.h"

class ZQImportJRTableNamesJob : public ZQabsResourceJob {
public:
    ZQImportJRTableNamesJob(const ZQAddress& address, const ZQSTRING& sourceName, const RWTValSlist<ZQJRTableNameData>& replicationTables, int filterFlag, ZQRequest* request);
    ~ZQImportJRTableNamesJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame, the source name and what the request gave; the
    // source and the results are not copied.
    ZQImportJRTableNamesJob& operator=(const ZQImportJRTableNamesJob& other);

protected:
    ZQRC Run() override;

private:
    RWTValSlist<ZQJRTableNameData> replicationTables;
    int filterFlag = 0;
};
