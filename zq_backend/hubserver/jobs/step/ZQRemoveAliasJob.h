// ZQRemoveAliasJob (DROP_BV_ALIAS): an agent drops the view of the alias
// name on the step's target (ZQRemoveAliasCommandList); nothing is written
// to the control database. Any step but one in development (7321, token 1
// the status) may have its aliases changed, and no running job keeps it
// out: two alias jobs of one step run side by side. A failed list is
// 7255; a failed build 7253.
#pragma once

#include "StepListJob.h"

class ZQRemoveAliasJob : public StepListJob {
public:
    ZQRemoveAliasJob(const ZQAddress& address, const ZQSTRING& stepName, const ZQSTRING& aliasName, ZQRequest* request);
    ~ZQRemoveAliasJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame and the alias name.
    ZQRemoveAliasJob& operator=(const ZQRemoveAliasJob& other);

    const ZQSTRING& getAliasName() const { return aliasName; }

protected:
    ZQRC Run() override;

private:
    ZQSTRING aliasName;
};
