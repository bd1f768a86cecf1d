// ZQImportSAPBODetailsJob (IMPORT_SAP_BODETAILS): the nodes of the
// requester's business objects of an application source; the reply's node
// list is replaced by what the agent returned. An empty name list is run,
// not refused. It logs under the short name of ZQImportSAPBONamesJob.
#pragma once

#include "ZQBOName.h"
#include "ZQBONode.h"
#include "ZQabsResourceJob.h"

class ZQImportSAPBODetailsJob : public ZQabsResourceJob {
public:
    const RWTValSlist<ZQBOName>& getNames() const { return names; }
    ZQImportSAPBODetailsJob(const ZQAddress& address, const ZQSTRING& sourceName, const RWTValSlist<ZQBOName>& names, ZQRequest* request);
    ~ZQImportSAPBODetailsJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame, the source name and what the request gave; the
    // source and the results are not copied.
    ZQImportSAPBODetailsJob& operator=(const ZQImportSAPBODetailsJob& other);

protected:
    ZQRC Run() override;

private:
    RWTValSlist<ZQBOName> names;
    RWTValSlist<ZQBONode> resultList;
};
