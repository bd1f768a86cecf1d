// ZQExecDDLJob (SQL_PIPE with the select flag 0): has an agent run a
// requester's DDL text on a warehouse source or target, read by its object
// id, and commit it (commit flag not 0; a rollback only after a failure) or
// always roll it back (commit flag 0). The server never runs, parses or
// rewrites the text: the agent runs it on the warehouse's own database.
// A flat-file source is refused with 7316.
#pragma once

#include "ZQabsResourceJob.h"

class ZQExecDDLJob : public ZQabsResourceJob {
public:
    ZQExecDDLJob(const ZQAddress& address, const ZQSTRING& sourceId, const ZQSTRING& ddlText, int commitFlag, ZQRequest* request);
    ~ZQExecDDLJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame, the source name and what the request gave; the
    // source and the results are not copied.
    ZQExecDDLJob& operator=(const ZQExecDDLJob& other);

protected:
    ZQRC Run() override;

private:
    ZQSTRING sourceId;
    ZQSTRING ddlText;
    int commitFlag = 0;
};
