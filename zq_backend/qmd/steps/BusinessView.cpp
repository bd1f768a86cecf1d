#include "BusinessView.h"

#include <sqlext.h>

#include "controlsql.h"
#include "qmdfailure.h"
#include "textbinding.h"

namespace {

const bool registered = DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType);

constexpr const char* kModule = "QMDPBUSV";
constexpr std::size_t kStatusChars = 15;  // the width of the status column

// The state a stored status text names; 0 for any other text (case counts).
int statusFromText(const ZQSTRING& text) {
    const char* const texts[] = {"Development", "Test", "Production"};
    for (int i = 0; i < 3; ++i)
        if (text == ZQSTRING(texts[i])) return i + 1;
    return 0;
}

}  // namespace

BusinessView::BusinessView() {
    (void)registered;
    type = BusinessViewType;
    longDescription.setName("BVLDesc");
    ++instCounter[type];
}

BusinessView::~BusinessView() { --instCounter[type]; }

ZQRC BusinessView::retrieveId(DIRId& ID) {
    constexpr const char* kMethod = "BusinessView::retrieveId";
    stored = 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(qmd::prefixedTable("BusinessView"), "");
    WideColumn statusText(kStatusChars);
    SQLSMALLINT multiLink = 0;
    SQLLEN multiLinkInd = SQL_NULL_DATA;
    ZQRC rc = select.addCol("status", statusText);
    if (rc == 0) rc = select.addCol("multiDRLinkFlag", SQL_C_SSHORT, &multiLink, 0, &multiLinkInd);
    if (rc == 0) rc = SQLSelectId(select, ID, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kModule, kMethod, {"BusinessView", ID.toString()});
    }
    status = statusFromText(statusText.value());
    multiDRLinkFlag = multiLinkInd == SQL_NULL_DATA ? 0 : multiLink;
    stored = 1;
    longDescription.unload();
    return rc;
}
