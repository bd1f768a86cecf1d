// ZQAddAliasJob (CREATE_BV_ALIAS): an agent creates a view of the step's
// target table under the alias name on the step's target
// (ZQAddAliasCommandList); nothing is written to the control
// database. Any step but one in development (7320, token 1 the status) may
// have its aliases changed, and no running job keeps it out: two alias jobs
// of one step run side by side. A failed list is 7255; a failed build 7253.
#pragma once

#include "StepListJob.h"

class ZQAddAliasJob : public StepListJob {
public:
    ZQAddAliasJob(const ZQAddress& address, const ZQSTRING& stepName, const ZQSTRING& aliasName, ZQRequest* request);
    ~ZQAddAliasJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame and the alias name.
    ZQAddAliasJob& operator=(const ZQAddAliasJob& other);

    const ZQSTRING& getAliasName() const { return aliasName; }

protected:
    ZQRC Run() override;

private:
    ZQSTRING aliasName;
};
