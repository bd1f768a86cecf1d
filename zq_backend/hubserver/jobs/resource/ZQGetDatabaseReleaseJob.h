// ZQGetDatabaseReleaseJob (GET_DB_INFO): connects an agent to a warehouse
// source or target, read by name, and answers with the database release
// and the default column delimiter the agent reported (both empty when the
// connect's reply never came). A flat-file source is refused with 7316.
#pragma once

#include "ZQabsResourceJob.h"

class ZQGetDatabaseReleaseJob : public ZQabsResourceJob {
public:
    ZQGetDatabaseReleaseJob(const ZQAddress& address, const ZQSTRING& sourceName, ZQRequest* request);
    ~ZQGetDatabaseReleaseJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame, the source name and what the request gave; the
    // source and the results are not copied.
    ZQGetDatabaseReleaseJob& operator=(const ZQGetDatabaseReleaseJob& other);

protected:
    ZQRC Run() override;

};
