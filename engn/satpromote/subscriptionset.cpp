// One subscription set turned into text (request kind 49, and each member
// of kinds 50 and 51): the set read from the control server with module
// PROMOSUB (its row, statements, members and columns), the INSERT
// statements that recreate them in the subscription text, then the steps
// at its target and source servers (subscriptiontargets.cpp). A model
// promotion (no control alias) writes satellite markers where values
// differ per satellite. Every list grows with what is fetched.
#include "subscriptionset.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "promosub.sqm.h"
#include "promotetext.h"
#include "promotetrace.h"

namespace satpromote {

const ModuleRecords kPromoSub{kvtsql_PROMOSUB::kModuleRecord, kvtsql_PROMOSUB::kRuntimeRecord};

namespace {

template <size_t N>
sqla_host_var cstring(char (&b)[N], int16_t* indicator = nullptr) {
    return {b, indicator, static_cast<uint16_t>(SQLA_TYPE_CSTRING + (indicator ? 1 : 0)), N};
}
template <size_t N>
sqla_host_var fixed(char (&b)[N]) {
    return {b, nullptr, SQLA_TYPE_CHAR, N - 1};
}
sqla_host_var smallint(int16_t& v) { return {&v, nullptr, SQLA_TYPE_SMALLINT, 2}; }
sqla_host_var integer(int32_t& v, int16_t* indicator) { return {&v, indicator, SQLA_TYPE_INTEGER + 1, 4}; }
sqla_host_var varying(LongText& t) { return {&t.length, &t.indicator, SQLA_TYPE_VARCHAR + 1, sizeof t.data}; }

std::array<sqla_host_var, 3> setKey(SetPromotion& p) {
    return {cstring(p.hostQualifier), cstring(p.hostSet), cstring(p.hostWhos)};
}

template <size_t N>
void trim(char (&text)[N]) {
    copyTrimmed(text, text, 0);
}

// Section 1: the set's row; its aliases trimmed, at most 8 characters.
int readSetRow(SetPromotion& p) {
    SetRow& s = p.set;
    const auto in = setKey(p);
    if (int rc = openCursor(kPromoSub, p.local, 1, in); rc != kOk) return p.failed(rc, "SUB002");
    const sqla_host_var out[] = {smallint(s.activate),
                                 cstring(s.sourceServer),
                                 cstring(s.sourceAlias, &s.sourceAliasNull),
                                 cstring(s.targetServer),
                                 cstring(s.targetAlias, &s.targetAliasNull),
                                 smallint(s.status),
                                 fixed(s.refreshTiming),
                                 integer(s.sleepMinutes, &s.sleepNull),
                                 cstring(s.eventName, &s.eventNull),
                                 integer(s.maxSynchMinutes, &s.maxSynchNull),
                                 smallint(s.auxStatements),
                                 fixed(s.archLevel)};
    if (int rc = fetchCursor(kPromoSub, p.local, 1, out); rc != kOk || noMoreRows(p.local))
        return p.failed(rc != kOk ? rc : kSqlError, "SUB003");
    if (int rc = closeCursor(kPromoSub, p.local, 1); rc != kOk) return p.failed(rc, "SUB004");
    for (char* text : {s.sourceServer, s.sourceAlias, s.targetServer, s.targetAlias, s.refreshTiming, s.eventName,
                       s.archLevel})
        copyTrimmed(text, text, 0);
    // A cut alias would name another server.
    if (s.sourceAliasNull < 0 || s.targetAliasNull < 0 || strlen(s.sourceAlias) >= kAliasSize ||
        strlen(s.targetAlias) >= kAliasSize) {
        p.code.set("SUBNOA");
        return kBadInput;
    }
    p.sourceAlias = s.sourceAlias;
    p.targetAlias = s.targetAlias;
    return kOk;
}

// Fetches the rows of an open cursor into `rows` until there are no more.
template <class Row, class Outputs>
int fetchRows(SetPromotion& p, uint16_t section, std::vector<Row>& rows, Outputs&& outputs, const char* step,
              const char* memoryStep) {
    for (;;) {
        Row row{};
        const auto out = outputs(row);
        if (int rc = fetchCursor(kPromoSub, p.local, section, out); rc != kOk) return p.failed(rc, step);
        if (noMoreRows(p.local)) return kOk;
        try {
            rows.push_back(row);
        } catch (const std::bad_alloc&) {
            p.code.set(memoryStep);
            return kNoMemory;
        }
    }
}

// Sections 2: the set's statements, as many as AUX_STMTS says.
int readStatements(SetPromotion& p) {
    const auto in = setKey(p);
    if (int rc = openCursor(kPromoSub, p.local, 2, in); rc != kOk) return p.failed(rc, "SUB005");
    int rc = fetchRows(p, 2, p.statements, [](StatementRow& r) {
        return std::array<sqla_host_var, 5>{fixed(r.beforeOrAfter), smallint(r.number), fixed(r.eiOrCall),
                                            varying(r.sql),
                                            {&r.acceptStates.length, &r.acceptStates.indicator,
                                             SQLA_TYPE_VARCHAR + 1, sizeof r.acceptStates.data}};
    }, "SUB006", "SUB050");
    if (rc != kOk) return rc;
    if (p.statements.size() != static_cast<size_t>(p.set.auxStatements)) {
        closeCursor(kPromoSub, p.local, 2);
        p.code.set("SUB041");
        return kNothing;
    }
    for (StatementRow& r : p.statements) {
        trim(r.beforeOrAfter);
        trim(r.eiOrCall);
    }
    if (rc = closeCursor(kPromoSub, p.local, 2); rc != kOk) return p.failed(rc, "SUB007");
    return kOk;
}

// A count cursor (sections 3, 5, 9): the count is only a first size.
int readCount(SetPromotion& p, uint16_t section, HostVariables in, const char* open,
              const char* fetch, const char* close, int32_t& count) {
    count = 0;
    if (int rc = openCursor(kPromoSub, p.local, section, in); rc != kOk) return p.failed(rc, open);
    const sqla_host_var out[] = {{&count, nullptr, SQLA_TYPE_INTEGER, 4}};
    if (int rc = fetchCursor(kPromoSub, p.local, section, out); rc != kOk) return p.failed(rc, fetch);
    if (int rc = closeCursor(kPromoSub, p.local, section); rc != kOk) return p.failed(rc, close);
    return kOk;
}

template <class Row>
bool reserve(std::vector<Row>& rows, int32_t count) {
    try {
        rows.reserve(count > 0 ? static_cast<size_t>(count) + 1 : 1);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

// Sections 3 and 4: the members.
int readMembers(SetPromotion& p) {
    const auto in = setKey(p);
    int32_t count = 0;
    if (int rc = readCount(p, 3, in, "SUB008", "SUB009", "SUB010", count); rc != kOk) return rc;
    if (!reserve(p.members, count)) {
        p.code.set("SUB051");
        return kNoMemory;
    }
    if (int rc = openCursor(kPromoSub, p.local, 4, in); rc != kOk) return p.failed(rc, "SUB011");
    int rc = fetchRows(p, 4, p.members, [](MemberRow& r) {
        return std::array<sqla_host_var, 9>{cstring(r.sourceOwner), cstring(r.sourceTable), smallint(r.sourceViewQual),
                                            cstring(r.targetOwner), cstring(r.targetTable), fixed(r.condensed),
                                            fixed(r.complete), smallint(r.structure), varying(r.predicates)};
    }, "SUB012", "SUB051");
    if (rc != kOk) return rc;
    for (MemberRow& r : p.members)
        for (char* text : {r.sourceOwner, r.sourceTable, r.targetOwner, r.targetTable, r.condensed, r.complete})
            copyTrimmed(text, text, 0);
    if (rc = closeCursor(kPromoSub, p.local, 4); rc != kOk) return p.failed(rc, "SUB038");
    return kOk;
}

// Sections 5 and 6: the columns of a set with members.
int readColumns(SetPromotion& p) {
    const auto in = setKey(p);
    int32_t count = 0;
    if (int rc = readCount(p, 5, in, "SUB013", "SUB014", "SUB015", count); rc != kOk) return rc;
    if (!reserve(p.columns, count)) {
        p.code.set("SUB052");
        return kNoMemory;
    }
    if (int rc = openCursor(kPromoSub, p.local, 6, in); rc != kOk) return p.failed(rc, "SUB016");
    int rc = fetchRows(p, 6, p.columns, [](ColumnRow& r) {
        return std::array<sqla_host_var, 7>{cstring(r.targetOwner), cstring(r.targetTable), fixed(r.colType),
                                            cstring(r.targetName),  fixed(r.isKey),         smallint(r.colno),
                                            varying(r.expression)};
    }, "SUB017", "SUB052");
    if (rc != kOk) return rc;
    if (p.columns.empty()) {
        p.code.set("NOROW2");
        return kNothing;
    }
    for (ColumnRow& r : p.columns)
        for (char* text : {r.targetOwner, r.targetTable, r.colType, r.targetName, r.isKey}) copyTrimmed(text, text, 0);
    if (rc = closeCursor(kPromoSub, p.local, 6); rc != kOk) return p.failed(rc, "SUB018");
    return kOk;
}

int write(SetPromotion& p, const std::string& statement, const char* step) {
    const int rc = p.subscriptionText ? writeScriptLine(statement.c_str(), *p.subscriptionText) : kBadInput;
    if (rc != kOk) {
        p.code.set(step);
        return rc;
    }
    return kOk;
}

int writeSetRow(SetPromotion& p) {
    const SetRow& s = p.set;
    RowValues v(
        "INSERT INTO JVB.JQZSNAP_SUBS_SET(APPLY_QUAL,SET_NAME,WHOS_ON_FIRST,ACTIVATE,SOURCE_SERVER,SOURCE_ALIAS,"
        "TARGET_SERVER,TARGET_ALIAS,STATUS,LASTRUN,REFRESH_TIMING,SLEEP_MINUTES,EVENT_NAME,LASTSUCCESS,SYNCHPOINT,"
        "SYNCHTIME,MAX_SYNCH_MINUTES,AUX_STMTS,ARCH_LEVEL) VALUES (");
    if (p.model())
        v.marker(kSatelliteId);
    else
        v.text(p.writtenQualifier);
    v.text(p.setName).text(p.whosOnFirst).number(s.activate);
    v.text(p.sourceServerValue).text(p.sourceAliasValue).text(p.targetServerValue).text(p.targetAliasValue);
    v.number(0).keyword("CURRENT TIMESTAMP").text(s.refreshTiming).number(s.sleepMinutes, s.sleepNull);
    v.text(s.eventName, s.eventNull).null().null().null().number(s.maxSynchMinutes, s.maxSynchNull);
    v.number(s.auxStatements).text(s.archLevel);
    return write(p, v.finish(), "SUB019");
}

// The rows of the set begin with its key: apply qualifier, set, whos-on-first.
void key(SetPromotion& p, RowValues& v) {
    if (p.model())
        v.marker(kSatelliteId);
    else
        v.text(p.writtenQualifier);
    v.text(p.setName).text(p.whosOnFirst);
}

// A model promotion's member predicate: the data-slice marker whose key
// names the member (its values' quotes doubled, the marker's own not).
std::string dataSliceMarker(const SetPromotion& p, const MemberRow& m) {
    return std::string(kDataSliceMarker) + "SET_NAME='" + doubledQuotes(p.setName) + "' AND WHOS_ON_FIRST='" +
           doubledQuotes(p.whosOnFirst) + "' AND SOURCE_SCHEMA='" + doubledQuotes(m.sourceOwner) +
           "' AND SOURCE_TABLE='" + doubledQuotes(m.sourceTable) +
           "' AND SOURCE_VIEW_QUAL=" + std::to_string(m.sourceViewQual) + " AND TARGET_SCHEMA='" +
           doubledQuotes(m.targetOwner) + "' AND TARGET_TABLE='" + doubledQuotes(m.targetTable) + "'}}";
}

int writeMemberRows(SetPromotion& p) {
    for (const MemberRow& m : p.members) {
        RowValues v(
            "INSERT INTO JVB.JQZSNAP_SUBS_MEMBR(APPLY_QUAL,SET_NAME,WHOS_ON_FIRST,SOURCE_OWNER,SOURCE_TABLE,"
            "SOURCE_VIEW_QUAL,TARGET_OWNER,TARGET_TABLE,TARGET_CONDENSED,TARGET_COMPLETE,TARGET_STRUCTURE,"
            "PREDICATES) VALUES (");
        key(p, v);
        v.text(m.sourceOwner).text(m.sourceTable).number(m.sourceViewQual).text(m.targetOwner).text(m.targetTable);
        v.text(m.condensed).text(m.complete).number(m.structure);
        if (m.predicates.null())
            v.null();
        else if (p.model())
            v.marker(dataSliceMarker(p, m));
        else
            v.text(m.predicates.text());
        if (int rc = write(p, v.finish(), "SUB020"); rc != kOk) return rc;
    }
    for (const ColumnRow& c : p.columns) {
        RowValues v(
            "INSERT INTO JVB.JQZSNAP_SUBS_COLS(APPLY_QUAL,SET_NAME,WHOS_ON_FIRST,TARGET_OWNER,TARGET_TABLE,COL_TYPE,"
            "TARGET_NAME,IS_KEY,COLNO,EXPRESSION) VALUES (");
        key(p, v);
        v.text(c.targetOwner).text(c.targetTable).text(c.colType).text(c.targetName).text(c.isKey).number(c.colno);
        v.text(c.expression.text(), c.expression.indicator);
        if (int rc = write(p, v.finish(), "SUB021"); rc != kOk) return rc;
    }
    return kOk;
}

int writeStatementRows(SetPromotion& p) {
    for (const StatementRow& s : p.statements) {
        RowValues v(
            "INSERT INTO JVB.JQZSNAP_SUBS_STMTS(APPLY_QUAL,SET_NAME,WHOS_ON_FIRST,BEFORE_OR_AFTER,STMT_NUMBER,"
            "EI_OR_CALL,SQL_STMT,ACCEPT_SQLSTATES) VALUES (");
        key(p, v);
        v.text(s.beforeOrAfter).number(s.number).text(s.eiOrCall).text(s.sql.text(), s.sql.indicator);
        const auto& a = s.acceptStates;
        v.text(std::string_view(a.data, a.length < sizeof a.data ? a.length : sizeof a.data), a.indicator);
        if (int rc = write(p, v.finish(), "SUB022"); rc != kOk) return rc;
    }
    return kOk;
}

int promoteSet(SetPromotion& p) {
    // An empty partner set name is an "S" row's alone.
    if (!*p.partnerSetName && !p.whos("S")) {
        p.ca = p.local;
        p.code.set("SUB000");
        return kNothing;
    }
    if (int rc = readSetRow(p); rc != kOk) return rc;
    if (p.set.auxStatements > 0)
        if (int rc = readStatements(p); rc != kOk) return rc;
    if (int rc = readMembers(p); rc != kOk) return rc;
    if (!p.members.empty())
        if (int rc = readColumns(p); rc != kOk) return rc;
    if (int rc = writeSetRow(p); rc != kOk) return rc;
    if (int rc = writeMemberRows(p); rc != kOk) return rc;
    if (int rc = writeStatementRows(p); rc != kOk) return rc;
    return promoteSetTargets(p);
}

template <size_t N>
void copyHost(char (&field)[N], const char* value) {
    field[0] = '\0';
    if (value) strncat(field, value, N - 1);
}

const char* orEmpty(const char* text) { return text ? text : ""; }

}  // namespace

int promoteSubscriptionSet(SQLHENV env, SQLHDBC dbc, ProcessedObjectList** processed, const char* controlServerAlias,
                           const char* controlAlias, const char* controlServer, const char* applyQualifier,
                           const char* writtenApplyQualifier, const char* setName, const char* partnerSetName,
                           const char* sourceServer, const char* sourceAlias, const char* targetServer,
                           const char* targetAlias, const char* whosOnFirst, const char* sourceUser,
                           const char* sourcePassword, const char* targetUser, const char* targetPassword,
                           const char* controlUser, const char* controlPassword, int32_t group, const char* appVersion,
                           char* serverLevel, PromoteScript* pruningText, PromoteScript* modelDdlText,
                           PromoteScript* subscriptionText, PromoteScript* groupText, StepCode& code, sqlca& ca) {
    PromoteTrace trace(kFnSubscriptionSet);
    trace.data2(1, orEmpty(applyQualifier), orEmpty(setName));
    // "%" (both rows of a set) reads the "S" row; the entry asks for "F" after it.
    const char* whos = whosOnFirst && strcmp(whosOnFirst, "%") == 0 ? "S" : orEmpty(whosOnFirst);
    trace.data(2, whos);
    SetPromotion p{env, dbc, processed, orEmpty(controlServerAlias), controlAlias, orEmpty(controlServer),
                   orEmpty(writtenApplyQualifier), orEmpty(setName), orEmpty(partnerSetName), orEmpty(sourceServer),
                   orEmpty(sourceAlias), orEmpty(targetServer), orEmpty(targetAlias), whos, orEmpty(sourceUser),
                   orEmpty(sourcePassword), orEmpty(targetUser), orEmpty(targetPassword), orEmpty(controlUser),
                   orEmpty(controlPassword), group, orEmpty(appVersion), serverLevel, pruningText, modelDdlText,
                   subscriptionText, groupText, code, ca};
    copyHost(p.hostQualifier, applyQualifier);
    copyHost(p.hostSet, setName);
    copyHost(p.hostWhos, whos);
    copyHost(p.hostControlAlias, controlServerAlias);
    code.set("");
    int result = promoteSet(p);
    if (result == kOk && p.tableSpaceWarning) {
        code.set("IMP_TS");
        result = kWarning;
    }
    if (result == kOk && p.members.empty()) code.set("NO_MBR");
    trace.data(3, code.view());
    return trace.result(result);
}

}  // namespace satpromote
