#include "cataloguerefresh.h"

#include <optional>

#include "AgentSite.h"
#include "DIRBase.h"
#include "builtingroups.h"
#include "databaseutilityprograms.h"
#include "driverprograms.h"
#include "fileprograms.h"
#include "metadataprograms.h"
#include "olapprograms.h"
#include "quillmarshprograms.h"
#include "replicationprograms.h"
#include "sqlprograms.h"

namespace {

using namespace qmd;
using F = DriverFamily;

// One step of the run after the groups: a family of the driver's own
// programs, or a group creator with the run's group of that type.
struct RunStep {
    std::optional<DriverFamily> family = {};
    ZQRC (*creator)(AgentSite*, UDPGrouping*) = nullptr;
    gType group = USERDEFINED_GROUP;
};

constexpr RunStep kSteps[] = {
    {.family = F::SapExtract},
    {.family = F::WebTraffic},
    {.creator = createSQLPrograms, .group = UDPGROUP_SQL},
    {.creator = createReplicationPrograms, .group = REPLICATION_GROUP},
    {.family = F::HostUtilities},
    {.family = F::MidrangeLoads},
    {.family = F::DatabaseScripts},
    {.family = F::Notification},
    {.family = F::Transformers},
    {.creator = createKVTProgGroupZQPS, .group = KVT_OLD_KVTPROGRAMS},
    {.creator = createEssBaseZQPS, .group = ESS_BAS_GROUP},
    {.creator = createMetaGroupZQPS, .group = PUBLISHING_GROUP},
    {.creator = createFileGroupZQPS, .group = FILE_GROUP},
    {.creator = createQuillmoorZQPS, .group = QUILLMARSH_GROUP},
};

ZQRC runStep(const RunStep& step, const DriverRun& run) {
    if (step.family) return createDriverPrograms(*step.family, run);
    return step.creator(run.site, run.groups->byType(step.group));
}

}  // namespace

ZQRC createZQPs(const ZQSTRING& /*unused*/, const ZQSTRING& prefix) {
    AgentSite site;
    // No default agent site: the run goes on with the empty object.
    if (ZQRC rc = site.retrieveDefault(); rc != 0 && !DIRBase::isNotFound(rc)) return rc;
    BuiltinGroups groups;
    if (ZQRC rc = groups.make(); rc != 0) return rc;
    const DriverRun run{.site = &site, .groups = &groups, .prefix = prefix};
    for (const RunStep& step : kSteps)
        if (ZQRC rc = runStep(step, run); rc != 0) return rc;
    return ZQRC();
}
