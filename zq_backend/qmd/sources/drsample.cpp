// The SELECT that samples a table's or file's data: its columns in sequence
// order, those that a pending ALTER TABLE adds left out. The names of a
// database table go in as the target statements write them
// (qmd::generatedName); a file's names go in as they are, and a file copied
// by FTP is read from the step token "&FTPfileName".
#include "Attribute.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "drmodule.h"
#include "generatedname.h"
#include "qmdfailure.h"

namespace {

constexpr const char* kMethod = "DataResource::getSQLSelectData";

}  // namespace

ZQSTRING DataResource::getSQLSelectData(ZQRC& rc) {
    rc = ZQRC();
    InformationResource* owner = getInformationResource(rc);
    if (rc != 0) return ZQSTRING();
    if (!owner) {
        rc = qmd::failure(qmd::kNotStored, kDRModule, kMethod);
        return ZQSTRING();
    }
    const bool file = owner->getDbType() == IR_DBTYPE_FLATFILE;
    ZQSTRING table = getName();
    if (!file && (rc = targetName(kMethod, table)) != 0) return ZQSTRING();
    const ZQSTRING qualifier = file ? ZQSTRING() : table + ".";
    const ZQSTRING from = file && owner->getSubdbType() == IR_SDBTYPE_FFREMOTE ? ZQSTRING("&FTPfileName") : table;

    BusinessView* step = getBusinessViewOutput(rc);
    if (rc != 0) return ZQSTRING();
    // The columns above the CREATE counter up to the ALTER counter are not
    // in the table yet.
    const long created = step ? step->getLastColSeqNmCreate() : 0;
    const long altered = step ? step->getLastColSeqNmAlter() : 0;
    ZQSTRING text = "SELECT ";
    const char* separator = " ";
    Attribute column;
    for (rc = column.listFirstDR(this); rc == 0; rc = column.listNext()) {
        if (step && column.getSeqNo() > created && column.getSeqNo() <= altered) continue;
        ZQSTRING name = column.getName();
        if (!file && (rc = qmd::generatedName(column.getName(), kMethod, name)) != 0) break;
        text += separator + qualifier + name;
        separator = " , ";
    }
    if (DIRBase::isNotFound(rc)) rc = ZQRC();
    return text + " FROM " + from;
}
