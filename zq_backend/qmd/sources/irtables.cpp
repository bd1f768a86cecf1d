// The tables of a source or target: the collection, a new table made under
// the definition, and a table found by its name.
#include "DataResource.h"
#include "InformationResource.h"
#include "irmodule.h"
#include "qmdfailure.h"

namespace {

ZQRC notStored(const char* method, const ZQSTRING& name) {
    return qmd::failure(qmd::kNotStored, kIRModule, method, {kIRClass, name});
}

ZQRC noTable(const char* operation) {
    return qmd::failure(qmd::kNullObject, kIRModule,
                        (ZQSTRING("InformationResource::") + operation).toAscii().c_str(),
                        {kIRClass, operation});
}

}  // namespace

RelationCollection<DataResource>* InformationResource::getDataResourceList(ZQRC& rc) {
    rc = stored ? ZQRC() : notStored("InformationResource::getDataResourceList", name);
    return stored ? dataResourceList.get() : nullptr;
}

ZQRC InformationResource::createDataResource(DataResource* new_DR) {
    if (stored == 0) return notStored("InformationResource::createDataResource", name);
    if (!new_DR) return noTable("createDataResource");
    (void)new_DR->setIRName(name);  // cannot fail
    ZQRC rc = new_DR->create(dbType, subdbType, isWarehouse, 1);
    if (rc != 0) return rc.AddComment("InformationResource::createDataResource");
    // The table stays the caller's.
    return dataResourceList->addDB(new_DR, 0);
}

ZQRC InformationResource::retrieveDataResource(const ZQSTRING& dr_name, DataResource* DR) {
    if (stored == 0) return notStored("InformationResource::retrieveDataResource", name);
    if (!DR) return noTable("retrieveDataResource");
    ZQRC rc = DR->retrieve(name, dr_name);
    if (rc != 0) rc.AddComment("InformationResource::retrieveDataResource");
    return rc;
}
