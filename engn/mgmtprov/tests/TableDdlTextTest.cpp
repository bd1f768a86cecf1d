// The column definition clauses and the table statement builders as text,
// without a database: every example of the clause and builder rules, the
// parameter texts of what cannot be written, and hostile names refused
// before any statement exists.
#include "TableTesting.h"
#include "columnclauses.h"
#include "tableddl.h"

namespace {

using namespace mgmtprovtest;

// The outcome of a builder: its text, or the refusal's operation and parameter.
struct Outcome {
    // Stays empty after a refusal. An empty text alone does not prove one, since a clause can
    // rightly come out empty, as for the LOB words on a VARCHAR.
    std::string text;
    std::u16string operation, parameter;
};

// Turns a builder's three outputs into one comparable value and empties the record on the way. The
// fixture's record is shared by the cases of a loop, so without that reset one refusal would still
// be there when the next case runs. Whatever a test wants to read from the record itself must be
// read before this call.
Outcome outcomeOf(bool built, const std::string& text, wmiErrorRecord& err) {
    Outcome o;
    // Both conditions count. Callers whose function returns an HRESULT pass true for built, so
    // there the record alone decides; text left behind by a refused build is dropped and does not
    // reach the comparison.
    if (built && !wmiHoldsError(err)) o.text = text;
    o.operation = str(err.operation);
    o.parameter = str(err.parameterInfo);
    // Comes after the two copies, because the outcome has to keep the operation and parameter once
    // the record is emptied.
    wmiResetErrorRecord(err);
    return o;
}

// An empty refusal means the case must succeed. Otherwise the case must be refused with exactly
// that parameter text, and the expected text is not looked at. Each branch also checks the
// opposite side, so a builder that both writes text and reports an error fails either way.
void expectOutcome(const Outcome& got, const std::string& text, const std::u16string& refusal, const char* what) {
    if (refusal.empty()) {
        EXPECT_EQ(got.text, text) << what << ": refused as " << narrow(got.parameter);
        // Tells a clause that is rightly empty from a refusal: with an expected text of "", the
        // comparison above would pass for both.
        EXPECT_TRUE(got.parameter.empty()) << what << ": " << narrow(got.parameter);
    } else {
        // The failure message prints the text that was built, which shows what got through when a
        // refusal was expected.
        EXPECT_EQ(got.parameter, refusal) << what << ": " << got.text;
        EXPECT_TRUE(got.text.empty()) << what;
    }
}

// GoogleTest constructs a fresh fixture for each test, so each clause test opens its own provider
// namespace and takes its objects' classes from there.
class ColumnClause : public testing::Test {
protected:
    ComRef<kvt::wbem::Namespace> ns_ = providerNamespace();
};

TEST_F(ColumnClause, TheDataTypeClauseOfEveryRuleAndItsRefusals) {
    // Made of one repeated letter, so that only its length sets it apart from a plain type name.
    // Its case expects the property name alone as the refusal, without the value.
    const std::u16string longType(128, u'T');
    // The rows pair up to show where a rule stops. A scale of 0 is written, NUM(5,0), while a
    // missing scale is refused for DEC, so zero and null are different inputs. BitData adds its
    // words to the character types and is ignored for INTEGER.
    struct Case {
        const char* what;
        Props column;
        // Starts with a blank because the clause is appended straight to the column name: C2
        // followed by " VARCHAR(10)" gives C2 VARCHAR(10). The type name is written as it came, so
        // dbclob stays in lower case, although char varying in lower case is still recognised as a
        // character type.
        std::string clause;
        // Takes two forms. Name=value reports a missing or unsuitable value, and names the type's
        // family and not the input: CLOB is reported as LOB, DEC as DECIMAL. The bare property
        // name reports a text that was too long or is no type name, and does not echo it.
        std::u16string refusal;
    } cases[] = {
        {"VARCHAR 40", {T(u"TypeName", u"VARCHAR"), N(u"Length", 40)}, " VARCHAR(40)", u""},
        {"BLOB 2M", {T(u"TypeName", u"BLOB"), N(u"Length", 2), T(u"LOBUnit", u"M")}, " BLOB(2M)", u""},
        {"DECIMAL 9,2", {T(u"TypeName", u"DECIMAL"), N(u"Length", 9), N(u"Scale", 2)}, " DECIMAL(9,2)", u""},
        {"CHAR FOR BIT DATA", {T(u"TypeName", u"CHAR"), N(u"Length", 8), U8(u"BitData", 1)}, " CHAR(8) FOR BIT DATA", u""},
        {"INTEGER", {T(u"TypeName", u"INTEGER")}, " INTEGER", u""},
        {"INTEGER with bit data", {T(u"TypeName", u"INTEGER"), U8(u"BitData", 1)}, " INTEGER", u""},
        {"CHAR without length", {T(u"TypeName", u"CHAR")}, " CHAR", u""},
        {"a unit as it comes", {T(u"TypeName", u"CLOB"), N(u"Length", 10), T(u"LOBUnit", u"k")}, " CLOB(10k)", u""},
        {"a LOB without unit", {T(u"TypeName", u"dbclob"), N(u"Length", 1536)}, " dbclob(1536)", u""},
        {"varying in lower case", {T(u"TypeName", u"char varying"), N(u"Length", 10), U8(u"BitData", 1)},
         " char varying(10) FOR BIT DATA", u""},
        {"LONG VARCHAR bit data", {T(u"TypeName", u"LONG VARCHAR"), U8(u"BitData", 1)}, " LONG VARCHAR FOR BIT DATA", u""},
        {"DATALINK length", {T(u"TypeName", u"DATALINK"), N(u"Length", 200)}, " DATALINK(200)", u""},
        {"a schema's type", {T(u"TypeName", u"ADM.MONEY")}, " ADM.MONEY", u""},
        {"NUMERIC 5,0", {T(u"TypeName", u"NUM"), N(u"Length", 5), N(u"Scale", 0)}, " NUM(5,0)", u""},
        {"no type", {N(u"Length", 4)}, "", u"TypeName=(null)"},
        {"VARCHAR without length", {T(u"TypeName", u"VARCHAR")}, "", u"TypeName=VARCHAR, Length=0"},
        {"LOB without length", {T(u"TypeName", u"CLOB")}, "", u"TypeName=LOB, Length=0"},
        {"DECIMAL without precision", {T(u"TypeName", u"DECIMAL"), N(u"Scale", 2)}, "", u"TypeName=DECIMAL, Length=(null)"},
        {"DECIMAL without scale", {T(u"TypeName", u"DEC"), N(u"Length", 9)}, "", u"TypeName=DECIMAL, Scale=(null)"},
        {"a type with a clause after it", {T(u"TypeName", u"INTEGER NOT NULL, X INTEGER")}, "", u"TypeName"},
        {"a type that ends the statement", {T(u"TypeName", u"INT); DROP TABLE T1 --")}, "", u"TypeName"},
        {"a type too long to read", {T(u"TypeName", longType)}, "", u"TypeName"},
    };
    for (const Case& c : cases) {
        Obj column = objectOf(ns_.get(), u"JQZKVT_Column", c.column);
        std::string type, clause;
        // The sqlca and the record are new for each case, so a code or message seen below can only
        // come from this call.
        sqlca ca{};
        wmiErrorRecord err{};
        // S_OK is expected for the refused cases too: a refusal travels in the record and the
        // sqlca, not in the HRESULT. A caller that tests only the return value would miss it.
        EXPECT_EQ(ProcessDataType(column.get(), type, clause, ca, err), S_OK) << c.what;
        // These checks must stand before outcomeOf, which resets the record and would leave the
        // operation empty.
        if (!c.refusal.empty()) {
            EXPECT_EQ(str(err.operation), u"ProcessDataType") << c.what;
            // A refusal also sets a negative SQLCODE, so code that looks only at the sqlca sees a
            // failure although no database was asked.
            EXPECT_EQ(ca.sqlcode, -1042) << c.what;
        }
        // Passes true for built because ProcessDataType has no such result; outcomeOf then goes by
        // the record alone.
        expectOutcome(outcomeOf(true, clause, err), c.clause, c.refusal, c.what);
    }
}

TEST_F(ColumnClause, TheOptionsClauseOfEveryRuleAndItsRefusals) {
    // 128 digits, which would otherwise read as a plain number. The same text serves for the
    // expression and the default, and each is refused under its own property name.
    const std::u16string longText(128, u'1');
    struct Case {
        const char* what;
        // Decides which options are heard at all. Logged and Compact write words for a CLOB or a
        // BLOB, in either case of the type name, but nothing for a VARCHAR; the link options are
        // written for DATALINK.
        std::string type;
        // The code letters are accepted in both cases. Not every letter outside the list is
        // refused: Compact x on a BLOB gives NOT COMPACT, whereas LinkType Q or Generated X stops
        // the clause. A blank Generated counts as not generated, so NOT NULL is still written
        // after it.
        Props options;
        // Generated takes precedence over Nullable and DefaultValue, which then write nothing. An
        // identity lists only the attributes it was given, but always closes with its cache: seed
        // 1 and increment 1 give ( START WITH 1, INCREMENT BY 1, NO CACHE ), and CacheValue 20
        // alone gives ( CACHE 20 ). A DATALINK gets LINKTYPE URL even when LinkType is missing.
        std::string clause;
        // The operation defaults to the outer function, so a row names it only when the refusal
        // comes from the link options. There, file link control without an integrity writes MODE
        // KVTOPTIONS, but once an integrity is given, a missing recovery is refused.
        std::u16string refusal, operation = u"ProcessColumnOptions";
    } cases[] = {
        {"not null with a default", "INTEGER", {T(u"Nullable", u"N"), T(u"DefaultValue", u"0")},
         " NOT NULL WITH DEFAULT 0", u""},
        {"identity with seed and increment", "INTEGER",
         {T(u"Generated", u"A"), T(u"Identity", u"Y"), N(u"IdentitySeed", 1), N(u"IdentityIncrement", 1)},
         " GENERATED ALWAYS AS IDENTITY ( START WITH 1, INCREMENT BY 1, NO CACHE )", u""},
        {"an expression by default", "INTEGER", {T(u"Generated", u"D"), T(u"Expression", u"c1+c2")},
         " GENERATED BY DEFAULT AS (c1+c2)", u""},
        {"a CLOB not logged compact", "CLOB", {T(u"Logged", u"N"), T(u"Compact", u"Y")}, " NOT LOGGED COMPACT", u""},
        {"generated writes no null or default", "INTEGER",
         {T(u"Generated", u"a"), T(u"Expression", u"x"), T(u"Nullable", u"N"), T(u"DefaultValue", u"1")},
         " GENERATED ALWAYS AS (x)", u""},
        {"identity with only a cache", "INTEGER", {T(u"Generated", u"A"), T(u"Identity", u"y"), N(u"CacheValue", 20)},
         " GENERATED ALWAYS AS IDENTITY ( CACHE 20 )", u""},
        {"identity without attributes", "INTEGER", {T(u"Generated", u"A"), T(u"Identity", u"Y")},
         " GENERATED ALWAYS AS IDENTITY ( NO CACHE )", u""},
        {"identity with an increment only", "INTEGER",
         {T(u"Generated", u"D"), T(u"Identity", u"Y"), N(u"IdentityIncrement", 5), N(u"CacheValue", 10)},
         " GENERATED BY DEFAULT AS IDENTITY ( INCREMENT BY 5, CACHE 10 )", u""},
        {"LOB words on a VARCHAR", "VARCHAR", {T(u"Logged", u"Y"), T(u"Compact", u"Y")}, "", u""},
        {"a blank Generated", "INTEGER", {T(u"Generated", u" "), T(u"Nullable", u"n")}, " NOT NULL", u""},
        {"a logged BLOB", "blob", {T(u"Logged", u"y"), T(u"Compact", u"x")}, " LOGGED NOT COMPACT", u""},
        {"a DATALINK default once", "DATALINK", {T(u"DefaultValue", u"'x'"), T(u"LinkType", u"U")},
         " WITH DEFAULT 'x' LINKTYPE URL", u""},
        {"file link control with integrity", "DATALINK",
         {T(u"LinkType", u"U"), T(u"FileLinkControl", u"F"), T(u"FileLinkIntegrity", u"A"),
          T(u"FileLinkReadPermission", u"F"), T(u"FileLinkWritePermission", u"B"), T(u"FileLinkRecovery", u"Y"),
          T(u"OnUnlink", u"R")},
         " LINKTYPE URL FILE LINK CONTROL INTEGRITY ALL READ PERMISSION FS WRITE PERMISSION BLOCKED RECOVERY YES ON "
         "UNLINK RESTORE",
         u""},
        {"file link control without integrity", "DATALINK", {T(u"LinkType", u"U"), T(u"FileLinkControl", u"F")},
         " LINKTYPE URL FILE LINK CONTROL MODE KVTOPTIONS", u""},
        {"no link control", "DATALINK", {T(u"FileLinkControl", u"n")}, " LINKTYPE URL NO LINK CONTROL", u""},
        {"read DB, write FS, recovery no, delete", "DATALINK",
         {T(u"FileLinkControl", u"F"), T(u"FileLinkIntegrity", u"a"), T(u"FileLinkReadPermission", u"d"),
          T(u"FileLinkWritePermission", u"f"), T(u"FileLinkRecovery", u"n"), T(u"OnUnlink", u"d")},
         " LINKTYPE URL FILE LINK CONTROL INTEGRITY ALL READ PERMISSION DB WRITE PERMISSION FS RECOVERY NO ON UNLINK "
         "DELETE",
         u""},
        {"integrity without recovery", "DATALINK",
         {T(u"FileLinkControl", u"F"), T(u"FileLinkIntegrity", u"A"), T(u"FileLinkReadPermission", u"F"),
          T(u"FileLinkWritePermission", u"B"), T(u"OnUnlink", u"R")},
         "", u"FileLinkRecovery=(null)", u"ProcessDataLinkOptions"},
        {"a link type of no letter", "DATALINK", {T(u"LinkType", u"Q")}, "", u"LinkType=Q", u"ProcessDataLinkOptions"},
        {"a link control of no letter", "DATALINK", {T(u"FileLinkControl", u"Z")}, "", u"FileLinkControl=Z",
         u"ProcessDataLinkOptions"},
        {"a bad on-unlink", "DATALINK",
         {T(u"FileLinkControl", u"F"), T(u"FileLinkIntegrity", u"A"), T(u"FileLinkReadPermission", u"F"),
          T(u"FileLinkWritePermission", u"B"), T(u"FileLinkRecovery", u"Y"), T(u"OnUnlink", u"K")},
         "", u"OnUnlink=K", u"ProcessDataLinkOptions"},
        {"Generated of no letter", "INTEGER", {T(u"Generated", u"X")}, "", u"Generated=X"},
        {"generated without expression", "INTEGER", {T(u"Generated", u"A"), T(u"Identity", u"N")}, "",
         u"Identity=N, Expression=(null)"},
        {"an expression too long to read", "INTEGER", {T(u"Generated", u"A"), T(u"Expression", longText)}, "",
         u"Expression"},
        {"a default too long to read", "INTEGER", {T(u"DefaultValue", longText)}, "", u"DefaultValue"},
    };
    for (const Case& c : cases) {
        Obj options = objectOf(ns_.get(), u"JQZKVT_ColumnOptions", c.options);
        std::string clause;
        sqlca ca{};
        wmiErrorRecord err{};
        // The type is passed beside the options object because that object does not carry it; the
        // rules for LOB and DATALINK columns depend on it.
        EXPECT_EQ(ProcessColumnOptions(options.get(), c.type, clause, ca, err), S_OK) << c.what;
        if (!c.refusal.empty()) {
            // Shows which of the two functions refused. It is checked for refusals only, and
            // before the record is reset below.
            EXPECT_EQ(str(err.operation), c.operation) << c.what;
        }
        expectOutcome(outcomeOf(true, clause, err), c.clause, c.refusal, c.what);
    }
}

// Supplies the nested input objects for the statement builders and one error record that the cases
// of a test share. The record has to be empty again after each build, which outcomeOf sees to; a
// test that calls a builder without outcomeOf resets it by hand.
class TableDdl : public testing::Test {
protected:
    // Builds the input parameters of one method of JQZKVT_Table. The properties go in only if
    // there is an object to take them; a null one is returned as it is.
    ComRef<IWbemClassObject> in(const char16_t* method, const Props& props) {
        ComRef<IWbemClassObject> o = inParameters(ns_.get(), u"JQZKVT_Table", method);
        if (o) putProps(o.get(), props);
        return o;
    }
    // Properties in more land on the column itself, such as Length or LOBUnit, while options are
    // handed to columnOf as a separate set. Name and TypeName are always written here, so a case
    // that needs a column without a name calls columnOf directly.
    Obj column(const char16_t* name, const char16_t* type, const Props& more = {},
                                    const Props& options = {}) {
        Props p{T(u"Name", name), T(u"TypeName", type)};
        p.insert(p.end(), more.begin(), more.end());
        return columnOf(ns_.get(), p, options);
    }
    // The pair behind the text C1 INTEGER, C2 VARCHAR(10). Each call makes new objects, so no two
    // cases share a column.
    std::vector<Obj> columns12() { return {column(u"C1", u"INTEGER"), column(u"C2", u"VARCHAR", {N(u"Length", 10)})}; }
    Obj object(const char16_t* className, const Props& props) {
        return objectOf(ns_.get(), className, props);
    }
    // Runs one Create case from properties to outcome. The HRESULT is checked here, once for all
    // rows, and must be S_OK for refused input as well.
    Outcome create(const Props& props) {
        ComRef<IWbemClassObject> parameters = in(u"Create", props);
        std::string text;
        // Starts as a failure so that the check below passes only if the builder really sets it.
        HRESULT hr = E_FAIL;
        sqlca ca{};
        const bool built = wmiBuildCreateTable(parameters.get(), text, hr, ca, err_);
        EXPECT_EQ(hr, S_OK);
        return outcomeOf(built, text, err_);
    }
    ComRef<kvt::wbem::Namespace> ns_ = providerNamespace();
    // Zeroed at the start, so the first build of a test does not find an old error in it.
    wmiErrorRecord err_{};
};

TEST_F(TableDdl, TheCreateFormsAndTheirOptionsAsText) {
    // The name and schema shared by most rows. Rows that test the name itself, or a table without
    // a schema, spell out their own properties.
    const Props named{T(u"Name", u"T1"), T(u"Schema", u"ADM")};
    // Appends to a copy, so named stays as it is for the next row. It cannot replace a property,
    // which is why a row with another Name does not use it.
    auto with = [&](Props more) {
        Props p = named;
        p.insert(p.end(), more.begin(), more.end());
        return p;
    };
    // The statement without any options. Rows that add options append to it, which shows that the
    // options follow the closing parenthesis.
    const std::string head = "CREATE TABLE ADM.T1 ( C1 INTEGER, C2 VARCHAR(10) )";
    struct Case {
        const char* what;
        // The property that is present selects the form: column definitions, LIKE, typed or
        // summary. If both columns and LikeTableName are given, the columns win; if none is given,
        // the refusal names ColumnDefinition.
        Props props;
        // Compared whole, blanks included. Some options depend on others: INDEX IN is written only
        // beside a table space name, so IndexTableSpace TS2 alone leaves the statement at head. A
        // summary table without RefreshMode gets REFRESH DEFERRED, and one that is definition only
        // takes copy options in place of the refresh words.
        std::string text;
        // A refusal inside a nested object may carry a path, as in
        // PartitioningKeyOptions.ColumnName. A column with options tells two gaps apart: a missing
        // object gives ColumnOptions=(null), an object with nothing set gives Options=(null). A
        // refusal in one column, such as VARCHAR without a length, refuses the whole statement.
        std::u16string refusal;
    } cases[] = {
        {"two columns", with({OA(u"ColumnDefinition", columns12())}), head, u""},
        {"columns win over LIKE", with({OA(u"ColumnDefinition", columns12()), T(u"LikeTableName", u"ADM.T0")}), head, u""},
        {"a column with options",
         with({OA(u"ColumnDefinition",
                  {column(u"ID", u"INTEGER", {}, {T(u"Generated", u"A"), T(u"Identity", u"Y"), N(u"IdentitySeed", 1)}),
                   column(u"D", u"CLOB", {N(u"Length", 1), T(u"LOBUnit", u"M")}, {T(u"Logged", u"N")})})}),
         "CREATE TABLE ADM.T1 ( ID INTEGER GENERATED ALWAYS AS IDENTITY ( START WITH 1, NO CACHE ), D CLOB(1M) NOT "
         "LOGGED )",
         u""},
        {"only an index table space", with({OA(u"ColumnDefinition", columns12()),
                                            O(u"Options", object(u"JQZKVT_TableOptions", {T(u"IndexTableSpace", u"TS2")}))}),
         head, u""},
        {"IN, INDEX IN, LONG IN",
         with({OA(u"ColumnDefinition", columns12()),
               O(u"Options", object(u"JQZKVT_TableOptions", {T(u"TableSpaceName", u"TS1"), T(u"IndexTableSpace", u"TS2"),
                                                             T(u"LongDataTableSpace", u"TS3")}))}),
         head + " IN TS1 INDEX IN TS2 LONG IN TS3", u""},
        {"data capture L, partitioning, not logged",
         with({OA(u"ColumnDefinition", columns12()),
               O(u"Options",
                 object(u"JQZKVT_TableOptions",
                        {T(u"DataCapture", u"L"),
                         O(u"PartitioningKeyOptions", object(u"JQZKVT_PartitioningKeyOptions",
                                                             {TA(u"ColumnName", {u"A", u"B"}), T(u"PartitioningMode", u"H")})),
                         F(u"NotLoggedInitially", true)}))}),
         head + " DATA CAPTURE CHANGES PARTITIONING KEY (  A, B ) USING HASHING NOT LOGGED INITIALLY", u""},
        {"data capture none", with({OA(u"ColumnDefinition", columns12()),
                                    O(u"Options", object(u"JQZKVT_TableOptions", {T(u"DataCapture", u"n")}))}),
         head + " DATA CAPTURE NONE", u""},
        {"LIKE with copy options",
         with({T(u"LikeTableName", u"ADM.T0"),
               O(u"CopyOptions", object(u"JQZKVT_CopyOptions", {F(u"IncludingColumnDefaults", true),
                                                               F(u"IncludingIdentity", false)}))}),
         "CREATE TABLE ADM.T1 LIKE ADM.T0 INCLUDING COLUMN DEFAULTS EXCLUDING IDENTITY COLUMN ATTRIBUTES", u""},
        {"LIKE without copy options", {T(u"Name", u"T2"), T(u"LikeTableName", u"T1")}, "CREATE TABLE T2 LIKE T1", u""},
        {"typed in a hierarchy",
         with({O(u"TypedTableSetting", object(u"JQZKVT_TypedTableSetting", {T(u"TypedName", u"EMP_T"), T(u"HierarchyName", u"H1")}))}),
         "CREATE TABLE ADM.T1 OF EMP_T HIERARCHY H1", u""},
        {"typed under a super table",
         with({O(u"TypedTableSetting",
                 object(u"JQZKVT_TypedTableSetting", {T(u"TypedName", u"EMP_T"), T(u"SuperTableName", u"ADM.PERSON")}))}),
         "CREATE TABLE ADM.T1 OF EMP_T UNDER ADM.PERSON INHERIT SELECT PRIVILEGES", u""},
        {"typed with an OID and no columns",
         with({O(u"TypedTableSetting", object(u"JQZKVT_TypedTableSetting",
                                              {T(u"TypedName", u"EMP_T"), T(u"OIDColumnName", u"OID"), OA(u"ColumnWithOptions", {})}))}),
         "CREATE TABLE ADM.T1 OF EMP_T ( REF IS OID USER GENERATED, )", u""},
        {"typed with a column with options",
         with({O(u"TypedTableSetting",
                 object(u"JQZKVT_TypedTableSetting",
                        {T(u"TypedName", u"EMP_T"), T(u"OIDColumnName", u"OID"),
                         OA(u"ColumnWithOptions",
                            {object(u"JQZKVT_ColumnWithOptions",
                                    {T(u"Name", u"C1"),
                                     O(u"ColumnOptions", object(u"JQZKVT_ColumnOptions", {T(u"Nullable", u"N")}))})})}))}),
         "CREATE TABLE ADM.T1 OF EMP_T ( REF IS OID USER GENERATED, C1 WITH OPTIONS NOT NULL )", u""},
        {"summary refreshed deferred",
         with({O(u"SummaryTableSetting", object(u"JQZKVT_SummaryTableSetting",
                                                {TA(u"ColumnName", {u"A", u"B"}), T(u"FullSelect", u"SELECT C1, C2 FROM T0")}))}),
         "CREATE SUMMARY TABLE ADM.T1 (A,B) AS (SELECT C1, C2 FROM T0) DATA INITIALLY DEFERRED REFRESH DEFERRED", u""},
        {"summary immediate without optimization",
         with({O(u"SummaryTableSetting",
                 object(u"JQZKVT_SummaryTableSetting", {T(u"FullSelect", u"SELECT 1 FROM T0"), T(u"RefreshMode", u"i"),
                                                        F(u"DisableQueryOptimization", true)}))}),
         "CREATE SUMMARY TABLE ADM.T1 AS (SELECT 1 FROM T0) DATA INITIALLY DEFERRED REFRESH IMMEDIATE DISABLE QUERY "
         "OPTIMIZATION",
         u""},
        {"summary definition only",
         with({O(u"SummaryTableSetting",
                 object(u"JQZKVT_SummaryTableSetting", {T(u"FullSelect", u"SELECT * FROM T0"), F(u"DefinitionOnly", true)})),
               O(u"CopyOptions", object(u"JQZKVT_CopyOptions", {F(u"IncludingIdentity", true)}))}),
         "CREATE SUMMARY TABLE ADM.T1 AS (SELECT * FROM T0) DEFINITION ONLY INCLUDING IDENTITY COLUMN ATTRIBUTES", u""},
        {"a delimited name", {T(u"Name", u"\"my t\"\"1\""), OA(u"ColumnDefinition", columns12())},
         "CREATE TABLE \"my t\"\"1\" ( C1 INTEGER, C2 VARCHAR(10) )", u""},
        {"no form", named, "", u"ColumnDefinition=(null)"},
        {"no name", {OA(u"ColumnDefinition", columns12())}, "", u"Name=(null)"},
        {"a column without a name", with({OA(u"ColumnDefinition", {column(u"C1", u"INTEGER"), columnOf(ns_.get(), {T(u"TypeName", u"INTEGER")})})}),
         "", u"Name=(null)"},
        {"a column's bad type", with({OA(u"ColumnDefinition", {column(u"C1", u"VARCHAR")})}), "", u"TypeName=VARCHAR, Length=0"},
        {"a refresh mode of no letter",
         with({O(u"SummaryTableSetting", object(u"JQZKVT_SummaryTableSetting", {T(u"FullSelect", u"SELECT 1"), T(u"RefreshMode", u"X")}))}),
         "", u"RefreshMode=X"},
        {"a summary without its select", with({O(u"SummaryTableSetting", object(u"JQZKVT_SummaryTableSetting", {}))}), "",
         u"FullSelect=(null)"},
        {"a data capture of no letter", with({OA(u"ColumnDefinition", columns12()),
                                              O(u"Options", object(u"JQZKVT_TableOptions", {T(u"DataCapture", u"X")}))}),
         "", u"DataCapture=X"},
        {"a partitioning key without columns",
         with({OA(u"ColumnDefinition", columns12()),
               O(u"Options", object(u"JQZKVT_TableOptions",
                                    {O(u"PartitioningKeyOptions", object(u"JQZKVT_PartitioningKeyOptions", {}))}))}),
         "", u"PartitioningKeyOptions.ColumnName=(null)"},
        {"typed without its type", with({O(u"TypedTableSetting", object(u"JQZKVT_TypedTableSetting", {}))}), "",
         u"TypedName=(null)"},
        {"a column with options but no options",
         with({O(u"TypedTableSetting", object(u"JQZKVT_TypedTableSetting",
                                              {T(u"TypedName", u"EMP_T"),
                                               OA(u"ColumnWithOptions", {object(u"JQZKVT_ColumnWithOptions", {T(u"Name", u"C1")})})}))}),
         "", u"ColumnOptions=(null)"},
        {"a column with empty options",
         with({O(u"TypedTableSetting",
                 object(u"JQZKVT_TypedTableSetting",
                        {T(u"TypedName", u"EMP_T"),
                         OA(u"ColumnWithOptions", {object(u"JQZKVT_ColumnWithOptions",
                                                          {T(u"Name", u"C1"), O(u"ColumnOptions", object(u"JQZKVT_ColumnOptions", {}))})})}))}),
         "", u"Options=(null)"},
        // Hostile names: refused by the property's name, nothing built.
        {"a name that ends the statement", {T(u"Name", u"T1 (X INT); DROP TABLE Y --"), OA(u"ColumnDefinition", columns12())},
         "", u"Name"},
        {"a schema with a blank", {T(u"Name", u"T1"), T(u"Schema", u"A B"), OA(u"ColumnDefinition", columns12())}, "",
         u"Schema"},
        {"a column name with a clause", with({OA(u"ColumnDefinition", {column(u"C1 INT, C2", u"INTEGER")})}), "", u"Name"},
        {"a table space with a clause",
         with({OA(u"ColumnDefinition", columns12()),
               O(u"Options", object(u"JQZKVT_TableOptions", {T(u"TableSpaceName", u"TS1 INDEX IN X")}))}),
         "", u"TableSpaceName"},
        {"a LIKE of three parts", with({T(u"LikeTableName", u"A.B.C")}), "", u"LikeTableName"},
        {"a partitioning column with a parenthesis",
         with({OA(u"ColumnDefinition", columns12()),
               O(u"Options", object(u"JQZKVT_TableOptions",
                                    {O(u"PartitioningKeyOptions",
                                       object(u"JQZKVT_PartitioningKeyOptions", {TA(u"ColumnName", {u"A", u"B) X"})}))}))}),
         "", u"PartitioningKeyOptions.ColumnName"},
        {"a summary column that is no name",
         with({O(u"SummaryTableSetting", object(u"JQZKVT_SummaryTableSetting",
                                                {TA(u"ColumnName", {u"A,B"}), T(u"FullSelect", u"SELECT 1")}))}),
         "", u"ColumnName"},
        {"an unterminated delimited name", {T(u"Name", u"\"T1"), OA(u"ColumnDefinition", columns12())}, "", u"Name"},
    };
    for (const Case& c : cases) expectOutcome(create(c.props), c.text, c.refusal, c.what);
}

TEST_F(TableDdl, TheOtherMethodsAndTheAlterAsText) {
    struct Case {
        const char* what;
        // Selects both the class of the input parameters and the builder called in the loop.
        const char16_t* method;
        // The existing table comes in as a key, separate from the parameters. It is checked like a
        // name given by the caller, and a bad key is reported as Name too.
        const char* key;
        Props props;
        // Quotes in a comment are doubled inside the literal: It's fine becomes 'It''s fine'. A
        // comment that begins with a quote therefore starts with three, one to open the literal
        // and two for the character. Unlike Create, a summary without RefreshMode gets no REFRESH
        // words here, and one without FullSelect becomes DEFINITION ONLY.
        std::string text;
        std::u16string refusal;
    } cases[] = {
        {"rename", u"Rename", "ADM.T1", {T(u"Name", u"T2")}, "RENAME TABLE ADM.T1 TO T2", u""},
        {"rename without a name", u"Rename", "ADM.T1", {}, "", u"Name=(null)"},
        {"rename to a qualified name", u"Rename", "ADM.T1", {T(u"Name", u"B.T2")}, "", u"Name"},
        {"rename of a hostile key", u"Rename", "T1 TO T3; DROP TABLE T4", {T(u"Name", u"T2")}, "", u"Name"},
        {"a comment with a quote", u"ChangeComment", "ADM.T1", {T(u"Comment", u"It's fine")},
         "COMMENT ON TABLE ADM.T1 IS 'It''s fine'", u""},
        {"a comment of two quotes", u"ChangeComment", "T1", {T(u"Comment", u"'); DROP TABLE T1 --")},
         "COMMENT ON TABLE T1 IS '''); DROP TABLE T1 --'", u""},
        {"no comment", u"ChangeComment", "T1", {}, "", u"Comment=(null)"},
        {"a comment too long", u"ChangeComment", "T1", {T(u"Comment", std::u16string(256, u'c'))}, "", u"Comment"},
        {"not logged", u"ActivateNotLoggedInitially", "ADM.T1", {}, "ALTER TABLE ADM.T1 ACTIVATE NOT LOGGED INITIALLY", u""},
        {"not logged with an empty table", u"ActivateNotLoggedInitially", "ADM.T1", {F(u"WithEmptyTable", true)},
         "ALTER TABLE ADM.T1 ACTIVATE NOT LOGGED INITIALLY WITH EMPTY TABLE", u""},
        {"summary definition only", u"SetSummaryTableDefinitions", "S1", {},
         "ALTER TABLE S1 SET SUMMARY AS DEFINITION ONLY", u""},
        {"summary without refresh", u"SetSummaryTableDefinitions", "S1", {T(u"FullSelect", u"SELECT 1 FROM T1")},
         "ALTER TABLE S1 SET SUMMARY AS (SELECT 1 FROM T1) DATA INITIALLY DEFERRED", u""},
        {"summary deferred, optimised", u"SetSummaryTableDefinitions", "S1",
         {T(u"FullSelect", u"SELECT 1 FROM T1"), T(u"RefreshMode", u"d"), F(u"DisableQueryOptimization", false)},
         "ALTER TABLE S1 SET SUMMARY AS (SELECT 1 FROM T1) DATA INITIALLY DEFERRED REFRESH DEFERRED ENABLE QUERY "
         "OPTIMIZATION",
         u""},
        {"summary of a bad refresh", u"SetSummaryTableDefinitions", "S1",
         {T(u"FullSelect", u"SELECT 1"), T(u"RefreshMode", u"Q")}, "", u"RefreshMode=Q"},
    };
    for (const Case& c : cases) {
        ComRef<IWbemClassObject> parameters = in(c.method, c.props);
        std::string text;
        sqlca ca{};
        // Copied into a string so that the comparisons below go by content; two char16_t pointers
        // would be compared by address.
        const std::u16string m = c.method;
        // The last branch has no test of its own, so a method not named above it goes to the
        // summary builder. A row for a further method needs its own branch here.
        const bool built = m == u"Rename"          ? wmiBuildTableRename(c.key, parameters.get(), text, ca, err_)
                           : m == u"ChangeComment" ? wmiBuildTableComment(c.key, parameters.get(), text, ca, err_)
                           : m == u"ActivateNotLoggedInitially"
                               ? wmiBuildActivateNotLogged(c.key, parameters.get(), text, ca, err_)
                               : wmiBuildSummaryDefinition(c.key, parameters.get(), text, ca, err_);
        expectOutcome(outcomeOf(built, text, err_), c.text, c.refusal, c.what);
    }
}

TEST_F(TableDdl, AlterTakesTheContextInItsOrder) {
    // Only for a Variant that holds nothing yet, because the type and value are overwritten
    // without clearing what was there. The same goes for word below.
    auto number = [](Variant& v, LONG n) {
        v.vt = VT_I4;
        v.lVal = n;
    };
    auto word = [](Variant& v, const char16_t* t) {
        // The allocated string is reachable only through this Variant, so a second call on the
        // same one would lose the first string.
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(t);
    };
    // Declared ahead of the table because the rows keep pointers to them; they have to live until
    // the last context is filled.
    Variant n, ten, wrapped, minus, l, y, c, one, zero, x, tenText;
    // A code may also come as a byte and not as text: this one holds the letter N and gives APPEND
    // OFF.
    n.vt = VT_UI1;
    n.bVal = 'N';
    number(ten, 10);
    // 65546 is 65536 + 10. Only the low 16 bits are used, so the statement says PCTFREE 10.
    number(wrapped, 65546);
    // 0xFFFF is 65535 as a LONG, but its low 16 bits read as a signed number are -1, and that is
    // what the statement shows.
    number(minus, 0xFFFF);
    word(l, u"L");
    word(y, u"y");
    word(c, u"c");
    word(one, u"1");
    // A valid value that writes nothing: LogAttribute 0 adds no clause, while 1 adds ACTIVATE NOT
    // LOGGED INITIALLY.
    word(zero, u"0");
    word(x, u"X");
    // Text that is no number. The refusal is the bare name PercentFree, unlike a wrong code
    // letter, which is echoed as in DataCapture=X.
    word(tenText, u"ten");
    struct Case {
        const char* what;
        // A vector of pairs and not a map, because the clauses follow the order in which the
        // values were set: AppendMode before DataCapture puts APPEND OFF first. Names are matched
        // without regard to case, as datacapture shows.
        std::vector<std::pair<const char16_t*, const VARIANT*>> values;
        std::string text;
        // One bad value refuses the whole statement. PercentFree 10 is good by itself, but
        // followed by the unknown Foo it leaves no text, and the refusal names Foo.
        std::u16string refusal;
    } cases[] = {
        {"percent free 10", {{u"PercentFree", &ten}}, "ALTER TABLE ADM.T1 PCTFREE 10", u""},
        {"the low 16 bits", {{u"PercentFree", &wrapped}}, "ALTER TABLE ADM.T1 PCTFREE 10", u""},
        {"signed", {{u"PercentFree", &minus}}, "ALTER TABLE ADM.T1 PCTFREE -1", u""},
        {"every clause in order",
         {{u"datacapture", &l}, {u"AppendMode", &y}, {u"Volatile", &c}, {u"LogAttribute", &one}, {u"PercentFree", &ten}},
         "ALTER TABLE ADM.T1 DATA CAPTURE CHANGES INCLUDE LONGVAR COLUMNS APPEND ON VOLATILE CARDINALITY ACTIVATE NOT "
         "LOGGED INITIALLY PCTFREE 10",
         u""},
        {"a code of the low 8 bits", {{u"AppendMode", &n}, {u"DataCapture", &y}, {u"LogAttribute", &zero}},
         "ALTER TABLE ADM.T1 APPEND OFF DATA CAPTURE CHANGES", u""},
        {"an unknown value", {{u"PercentFree", &ten}, {u"Foo", &ten}}, "", u"Foo"},
        {"a data capture of no letter", {{u"DataCapture", &x}}, "", u"DataCapture=X"},
        {"a percent free of text", {{u"PercentFree", &tenText}}, "", u"PercentFree"},
        {"a volatile of no letter", {{u"Volatile", &y}}, "", u"Volatile=y"},
        {"an empty context", {}, "ALTER TABLE ADM.T1", u""},
    };
    for (const Case& k : cases) {
        // A new context for each row, since values left from an earlier row would add their
        // clauses to this one.
        ComRef<IWbemContext> context;
        ASSERT_EQ(kvtWbemCreateContext(context.out()), S_OK);
        // SetValue takes a pointer to a non-const VARIANT, hence the cast. A value that cannot be
        // set ends the test at once, because the expected text would no longer belong to the
        // input.
        for (const auto& [name, value] : k.values) ASSERT_EQ(context->SetValue(name, 0, const_cast<VARIANT*>(value)), S_OK);
        // The instance carries schema and table together in Name, whereas Create takes them as two
        // properties.
        Obj instance = objectOf(ns_.get(), u"JQZKVT_Table", {T(u"Name", u"ADM.T1")});
        std::string text;
        HRESULT hr = E_FAIL;
        sqlca ca{};
        const bool built = wmiBuildAlterTable(instance.get(), context.get(), text, hr, ca, err_);
        EXPECT_EQ(hr, S_OK) << k.what;
        expectOutcome(outcomeOf(built, text, err_), k.text, k.refusal, k.what);
    }
    // The table name is checked for an alter as well, even when there is no context and so no
    // clause to write.
    Obj hostile = objectOf(ns_.get(), u"JQZKVT_Table", {T(u"Name", u"T1 ADD COLUMN X INT")});
    std::string text;
    HRESULT hr = S_OK;
    sqlca ca{};
    // The false result is checked directly here, as this call does not go through outcomeOf.
    EXPECT_FALSE(wmiBuildAlterTable(hostile.get(), nullptr, text, hr, ca, err_));
    EXPECT_EQ(str(err_.parameterInfo), u"Name");
    // Needed by hand for the same reason: no outcomeOf empties the shared record after this
    // refusal.
    wmiResetErrorRecord(err_);
}

TEST_F(TableDdl, TheDatalinkSpecificationAndAStatementPastItsBuffer) {
    // Packs the property lists into a SAFEARRAY of objects, the shape the specification builder
    // takes. The caller owns the array and must destroy it.
    auto elements = [&](std::vector<Props> list) {
        std::vector<Obj> objects;
        for (const Props& p : list) objects.push_back(object(u"JQZKVT_DatalinkSpecification", p));
        // An empty list gives an array of no elements and not a null pointer; that is the input of
        // the first row.
        SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, ULONG(objects.size()));
        // SafeArrayPutElement takes its own reference to each object, so the array stays valid
        // after the local vector is gone. EXPECT is used because ASSERT returns without a value,
        // which a lambda returning a pointer does not allow.
        for (LONG i = 0; i < LONG(objects.size()); ++i) EXPECT_EQ(SafeArrayPutElement(array, &i, objects[size_t(i)].get()), S_OK);
        return array;
    };
    struct Case {
        const char* what;
        std::vector<Props> list;
        // DefaultPrefix wins over ReplacePrefix: the first element has both and writes only /data,
        // the second has just the replacement and writes /old. Elements are joined by a comma, and
        // an empty list leaves the keywords alone.
        std::string text;
        std::u16string refusal;
    } cases[] = {
        {"none", {}, " DATALINK SPECIFICATION", u""},
        {"two elements",
         {{T(u"DefaultPrefix", u"/data"), T(u"ReplacePrefix", u"/x"), T(u"Suffix", u".dat")}, {T(u"ReplacePrefix", u"/old")}},
         " DATALINK SPECIFICATION (DL_LINKTYPE URL DL_URL_DEFAULT_PREFIX \"/data\" DL_URL_SUFFIX \".dat\"), (DL_LINKTYPE "
         "URL DL_URL_REPLACE_PREFIX \"/old\")",
         u""},
        {"a prefix with a double quote", {{T(u"DefaultPrefix", u"/a\" X")}}, "", u"DefaultPrefix"},
    };
    for (const Case& c : cases) {
        SAFEARRAY* array = elements(c.list);
        std::string text;
        sqlca ca{};
        EXPECT_EQ(wmiBuildDatalinkSpecification(array, text, u"wmiTableLoad", ca, err_), S_OK) << c.what;
        // Can go before the comparison, because the text is a string of its own and does not point
        // into the array.
        SafeArrayDestroy(array);
        expectOutcome(outcomeOf(!wmiHoldsError(err_), text, err_), c.text, c.refusal, c.what);
    }
    // A full select that fills its buffer makes a statement past the
    // statement buffer: refused before any request, never cut.
    ComRef<IWbemClassObject> big = in(
        u"Create", {T(u"Name", u"S1"),
                    O(u"SummaryTableSetting", object(u"JQZKVT_SummaryTableSetting",
                                                     {T(u"FullSelect", u"SELECT " + std::u16string(65520, u'1'))}))});
    // The select is 7 + 65520 = 65527 characters long, before the words of the statement around it
    // are added.
    sqlca ca{};
    // Calls the whole method and not just the builder, so the test also covers how a refusal from
    // building reaches the caller: S_OK as the result, with the details in the record and the
    // sqlca.
    EXPECT_EQ(CreateTable(big.get(), ca, err_), S_OK);
    EXPECT_EQ(str(err_.operation), u"CreateTable");
    // The property name alone, without its value, as for the other texts that are too long.
    EXPECT_EQ(str(err_.parameterInfo), u"FullSelect");
    EXPECT_EQ(ca.sqlcode, -1042);
    wmiResetErrorRecord(err_);
}

}  // namespace
