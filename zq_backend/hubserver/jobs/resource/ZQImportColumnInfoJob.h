// ZQImportColumnInfoJob (IMPORT_COLUMN_INFO): the columns, primary keys and
// foreign keys of the requester's tables of a warehouse source; the reply's
// three lists are replaced by what the agent returned. It shares its kind
// and short name with ZQImportColumnDataJob. A flat-file source (7316) and
// an empty table list (7311) are refused before any agent starts.
#pragma once

#include "ZQTableNameData.h"
#include "ZQabsResourceJob.h"

class ZQImportColumnInfoJob : public ZQabsResourceJob {
public:
    ZQImportColumnInfoJob(const ZQAddress& address, const ZQSTRING& sourceName, const RWTValSlist<ZQTableNameData>& tables, int filterFlag, ZQRequest* request);
    ~ZQImportColumnInfoJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame, the source name and what the request gave; the
    // source and the results are not copied.
    ZQImportColumnInfoJob& operator=(const ZQImportColumnInfoJob& other);

protected:
    ZQRC Run() override;

private:
    RWTValSlist<ZQTableNameData> tables;
    int filterFlag = 0;
};
