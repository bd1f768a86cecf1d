#include "StarSchema.h"

#include "AttributeLink.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "textbinding.h"

namespace {

const bool registered = DIRBase::registerKind<StarSchema>(DIRBase::StarSchemaType);

constexpr const char* kModule = "QMDPSTAR";

}  // namespace

StarSchema::StarSchema() {
    (void)registered;
    type = StarSchemaType;
    longDescription.setName("StarSchemaDesc");
    ++instCounter[type];
}

StarSchema::~StarSchema() { --instCounter[type]; }

ZQRC StarSchema::retrieveId(DIRId& ID) {
    constexpr const char* kMethod = "StarSchema::retrieveId";
    valid = 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(ZQConfiguration::getPrefix() + ".StarSchema", "");
    WideColumn contactText(64), hostText(110);
    (void)select.addCol("contact", contactText);  // recording a column cannot fail
    (void)select.addCol("hostdbname", hostText);
    ZQRC rc = SQLSelectId(select, ID, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kModule, kMethod, {"StarSchema", ID.toString()});
    }
    // A NULL column leaves the member as it was.
    if (!contactText.isNull()) contact = contactText.value();
    if (!hostText.isNull()) hostDatabaseName = hostText.value();
    valid = 1;
    longDescription.unload();
    return rc;
}

ZQRC StarSchema::addAttributeLink(AttributeLink* al) {
    if (!valid)
        return qmd::failure(qmd::kNotStored, kModule, "StarSchema::addAttributeLink",
                            {"StarSchema", name});
    return attributeLinkList.addDB(al, 0);
}
