// ZQImportYXNDataJob (IMPORT_YXN_DATA): the data imports of a web-traffic
// analysis source and the source database user id the agent reported; the
// reply's data-import list and user id field are replaced by them. Any
// kind of source is taken.
#pragma once

#include "ZQYXNData.h"
#include "ZQabsResourceJob.h"

class ZQImportYXNDataJob : public ZQabsResourceJob {
public:
    const RWTValSlist<ZQYXNData>& getResultList() const { return resultList; }
    const ZQSTRING& getResultUserId() const { return resultUserId; }
    ZQImportYXNDataJob(const ZQAddress& address, const ZQSTRING& sourceName, ZQRequest* request);
    ~ZQImportYXNDataJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame, the source name and what the request gave; the
    // source and the results are not copied.
    ZQImportYXNDataJob& operator=(const ZQImportYXNDataJob& other);

protected:
    ZQRC Run() override;

private:
    RWTValSlist<ZQYXNData> resultList;
    ZQSTRING resultUserId;
};
