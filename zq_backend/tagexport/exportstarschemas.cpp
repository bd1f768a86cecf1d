/*
 * Writes star schemas with their tables and column links, and the correlation names of a step.
 * export_Schema writes the tables first and keeps their key lists, then the STARSCHM object, the
 * records to the tables and last the links, which it leaves to export_AttributeLink with the
 * schema as owner. export_DRCorrelation_forBV writes no table object; it records the tie to the
 * table and to the step whose keys it is given. Tag_ExpList keeps either object from being written
 * twice.
 */
#include "exportstarschemas.h"

#include <vector>

#include "AttributeLink.h"
#include "DRCorrelation.h"
#include "DataResource.h"
#include "StarSchema.h"
#include "Tag_ExpList.h"
#include "exportparms.h"
#include "exportstepparts.h"
#include "exporttables.h"
#include "tagframes.h"

namespace {

constexpr int kSchema = DIRBase::StarSchemaType, kCorrelation = DIRBase::DRCorrelationType,
              kTable = DIRBase::DataResourceType, kStep = DIRBase::BusinessViewType;

using S = StarSchema;
using C = DRCorrelation;

constexpr ExportParm<S> kSchemaParms[] = {
    {u"NAME", [](S& s) { return s.getName(); }, ValueForm::LongText},
    shortDescriptionParm<S>(),
    longDescriptionParm<S>(),
    {u"CONTACT", [](S& s) { return s.getContact(); }, ValueForm::Text, Written::IfNotEmpty},
    {u"HOSTDBNM", [](S& s) { return s.getHostDatabaseName(); }, ValueForm::Raw, Written::IfNotEmpty},
};

constexpr ExportParm<C> kCorrelationParms[] = {
    {u"NAME", [](C& c) { return c.getCorrelationName(); }, ValueForm::LongText},
    {u"KEYID", [](C& c) { return idOf(c); }},
};

}  // namespace

ZQRC export_Schema(Tag_File& file, StarSchema& schema) {
    Euit_ParmList schemaKeys;
    if (Tag_ExpList::getList().addElem(&schema, schemaKeys) != 0) return ZQRC();
    DIRId schemaId = schema.getDIRId();
    // table is refilled by listNext, so the keys are saved during the walk for the records that
    // follow the STARSCHM object. With tables T1 and T2, neither written before, the file holds
    // T1, T2, the schema, then the records to T1 and T2.
    std::vector<Euit_ParmList> tableKeys;
    DataResource table;
    walk_listing([&] { return table.listFirstStarSchema(schemaId); }, [&] { return table.listNext(); },
                 [&] {
                     throwIfFailed(export_DataRes(file, table));
                     Tag_ExpList::getKeys(&table, tableKeys.emplace_back());
                 });

    const TagObject self{kSchema, schema.getName()};
    export_objHeader(file, kSchema);
    export_parms<S>(file, kSchemaParms, schema, self);
    export_objFooter(file, kSchema);
    for (const Euit_ParmList& keys : tableKeys) export_relation(file, kSchema, schemaKeys, kTable, keys, true);

    AttributeLink link;
    // A link passed over for a missing column also returns 0, so it does not stop the links after
    // it.
    walk_listing([&] { return link.listFirstStarSchema(&schema); }, [&] { return link.listNext(); },
                 [&] { throwIfFailed(export_AttributeLink(file, link, schemaKeys, kSchema)); });
    return ZQRC();
}

ZQRC export_DRCorrelation_forBV(Tag_File& file, DRCorrelation& correlation, const Euit_ParmList& stepKeys) {
    Euit_ParmList correlationKeys;
    if (Tag_ExpList::getList().addElem(&correlation, correlationKeys) != 0) return ZQRC();
    const ZQSTRING name = correlation.getCorrelationName();
    export_objHeader(file, kCorrelation);
    export_parms<C>(file, kCorrelationParms, correlation, {kCorrelation, name});
    export_objFooter(file, kCorrelation);

    ZQRC rc;
    // Null has three meanings here: with a not-found code the row is gone and a warning is
    // written, with another failure code the failure is thrown, and with 0 the correlation has no
    // table and nothing is said.
    DataResource* table = correlation.getDataResourceList()->getFirst(rc);
    if (table == nullptr && DIRBase::isNotFound(rc))
        export_warning(file, "the " + describe(correlation, name) + " is written without its table: " +
                                 "the table is not in the control database");
    else
        throwIfFailed(rc);
    if (table != nullptr) {
        Euit_ParmList tableKeys;
        Tag_ExpList::getKeys(table, tableKeys);
        export_relation(file, kCorrelation, correlationKeys, kTable, tableKeys, true);
    }
    export_relation(file, kCorrelation, correlationKeys, kStep, stepKeys, true);
    return ZQRC();
}
