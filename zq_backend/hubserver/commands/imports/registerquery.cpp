#include "registerquery.h"

#include "InformationResource.h"

RegisterQuery makeRegisterQuery(InformationResource& source, const RWTValSlist<ZQJRTableNameData>& filters,
                                long filterFlag) {
    ZQSTRING tableFilter, schemaFilter, captureSchema;
    if (!filters.isEmpty()) {
        tableFilter = filters.first().GetSourceTableName();
        schemaFilter = filters.first().GetSourceTableSchema();
        captureSchema = filters.first().GetCaptureSchema();
    }
    if (captureSchema.empty()) captureSchema = u"JVB";
    return {source.sync_getImportJRTableNamesSQL(schemaFilter, tableFilter, captureSchema, filterFlag),
            captureSchema};
}
