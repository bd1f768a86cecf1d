// ZQInstallTransformerJob (INSTALL_TRANSFORMER): has an agent install the
// warehouse's transformers in the database of a source or target, in the
// way the create type (1 to 3) selects. A flat-file source is refused with
// 7316 and a create type outside 1 to 3 with 7325 (token 2 the type); both
// are reported when both apply, and 7325 is the result.
#pragma once

#include "ZQabsResourceJob.h"

class ZQInstallTransformerJob : public ZQabsResourceJob {
public:
    ZQInstallTransformerJob(const ZQAddress& address, const ZQSTRING& sourceName, int createType, ZQRequest* request);
    ~ZQInstallTransformerJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    // Copies the job frame, the source name and what the request gave; the
    // source and the results are not copied.
    ZQInstallTransformerJob& operator=(const ZQInstallTransformerJob& other);

protected:
    ZQRC Run() override;

private:
    int createType = 0;
};
