// ZQImportSAPBONamesJob (IMPORT_SAP_BONAMES): the business-object names of
// an application source; the reply's business-object name list is replaced
// by what the agent returned. Any kind of source is taken.
#pragma once

#include "ZQBOName.h"
#include "ZQabsResourceJob.h"

class ZQImportSAPBONamesJob : public ZQabsResourceJob {
public:
    ZQImportSAPBONamesJob(const ZQAddress& address, const ZQSTRING& sourceName, ZQRequest* request);
    ~ZQImportSAPBONamesJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame, the source name and what the request gave; the
    // source and the results are not copied.
    ZQImportSAPBONamesJob& operator=(const ZQImportSAPBONamesJob& other);

protected:
    ZQRC Run() override;

private:
    RWTValSlist<ZQBOName> resultList;
};
