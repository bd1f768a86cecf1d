#include "catalogquery.h"

#include "kvtnumbers.h"
#include "promotesteps.h"

namespace satpromote::ddl {

const char* patternOperator(const char* value) {
    const char* first = strchr(value, '%');
    if (!first) return "=";
    if (first[1] == '\0') return "LIKE";
    return strchr(first + 1, '%') ? "LIKE" : "=";
}

CatalogQuery::~CatalogQuery() {
    if (!m_open) return;
    sqlca scratch = cleanSqlca();
    runStatement(m_module, scratch, SQLA_CLOSE, m_section);
}

int CatalogQuery::prepare(const std::string& text) {
    runStatement(m_module, m_ca, SQLA_PREPARE, m_section, {}, {}, text.c_str());
    return checkSqlOutcome("00000", m_ca);
}

int CatalogQuery::open(HostVariables inputs) {
    runStatement(m_module, m_ca, SQLA_OPEN, m_section, inputs);
    const int rc = checkSqlOutcome("00000", m_ca);
    m_open = rc == kOk;
    return rc;
}

int CatalogQuery::fetch(HostVariables outputs, bool& row) {
    runStatement(m_module, m_ca, SQLA_FETCH, m_section, {}, outputs);
    row = false;
    if (checkSqlOutcome("00000", m_ca) == kOk && m_ca.sqlcode != 100) {
        row = true;
        return kOk;
    }
    return checkSqlOutcome("02000", m_ca);
}

int CatalogQuery::close() {
    m_open = false;
    runStatement(m_module, m_ca, SQLA_CLOSE, m_section);
    return checkSqlOutcome("00000", m_ca);
}

}  // namespace satpromote::ddl
