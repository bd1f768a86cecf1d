#include "OLAPCube.h"

#include "controlsql.h"
#include "qmdfailure.h"
#include "textbinding.h"

namespace {

const bool registered = DIRBase::registerKind<OLAPCube>(DIRBase::OLAPCubeType);

constexpr const char* kModule = "QMDPOLAP";

}  // namespace

OLAPCube::OLAPCube() {
    (void)registered;
    type = OLAPCubeType;
    longDescription.setName("OLAPCubeDesc");
    ++instCounter[type];
}

OLAPCube::~OLAPCube() { --instCounter[type]; }

ZQRC OLAPCube::retrieveId(DIRId& ID) {
    constexpr const char* kMethod = "OLAPCube::retrieveId";
    valid = 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(qmd::prefixedTable("OLAPCube"), "");
    WideColumn contactText(64);
    (void)select.addCol("contact", contactText);  // recording a column cannot fail
    ZQRC rc = SQLSelectId(select, ID, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kModule, kMethod, {"OLAPCube", ID.toString()});
    }
    // A NULL column leaves the member as it was.
    if (!contactText.isNull()) contact = contactText.value();
    valid = 1;
    longDescription.unload();
    return rc;
}
