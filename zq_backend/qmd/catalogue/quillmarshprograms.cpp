#include "quillmarshprograms.h"

#include "ProgType.h"
#include "parmlistbuilders.h"
#include "programdefinition.h"
#include "storeddefinition.h"

namespace {

using namespace qmd;

constexpr BuiltinProgram kPrograms[] = {
    {.name = msg(45610), .description = msg(45611), .programName = "qxtmuload",
     .beanClass = "QXLoad", .build = populateTMULoadParms},
    {.name = msg(45612), .description = msg(45613), .programName = "qxsqlexpt",
     .beanClass = "QXExport", .build = populateQXSQLExportParms},
};

}  // namespace

ZQRC createQuillmoorZQPS(AgentSite* site, UDPGrouping* group) {
    ProgType type;
    if (ZQRC rc = type.retrieveProgramNum(kGroupProgramType); rc != 0) return rc;
    for (const BuiltinProgram& program : kPrograms)
        if (ZQRC rc = successWhenStored(createBuiltinProgram(program, site, group, &type)); rc != 0)
            return rc;
    return ZQRC();
}
