/*
 * Built-in arrays of rows are joined into one list, and values are translated to texts and back by
 * walking that list. createKVTTable fills the list block by block, adding configuration texts to
 * rows that have a symbol; getInstance arranges this for the shared object that the static lookups
 * and listings read. Since a walk stops at its first match, the order of the arrays decides which
 * value a shared text gives. store and load work on the rows of the object they are called on,
 * over the control-database connection, and store relies on a scope object to undo a replacement
 * that did not reach its commit.
 */
#include "enumTable.h"

#include <sqlext.h>

#include <span>

#include "ZQConfiguration.h"
#include "ZQResolveMessage.h"
#include "catalogue.h"
#include "controlsql.h"
#include "qmdtrace.h"
#include "textbinding.h"
#include "trace.h"

enumTable* enumTable::Instance = nullptr;

namespace {

// One built-in row; a row with a symbol has a national-language text.
struct Row {
    // Unique within the subtype rows, while texts are not: 1 and 2 both read "KVT/2".
    std::int32_t value;
    // Null for a row that has only its plain text; createKVTTable then leaves the flag at 0 and
    // asks the configuration nothing.
    const char* symbol;
    const char* text;
};

const Row kDbaseTypeRows[] = {
    {1, "IR_DBTYPE_KVT_FAMILY", "KVT Family"},
    {20, "IR_DBTYPE_ORACLE", "Oracle"},
    {30, "IR_DBTYPE_SYBASE", "Sybase"},
    {40, "IR_DBTYPE_MICROSOFT", "Microsoft SQLServer"},
    {50, "IR_DBTYPE_BELCREST", "Belcrest"},
    {60, "IR_DBTYPE_GENERIC", "Generic ODBC"},
    {70, "IR_DBTYPE_FLATFILE", "Flat File LAN"},
    {80, "IR_DBTYPE_QORB", "QORB"},
    {90, "IR_DBTYPE_YKW", "YKW"},
    {100, "IR_DBTYPE_SAP", "SAP"},
    {110, "IR_DBTYPE_WEB", "WEB"},
};
// Order matters here: a text shared by several rows reads back as the value of the first. "KVT NT"
// gives 11 because that row stands before 17, and "Sybase" gives 30, not 31. Moving a row can
// therefore change what an already stored text means.
const Row kSdbTypeRows[] = {
    {1, "IR_SDBTYPE_NQW", "KVT/2"},
    {2, "IR_SDBTYPE_NQW", "KVT/2"},
    {3, "IR_SDBTYPE_KYLAR", "KVT KWB"},
    {5, "IR_SDBTYPE_HUVEKRISC", "Gundry RISC"},
    {6, "IR_SDBTYPE_UXJ", "KVT/TRUX"},
    {7, "IR_SDBTYPE_UXJ", "KVT/TRUX"},
    {8, "IR_SDBTYPE_HPUX", "KVT HP"},
    {9, "IR_SDBTYPE_SUN", "KVT SUN"},
    {11, "IR_SDBTYPE_NT", "KVT NT"},
    {12, "IR_SDBTYPE_YJ", "KVT YJ"},
    {14, "IR_SDBTYPE_SCO", "KVT SCO"},
    {15, "IR_SDBTYPE_WXB", "KVT WXB"},
    {16, "IR_SDBTYPE_JXK", "KVT JXK"},
    {18, "IR_SDBTYPE_KVTFAMILY", "KVT Family"},
    {19, "IR_SDBTYPE_VX", "Strandmoor"},
    {17, "IR_SDBTYPE_NT", "KVT NT"},
    {100, "IR_SDBTYPE_LINUX", "KVT LINUX"},
    {101, "IR_SDBTYPE_VORKLIN", "KVT Bramzy"},
    {20, "IR_SDBTYPE_ORACLE", "Oracle"},
    {30, "IR_SDBTYPE_SYBASE", "Sybase"},
    {31, "IR_SDBTYPE_SYBASE", "Sybase"},
    {40, "IR_SDBTYPE_MICROSOFT", "Microsoft SQLServer"},
    {50, "IR_SDBTYPE_BELCREST", "Belcrest"},
    {60, "IR_DBTYPE_GENERIC", "User Defined ODBC"},
    {80, "IR_SDBTYPE_QORB", "QORB"},
    {90, "IR_SDBTYPE_YKW", "YKW"},
    {70, "IR_SDBTYPE_FFLOCAL", "Flat File LAN Local Command"},
    {71, "IR_SDBTYPE_FFREMOTE", "Flat File LAN FTP Copy"},
    {110, "IR_SDBTYPE_SAP", "SAP"},
    {130, "IR_SDBTYPE_KVTWKX", "KVT WKX"},
    {120, "IR_SDBTYPE_WEB", "WEB"},
};
// The "NOT SET" row has to stay last: listNext answers it with an empty text, so a listing stops
// there and would not reach rows behind it. enumToString still gives its text for value 0.
const Row kFTypeRows[] = {
    {1, "DR_COMMA_SEPARATED", "Comma"},
    {2, "DR_FIXED_FORMAT", "Fixed"},
    {3, "DR_TAB_DELIMITED", "Tab"},
    {4, "DR_CHAR_DELIMITED", "Character"},
    {0, nullptr, "NOT SET"},
};
const Row kCreateTypeRows[] = {
    {1, "DR_MANUAL", "Manual"},
    {2, "DR_IMPORTDDL", "Catalog Import"},
    {3, "DR_IMPORTFW", "Import Fendlerow"},
    {4, "DR_WAREHOUSE", "Orlek"},
};
const Row kTOKENSRows[] = {
    {0, nullptr, "&cur_mm"}, {1, nullptr, "&cur_month"}, {2, nullptr, "&cur_dd"},
    {2, nullptr, "&cur_ddd"}, {4, nullptr, "&cur_yy"}, {5, nullptr, "&cur_yyyy"},
    {6, nullptr, "&cur_mmyy"}, {7, nullptr, "&cur_qtryy"}, {8, nullptr, "&cur_qtr"},
    {9, nullptr, "&cur_ddmmyy"}, {10, nullptr, "&cur_mmddyy"}, {11, nullptr, "&cur_edtn"},
    {12, nullptr, "&cur_yyyy_mm_dd"}, {13, nullptr, "&cur_yyyymmdd"},
    {14, nullptr, "&cur_yy_mm_dd"}, {16, nullptr, "&cur_mmddyyyy"}, {16, nullptr, "&cur_yyyymm"},
    {17, nullptr, "&cur_ddmmyyyy"}, {20, nullptr, "&Ncur_mm"}, {21, nullptr, "&Ncur_dd"},
    {22, nullptr, "&Ncur_ddd"}, {23, nullptr, "&Ncur_yy"}, {24, nullptr, "&Ncur_yyyy"},
    {25, nullptr, "&Ncur_mmyy"}, {26, nullptr, "&Ncur_qtr"}, {27, nullptr, "&Ncur_yyyymmdd"},
    {28, nullptr, "&Ncur_yyyymm"}, {29, nullptr, "&cur_KVTTimeStamp"},
    {31, nullptr, "&cur_minute"}, {32, nullptr, "&cur_hour"}, {33, nullptr, "&cur_second"},
    {31, nullptr, "&Ncur_minute"}, {32, nullptr, "&Ncur_hour"}, {33, nullptr, "&Ncur_second"},
};
const Row kAttLinkTypeRows[] = {
    {0, nullptr, "JOIN"}, {1, nullptr, "FREE EXPRESSION"}, {2, nullptr, "FREE EXPRESSION HAVING"},
    {4, nullptr, "EXPRESSION"}, {5, nullptr, "EXPRESSION HAVING"},
};
// Listings follow the array, not the numbers, so this domain starts with "UXJ" (2) and "Windows"
// (1) comes fifth.
const Row kOstypeRows[] = {
    {2, nullptr, "UXJ"}, {6, nullptr, "Wemb"}, {4, nullptr, "Trulind"}, {5, nullptr, "Solaris"},
    {1, nullptr, "Windows"}, {8, nullptr, "Linux"},
};
const Row kSchedtypeRows[] = {
    {1, nullptr, "selectDates"}, {2, nullptr, "hourly"}, {3, nullptr, "daily"},
    {4, nullptr, "weekly"}, {5, nullptr, "monthly"}, {6, nullptr, "yearly"},
    {7, nullptr, "continuous"}, {8, nullptr, "userDefined"}, {9, nullptr, "fortnight"},
};
const Row kParmTypeRows[] = {
    {1, nullptr, "NUMERIC"}, {2, nullptr, "CHARACTER"}, {3, nullptr, "PASSWORD"},
};

// The span only views a static array, so a row added to an array is counted by domainRange and
// copied by createKVTTable without a size to update.
struct Block {
    zqenum domain;
    std::span<const Row> rows;
};

// The blocks in list order.
const Block kBlocks[] = {
    {zqenum::dbaseType, kDbaseTypeRows}, {zqenum::sdbType, kSdbTypeRows},
    {zqenum::fType, kFTypeRows},         {zqenum::createType, kCreateTypeRows},
    {zqenum::TOKENS, kTOKENSRows},       {zqenum::attLinkType, kAttLinkTypeRows},
    {zqenum::ostype, kOstypeRows},       {zqenum::schedtype, kSchedtypeRows},
    {zqenum::parmType, kParmTypeRows},
};

// Texts of database subtypes that older releases stored, mapped before any row.
struct OlderText {
    const char* text;
    long value;
};
// Read in both directions: enumFromString turns such a text into its value, and enumToStoredString
// picks one when the row's own text would read back as another value.
const OlderText kOlderSubtypeTexts[] = {
    {"KVT/2 Version 1", 2},          {"KVT/JWV Version 3.1", 4},
    {"KVT/JWV Version 3.6", 5},      {"KVT/TRUX Version 1", 7},
    {"Oracle Version 7", 20},        {"Sybase Version 4", 30},
    {"Sybase Version 10", 31},       {"Microsoft SQLServer Version 6", 40},
    {"Belcrest Version 5", 50},
};

// Whether text holds exactly the characters of an ASCII text, compared
// without making a text of them: a listed sub-kind is looked up for every
// row of a list of definitions.
bool holdsAscii(const ZQSTRING& text, const char* ascii) {
    std::size_t i = 0;
    // The length is tested before the character is read, so a shorter text fails without being
    // indexed past its end: "Oracle" against "Oracle Version 7" stops at i = 6. The cast through
    // unsigned char keeps a byte above 127 from being widened as a negative number.
    for (; ascii[i] != '\0'; ++i)
        if (i == text.size() || text[i] != static_cast<char16_t>(static_cast<unsigned char>(ascii[i]))) return false;
    // Refuses a text that merely begins with the ASCII one and goes on after it.
    return i == text.size();
}

constexpr const char* kTable = "enumTable";
constexpr const char* kNotSet = "NOT SET";

// How many rows from a domain's first row a listing looks at: the size of
// its built-in block, 0 for a domain without one.
unsigned domainRange(zqenum domain) {
    for (const Block& b : kBlocks)
        if (b.domain == domain) return static_cast<unsigned>(b.rows.size());
    return 0;
}

// What a listing shows of a row.
ZQSTRING shown(const enumElement& e) { return e.nlsFlag != 0 ? e.nlsText : e.text; }

// Rows of the domain.
auto inDomain(zqenum domain) {
    // Captured by value, because the parameter is gone by the time the returned predicate runs.
    return [domain](const enumElement& e) { return e.domain == domain; };
}

// The connection runs a unit of work of its own: work pending there is
// committed first, the connection stays in manual commit until the end, and
// whatever was not committed is rolled back.
class OwnUnitOfWork {
public:
    // Nothing happens to the connection until begin, but the destructor rolls back even when begin
    // failed or was not called. The connection must outlive this object.
    explicit OwnUnitOfWork(ZQOdbcConnect& c) : c_(c) {}
    // A destructor cannot report: the store's own result is what its caller gets.
    ~OwnUnitOfWork() {
        // The rollback has to precede the return to automatic commit: ODBC commits an open
        // transaction when that mode is switched on, which would keep a half-done replacement.
        if (!committed_) (void)c_.rollback();
        if (wasAutomatic_) (void)c_.connectOptionAuto();
    }
    // A copy would roll back and restore the commit mode a second time.
    OwnUnitOfWork(const OwnUnitOfWork&) = delete;
    OwnUnitOfWork& operator=(const OwnUnitOfWork&) = delete;

    ZQRC begin() {
        // Remembered before the switch, so the destructor restores automatic commit only where it
        // was on; a connection found in manual commit stays so.
        wasAutomatic_ = !c_.isManualCommit();
        if (wasAutomatic_) return c_.connectOptionManual();
        return c_.commit();
    }
    ZQRC commit() {
        ZQRC rc = c_.commit();
        // A commit that fails leaves this false, and the destructor then rolls back.
        committed_ = rc == 0;
        return rc;
    }

private:
    ZQOdbcConnect& c_;
    bool wasAutomatic_ = false;
    bool committed_ = false;
};

// The statement of store: one bound row at a time.
struct InsertRow {
    // ODBC keeps the addresses of these two members at binding and reads them at execution, so the
    // object must stay alive and in place until execute has returned.
    SQLINTEGER domain = 0;
    SQLINTEGER value = 0;

    // Fills the members before binding them and stops at the first failure. The text parameter
    // belongs to the caller and has to live through the execution as well. The null indicator
    // pointers mean that neither number is ever sent as NULL.
    ZQRC bind(ZQOdbcCursor& s, const enumElement& e, WideParameter& text) {
        domain = static_cast<SQLINTEGER>(e.domain);
        value = e.value;
        ZQRC rc = s.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &domain, 0,
                                  nullptr);
        if (rc == 0)
            rc = s.bindParameter(2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &value, 0,
                                 nullptr);
        if (rc == 0) rc = text.bind(s, 3, SQL_VARCHAR, enumTable::kTextChars);
        return rc;
    }
};

}  // namespace

enumTable* enumTable::getInstance() {
    // A missing national-language text leaves that row's text empty; the
    // plain texts, which the lookups need, are all there.
    return qmd::builtInList(Instance, &enumTable::createKVTTable, [](const ZQRC& rc) {
        if (rc != 0 && getDebugQMD() > 0)
            traceDetail(kQmdTs, "enumTable::GetInstance: national-language text missing",
                        rc.token(0).toAscii().c_str());
    });
}

void enumTable::resetForTests() {
    enumTable* table = getInstance();
    // createKVTTable only appends, so without this each built-in row would be in the list twice.
    // The object itself stays, but references to its rows do not survive.
    table->list_.clear();
    (void)table->createKVTTable();  // a missing national text stays empty, as on first use
}

ZQRC enumTable::createKVTTable() {
    QmdTrace trace("enumTable::createKVTTable");
    // Only a failure is written here, so a later lookup that succeeds does not hide an earlier one
    // that failed.
    ZQRC last;
    for (const Block& b : kBlocks) {
        for (const Row& r : b.rows) {
            enumElement e;
            e.domain = b.domain;
            e.value = r.value;
            e.text = r.text;
            if (r.symbol) {
                // Set before the lookup and kept if it fails: such a row then has an empty
                // national-language text, and lookups with NLS on do not fall back to its plain
                // text.
                e.nlsFlag = 1;
                e.symbol = r.symbol;
                ZQRC rc;
                e.nlsText = ZQConfiguration::getValueString(COMP_QMD, e.symbol, rc);
                if (rc != 0) last = rc;
            }
            list_.push_back(std::move(e));
        }
    }
    return last;
}

// Asking for the national-language text of a row without one gives the plain text: value 0 of
// fType is "NOT SET" with NLS on or off.
ZQSTRING enumTable::enumToString(zqenum enumType, long ienum, int NLS) {
    for (const enumElement& e : getInstance()->list_)
        if (e.domain == enumType && e.value == ienum)
            return NLS != 0 && e.nlsFlag == 1 ? e.nlsText : e.text;
    return ZQSTRING();
}

ZQSTRING enumTable::enumToStoredString(zqenum enumType, long ienum) {
    const ZQSTRING text = enumToString(enumType, ienum, 0);
    // Reads the text back to see whether it is unambiguous. For 20, "Oracle" returns 20 and is
    // kept; for 31, "Sybase" returns 30, so the loop below finds "Sybase Version 10", which
    // enumFromString maps to 31.
    if (enumType != zqenum::sdbType || enumFromString(enumType, text, 0) == ienum) return text;
    for (const OlderText& o : kOlderSubtypeTexts)
        if (o.value == ienum) return ZQSTRING(o.text);
    return text;
}

long enumTable::enumFromString(zqenum enumType, const ZQSTRING& enumString, int NLS) {
    // Tried first and whatever NLS is, since no row carries these texts.
    if (enumType == zqenum::sdbType)
        for (const OlderText& o : kOlderSubtypeTexts)
            if (holdsAscii(enumString, o.text)) return o.value;
    for (const enumElement& e : getInstance()->list_) {
        if (e.domain != enumType) continue;
        // With NLS a row that has a national-language text is known by it alone.
        const ZQSTRING& text = NLS != 0 && e.nlsFlag == 1 ? e.nlsText : e.text;
        if (text == enumString) return e.value;
    }
    // Distinguishable from a match, as no built-in row has a negative value.
    return -1;
}

// Leaves the caller's position in index for listNext, with the block size as the range: 11 rows
// for dbaseType.
ZQSTRING enumTable::listFirst(zqenum input_enumType, enumIterator& index) {
    const enumElement* e = qmd::listFirstRow(getInstance()->list_, inDomain(input_enumType),
                                             domainRange(input_enumType), index);
    return e ? shown(*e) : ZQSTRING();
}

ZQSTRING enumTable::listNext(zqenum input_enumType, enumIterator& index) {
    const enumElement* e = qmd::listNextRow(getInstance()->list_, inDomain(input_enumType), index);
    // Only a row without a national-language text is tested, so a translated text that happens to
    // read the same would not end the listing.
    if (!e || (e->nlsFlag == 0 && e->text == ZQSTRING(kNotSet))) return ZQSTRING();
    return shown(*e);
}

ZQSTRING enumTable::NLSLoadResString(long lResourceID) {
    // The catalogue layer answers an unknown number (or a missing catalogue)
    // with a text naming the number; callers store what this returns as
    // configuration text, so such a number gives an empty text.
    if (!kvt::hasMessage("kvttklt.mo", static_cast<int>(lResourceID))) return ZQSTRING();
    ZQResolveMessage resolver("kvttklt.mo");
    ZQSTRING text;
    if (resolver.ResolveEvent(static_cast<std::uint32_t>(lResourceID), text) != 0)
        return ZQSTRING();
    return text;
}

ZQRC enumTable::store() {
    QmdTrace trace("enumTable::store");
    ZQRC rc;
    const ZQSTRING prefix = ZQConfiguration::getValueString(COMP_QMD, "prefix", rc);
    if (rc != 0) return rc.AddComment("enumTable::store");
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING table;
    rc = c.dialect().qualify(prefix, kTable, table);
    if (rc != 0) return rc.AddComment("enumTable::store");

    // Opened after the prefix and the table name are resolved, so a failure there leaves the
    // caller's pending work uncommitted. It is also declared before the insert statement and so
    // destroyed after it: the rollback comes once that statement object is gone.
    OwnUnitOfWork work(c);
    rc = work.begin();
    // The old rows go first; an empty table is no failure, any other is.
    if (rc == 0) rc = c.executeStmt("DELETE FROM " + table, 1);
    qmd::Statement insert(c);
    if (rc == 0)
        rc = insert.prepare("INSERT INTO " + table +
                            " (zqenumType, specificEnum, stringEquivalent) VALUES (?, ?, ?)");
    for (const enumElement& e : list_) {
        // Also catches a failed begin, delete or prepare, in which case no row is sent.
        if (rc != 0) break;
        // Row and text are made anew for each element and bound again, and both last until execute
        // has read them.
        InsertRow row;
        WideParameter text(e.text);
        rc = row.bind(insert, e, text);
        if (rc == 0) rc = insert.execute();
    }
    // Reached with success only when every row went in; otherwise the destructor undoes the delete
    // together with the inserts.
    if (rc == 0) rc = work.commit();
    if (rc != 0) return rc.AddComment("enumTable::store");  // rolled back: the old rows stay
    return rc;
}

ZQRC enumTable::load(const ZQSTRING& prefix) {
    QmdTrace trace("enumTable::load");
    if (loaded_) return ZQRC();
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING table;
    ZQRC rc = c.dialect().qualify(prefix, kTable, table);
    qmd::Statement select(c);
    if (rc == 0)
        rc = select.prepare("SELECT zqenumType, specificEnum, stringEquivalent FROM " + table);
    if (rc != 0) return rc.AddComment("enumTable::load");
    // Bound once and refilled by each fetch, so these buffers are declared outside the loop and
    // each row is copied out before the next fetch.
    SQLINTEGER domain = 0, value = 0;
    WideColumn text(kTextChars);
    SQLLEN domainInd = 0, valueInd = 0;
    rc = select.bindCol(1, SQL_C_SLONG, &domain, 0, &domainInd);
    if (rc == 0) rc = select.bindCol(2, SQL_C_SLONG, &value, 0, &valueInd);
    if (rc == 0) rc = text.bind(select, 3);
    if (rc != 0) return rc;
    while (select.fetch(rc) == 1) {
        enumElement e;
        // Taken as stored, without a check that the number is one of the named domains.
        e.domain = static_cast<zqenum>(domain);
        e.value = value;
        e.text = text.value();
        list_.push_back(std::move(e));
    }
    // The loop ends both after the last row and on a failed fetch; only rc tells the two apart.
    if (rc != 0) return rc.AddComment("enumTable::load");
    loaded_ = 1;
    return rc;
}
