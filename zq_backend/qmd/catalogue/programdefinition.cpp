#include "programdefinition.h"

#include "ProgFunc.h"
#include "Savepoint.h"
#include "controlsql.h"

namespace {

// The type of the notification program, whose definition belongs to no group.
constexpr std::int32_t kNotificationKind = 6;

// The function names that two programs are called by.
ZQSTRING functionNameOf(const ZQSTRING& programName) {
    if (programName == ZQSTRING("zqpnotes")) return ZQSTRING("smtpmail");
    if (programName == ZQSTRING("sapdextr")) return ZQSTRING("getActualData");
    return ZQSTRING();
}

ZQRC setFields(ProgFunc& definition, const ZQSTRING& name, const ZQSTRING& description,
               const ZQSTRING& programName, const ZQSTRING& formName,
               const ZQSTRING& beanClassName) {
    ZQRC rc = definition.setName(name);
    if (rc == 0) rc = definition.setShortDescription(description);
    if (rc == 0) rc = definition.setProgramName(programName);
    if (rc == 0) rc = definition.setContact(" ");
    if (rc == 0) rc = definition.setVBForm(formName);
    if (rc == 0) rc = definition.setJQZDefined(1);
    if (rc == 0) rc = definition.setBeanClassName(beanClassName);
    if (const ZQSTRING function = functionNameOf(programName); rc == 0 && !function.empty())
        rc = definition.setFuncName(function);
    return rc;
}

// Stored procedures run in their database, not on an agent; "zqpldpr" is
// never linked to one either. A site that was never stored is no site.
bool linksSite(const AgentSite* site, std::int32_t kind, const ZQSTRING& programName) {
    return site && site->isValid() && kind != kStoredProcedureKind &&
           programName != ZQSTRING("zqpldpr");
}

ZQRC storeAndLink(ProgFunc& definition, ZQLIST<ProgParm*>* parms, AgentSite* site,
                  UDPGrouping* group, ProgType* type) {
    // Without a type nothing is decided by its number: linking it fails below.
    const std::int32_t kind = type ? type->getProgNum() : 0;
    ZQRC rc = definition.create(true);
    if (rc == 0) rc = definition.setProgParmList(parms);
    if (rc == 0 && linksSite(site, kind, definition.getProgramName()))
        rc = definition.insertAgentSite(site);
    if (rc == 0 && kind != kNotificationKind) rc = definition.setUDPGrouping(group);
    if (rc == 0) rc = definition.setProgTypeObj(type);
    return rc;
}

}  // namespace

ZQRC createProgFuncs(const ZQSTRING& name, const ZQSTRING& description, const ZQSTRING& programName,
                     const ZQSTRING& formName, ZQLIST<ProgParm*>* parms, AgentSite* site,
                     UDPGrouping* group, ProgType* type, const ZQSTRING& beanClassName) {
    ProgFunc definition;
    ZQRC rc = setFields(definition, name, description, programName, formName, beanClassName);
    if (rc != 0) return rc;
    Savepoint unit(qmd::controlConnection());
    if (rc = unit.start(); rc != 0) return rc;
    rc = storeAndLink(definition, parms, site, group, type);
    // Released only when the whole definition is there; otherwise the
    // savepoint rolls back to its start as it goes out of scope.
    return rc == 0 ? unit.release() : rc;
}

namespace qmd {

ZQRC BuiltinDefinition::load(const BuiltinProgram& program, const ZQSTRING& called) {
    name = textOf(program.name);
    description = textOf(program.description);
    programName = called;
    form = ZQSTRING(program.form);
    beanClass = ZQSTRING(program.beanClass);
    parms.destroyAll();
    return program.build ? program.build(&parms) : ZQRC();
}

ZQRC BuiltinDefinition::create(AgentSite* site, UDPGrouping* group, ProgType* type) {
    return createProgFuncs(name, description, programName, form, &parms, site, group, type,
                           beanClass);
}

ZQRC createBuiltinProgram(const BuiltinProgram& program, AgentSite* site, UDPGrouping* group,
                          ProgType* type) {
    BuiltinDefinition definition;
    ZQRC rc = definition.load(program);
    return rc == 0 ? definition.create(site, group, type) : rc;
}

}  // namespace qmd
