// ZQImportPrimaryKeyJob (IMPORT_PRIMARY_KEY): the primary keys of the
// requester's tables of a warehouse source, returned in the same key list
// that named the tables. A flat-file source (7316) and an empty key list
// (7311) are refused before any agent starts.
#pragma once

#include "ZQPrimaryKeyData.h"
#include "ZQabsResourceJob.h"

class ZQImportPrimaryKeyJob : public ZQabsResourceJob {
public:
    ZQImportPrimaryKeyJob(const ZQAddress& address, const ZQSTRING& sourceName, const RWTValSlist<ZQPrimaryKeyData>& keys, ZQRequest* request);
    ~ZQImportPrimaryKeyJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame, the source name and what the request gave; the
    // source and the results are not copied.
    ZQImportPrimaryKeyJob& operator=(const ZQImportPrimaryKeyJob& other);

protected:
    ZQRC Run() override;

private:
    RWTValSlist<ZQPrimaryKeyData> keys;
};
