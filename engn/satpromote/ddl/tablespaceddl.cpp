// generateTableSpaceDdl: the CREATE TABLESPACE of a table's table space,
// by the first seven bytes of the source's version tag: the host writers
// for versions 2.3/3.1 and 4 on (version 6 adding the auxiliary-table
// read), a tag sorting before "SQL06" nothing ("PTS001", 700), any other
// the writer of the product's own catalog views. -1 ("IMP_TS") is success:
// a host statement written, or a table space the server made by itself.
#include <cstring>

#include "catalogquery.h"
#include "ddltrace.h"
#include "objectddl.h"

namespace satpromote::ddl {

int generateTableSpaceDdl(const char* /*server*/, const char* tag, const char* creator, const char* table,
                          const char* tableSpace, const char* database, PromoteScript& script, StepCode& code,
                          sqlca& ca) {
    PromoteTrace trace(kFnGenerateTableSpaceDdl);
    trace.data2(1, tableSpace ? tableSpace : "", database ? database : "");
    // The names in buffers of the call, refused when they do not fit.
    char creatorName[32] = {}, tableName[20] = {}, spaceName[19] = {}, databaseName[12] = {};
    if (!storeField(creatorName, creator ? creator : "") || !storeField(tableName, table ? table : "") ||
        !storeField(spaceName, tableSpace ? tableSpace : "") || !storeField(databaseName, database ? database : "")) {
        code.set("PTS001");
        return trace.result(kBadInput);
    }
    code.set("NO_ERR");
    const std::string_view t7 = tag ? std::string_view(tag, strnlen(tag, 7)) : "";
    int rc = kOk;
    if (t7 == "HVQ0203" || t7 == "HVQ0301") {
        rc = generateHostTableSpaceDdlV3(creatorName, tableName, spaceName, databaseName, script, code, ca);
    } else if (t7 == "HVQ0401" || t7 == "HVQ0501") {
        rc = generateHostTableSpaceDdlV4(creatorName, tableName, spaceName, databaseName, script, code, ca);
    } else if (t7 == "HVQ0601") {
        rc = generateHostTableSpaceDdlV4(creatorName, tableName, spaceName, databaseName, script, code, ca);
        if (rc == kOk) rc = readAuxiliaryTables(creatorName, tableName, script, ca, code);
    } else if (t7 == "SQL0201") {
        rc = generateSyscatTableSpaceDdl(creatorName, tableName, spaceName, script, code, ca);
    } else if (t7.substr(0, 5) < "SQL06") {
        code.set("PTS001");
        rc = kUnsupportedLevel;
    } else {
        rc = generateSyscatTableSpaceDdl(creatorName, tableName, spaceName, script, code, ca);
    }
    if (rc == kWarning) code.set("IMP_TS");
    trace.data(2, code.view());
    return trace.result(rc);
}

}  // namespace satpromote::ddl
