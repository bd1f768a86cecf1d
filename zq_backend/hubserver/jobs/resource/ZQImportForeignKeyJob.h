// ZQImportForeignKeyJob (IMPORT_FOREIGN_KEYS): the foreign keys of the
// requester's tables of a warehouse source, returned in the same key list
// that named the tables. A flat-file source (7316) and an empty key list
// (7311) are refused before any agent starts.
#pragma once

#include "ZQForeignKeyData.h"
#include "ZQabsResourceJob.h"

class ZQImportForeignKeyJob : public ZQabsResourceJob {
public:
    ZQImportForeignKeyJob(const ZQAddress& address, const ZQSTRING& sourceName, const RWTValSlist<ZQForeignKeyData>& keys, ZQRequest* request);
    ~ZQImportForeignKeyJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame, the source name and what the request gave; the
    // source and the results are not copied.
    ZQImportForeignKeyJob& operator=(const ZQImportForeignKeyJob& other);

protected:
    ZQRC Run() override;

private:
    RWTValSlist<ZQForeignKeyData> keys;
};
