// The import commands: what each puts into its request (the table filters,
// the filter flag, the register query with its capture schema, the column
// and key lists, the business objects, the connect texts of SAP and
// web-traffic sources), what Build refuses before anything is sent, and,
// through our agent on a scratch source of the back end under test, the
// catalogue that comes back: tables and a view, their columns with the type
// symbols, a primary key and a foreign key.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlext.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ZQConnectToSourceCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQImportCaptureSchemasCommand.h"
#include "ZQImportColumnDataCommand.h"
#include "ZQImportColumnInfoCommand.h"
#include "ZQImportForeignKeyCommand.h"
#include "ZQImportJRTableNamesCommand.h"
#include "ZQImportPrimaryKeyCommand.h"
#include "ZQImportSAPBODetailsCommand.h"
#include "ZQImportSAPBONamesCommand.h"
#include "ZQImportTableNamesCommand.h"
#include "ZQImportYXNDataCommand.h"
#include "commandcodes.h"
#include "commandtesting.h"
#include "loopbackports.h"
#include "servercodes.h"

namespace {

using commandtest::AddressAgent;

// Or-ed into the flag of a table name import, this bit makes the command carry the register query
// as its first statement. ViewFilter drops it again, so kRegister | 1 still filters as 1.
constexpr std::int32_t kRegister = ZQImportTableNamesCommand::kRegisteredSources;

// The schema goes into the qualifier. Either argument is stored as given, so an empty schema stays
// empty and a name may be a pattern such as "T%".
ZQTableNameData tableFilter(const std::string& schema, const std::string& name) {
    ZQTableNameData t;
    t.SetQualifier(ZQSTRING(schema));
    t.SetTableName(ZQSTRING(name));
    return t;
}

// An empty capture schema is a case of its own: the register query built from such a record uses
// JVB in its place.
ZQJRTableNameData replicationFilter(const char* schema, const char* table, const char* captureSchema) {
    ZQJRTableNameData r;
    r.SetSourceTableSchema(schema);
    r.SetSourceTableName(table);
    r.SetCaptureSchema(captureSchema);
    return r;
}

// Appends copies in the order given and keeps duplicates. The order matters to callers, because
// the tests compare by index and the register query reads the first record. Callers write an empty
// list as {} and not listOf({}), since T cannot be deduced from empty braces.
template <class T>
RWTValSlist<T> listOf(std::initializer_list<T> items) {
    RWTValSlist<T> list;
    for (const T& item : items) list.append(item);
    return list;
}

// Checks requests mostly without sending them: a command is built for a resource, formatted, and
// its agent message read back. The tests that do send start an agent with a script of replies
// first. The two resources stand for the two outcomes of a replication import, taken for source
// and refused for flatFile.
class ImportCommands : public commandtest::CommandDatabase {
protected:
    void SetUp() override {
        CommandDatabase::SetUp();
        // Gives no kind, unlike the flat file below. The tests use this one wherever a build with
        // a register query must succeed.
        source = resource({.name = "SRCWH", .dbName = u"SRCDB", .userId = u"srcuser", .password = u"Src-Pw-3"});
        flatFile =
            resource({.name = "FILES", .dbName = u"FILEDB", .kind = IR_DBTYPE_FLATFILE, .subType = IR_SDBTYPE_FFLOCAL});
    }

    // Builds the command for the resource and formats its request.
    ZQRC formatted(ZQabsIRCommand& command, InformationResource& ir) {
        // A failed Build returns its own code and skips the formatting, so a result of 0 means
        // that both steps succeeded and that GetAgentMessage holds the finished request.
        ZQRC rc = command.Build(&ir);
        if (rc == 0) rc = command.FormatMessage(there, server->queue);
        return rc;
    }

    // Serves as the agent argument of FormatMessage. Tests that exchange messages go through
    // startAgent with run or runResourceList instead.
    AddressAgent there{zqtest::freePort()};
    std::unique_ptr<InformationResource> source, flatFile;
};

TEST_F(ImportCommands, ATableNameImportWithoutTheRegisterBitSendsTheFiltersAndNoStatementsForAnySource) {
    // The flat file source belongs in this loop because its refusal depends on the register bit:
    // the same command with kRegister in its flag fails in Build.
    for (InformationResource* ir : {source.get(), flatFile.get()}) {
        SCOPED_TRACE(ir->getName().toAscii());
        // Flag 5 is bits 1 and 4 without the register bit. A replication filter is passed all the
        // same, to show that it reaches neither the statements nor the replication list.
        ZQImportTableNamesCommand command(listOf({tableFilter("S", "T%"), tableFilter("", "U")}),
                                          listOf({replicationFilter("S", "T", "ASN")}), 5, 0, 1);
        ASSERT_EQ(formatted(command, *ir), 0);
        const ZQAgentMessage& m = command.GetAgentMessage();
        EXPECT_EQ(m.GetSubCommand(), AGENT_IMPORT_TABLE_NAMES);
        ASSERT_EQ(m.TableList.entries(), 2u);
        EXPECT_EQ(m.TableList[0].GetTableName().toAscii(), "T%");
        EXPECT_EQ(m.TableList[1].GetTableName().toAscii(), "U");
        EXPECT_EQ(m.GetFilterFlag(), 5);
        EXPECT_TRUE(m.GetSQLStmt1().empty());
        EXPECT_TRUE(m.GetSQLStmt2().empty());
        EXPECT_TRUE(m.JRTableList.isEmpty()) << "the replication filters are not sent";
    }
    // Stands after the loop, so it covers the runs for both sources.
    EXPECT_THAT(errorCodes(), testing::IsEmpty());
}

TEST_F(ImportCommands, TheViewFilterIsTheFlagsBitsOneAndFourAndSelectsTheRegisterRows) {
    // Bit 1 selects rows whose SOURCE_VIEW_QUAL is 0 and bit 4 those above 0. With both bits no
    // condition is needed, and with neither none is written either: flag 2 gives view filter 0 and
    // a query without the clause.
    const struct {
        std::int32_t flag, viewFilter;
        const char* condition;  // of the register query, "" for none
    } cases[] = {{1, 1, " AND SOURCE_VIEW_QUAL = 0"},
                 {4, 4, " AND SOURCE_VIEW_QUAL > 0"},
                 {5, 5, ""},
                 {kRegister | 1, 1, " AND SOURCE_VIEW_QUAL = 0"},
                 {2, 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        EXPECT_EQ(ZQImportTableNamesCommand::ViewFilter(c.flag), c.viewFilter);
        // The register bit is added to every flag here, because without it the first statement
        // stays empty and there would be no query to compare. For the case that already has the
        // bit this changes nothing.
        ZQImportTableNamesCommand command({}, {}, c.flag | kRegister, 0, 1);
        EXPECT_EQ(command.GetViewFilter(), c.viewFilter);
        ASSERT_EQ(formatted(command, *source), 0);
        const std::string query = command.GetAgentMessage().GetSQLStmt1().toAscii();
        // Both filter lists are empty, so the expected query has an empty schema and table and the
        // capture schema JVB.
        EXPECT_EQ(query, source->sync_getImportJRTableNamesSQL({}, {}, u"JVB", c.viewFilter).toAscii());
        // Compares two truth values, so a clause that turns up for flag 5 or 2 fails as surely as
        // one that is absent for flag 1 or 4. The operator is checked next, and just for non-empty
        // conditions, since an empty string is found in any query.
        EXPECT_EQ(query.find("AND SOURCE_VIEW_QUAL") != std::string::npos, *c.condition != '\0') << query;
        if (*c.condition) {
            EXPECT_THAT(query, testing::HasSubstr(c.condition));
        }
    }
}

TEST_F(ImportCommands, TheRegisterQueryTakesTheFirstReplicationRecordWithJVBForAnEmptyCaptureSchema) {
    // Each case gives the filter records and the three values the query must be made from. In the
    // last one the second record, X.Y with Z, must leave no trace, and asn2 must keep its lower
    // case.
    const struct {
        const char* name;
        RWTValSlist<ZQJRTableNameData> filters;
        const char *schema, *table, *captureSchema;
    } cases[] = {
        {"no record", {}, "", "", "JVB"},
        {"empty capture schema", listOf({replicationFilter("OWN", "T*", "")}), "OWN", "T*", "JVB"},
        {"given capture schema, second record unread",
         listOf({replicationFilter("OWN", "ORDERS", "asn2"), replicationFilter("X", "Y", "Z")}), "OWN", "ORDERS",
         "asn2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected text comes from the resource's own query builder, so this test pins the
        // arguments the commands pass and not the wording of the SQL. One text serves both
        // commands: the table name import reduces kRegister | 5 to 5, and the replication import
        // passes its 5 unchanged.
        const ZQSTRING expected = source->sync_getImportJRTableNamesSQL(c.schema, c.table, c.captureSchema, 5);
        ZQImportTableNamesCommand names({}, c.filters, kRegister | 5, 0, 1);
        ASSERT_EQ(formatted(names, *source), 0);
        ZQImportJRTableNamesCommand registered(c.filters, 5, 0, 1);
        ASSERT_EQ(formatted(registered, *source), 0);
        // The casts give both pointers one type, which a braced list in a range-for needs. The
        // second statement of either request carries the capture schema by itself, with JVB
        // already filled in.
        for (ZQabsIRCommand* command :
             {static_cast<ZQabsIRCommand*>(&names), static_cast<ZQabsIRCommand*>(&registered)}) {
            const ZQAgentMessage& m = command->GetAgentMessage();
            EXPECT_EQ(m.GetSQLStmt1(), expected) << command->GetTypeName().toAscii();
            EXPECT_EQ(m.GetSQLStmt2().toAscii(), c.captureSchema) << command->GetTypeName().toAscii();
        }
        EXPECT_EQ(registered.GetAgentMessage().GetSubCommand(), AGENT_IMPORT_JR_TABLE_NAMES);
    }
    // The whole flag goes into the replication import's query, not its view filter.
    ZQImportJRTableNamesCommand registered({}, kRegister | 1, 0, 1);
    ASSERT_EQ(formatted(registered, *source), 0);
    // For the same flag the table name import would pass 1 to the query builder; here the register
    // bit goes in as well.
    EXPECT_EQ(registered.GetRegisterQuery(), source->sync_getImportJRTableNamesSQL({}, {}, u"JVB", kRegister | 1));
}

TEST_F(ImportCommands, AReplicationImportOfAFlatFileSourceFailsWith7316InBuildAndIsNeverSent) {
    // The agent is running and has replies ready, so a count of zero requests below comes from the
    // failed build and not from the lack of a peer.
    startAgent("18 reply\n39 reply\n49 reply\n");
    // The cases hold factories, so each pass makes its own command. The type name is what the
    // error record must show, which for the capture schema import is "Invalid".
    const struct {
        std::function<std::unique_ptr<ZQabsIRCommand>()> make;
        int code;
        const char* typeName;
    } cases[] = {
        {[] {
             return std::make_unique<ZQImportTableNamesCommand>(RWTValSlist<ZQTableNameData>{},
                                                                RWTValSlist<ZQJRTableNameData>{}, kRegister | 1, 0, 1);
         },
         AGENT_IMPORT_TABLE_NAMES, "importTableNames"},
        {[] { return std::make_unique<ZQImportJRTableNamesCommand>(RWTValSlist<ZQJRTableNameData>{}, 1, 0, 1); },
         AGENT_IMPORT_JR_TABLE_NAMES, "importJRTableNames"},
        {[] { return std::make_unique<ZQImportCaptureSchemasCommand>(0, 1); }, AGENT_IMPORT_CAPTURE_SCHEMAS, "Invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeName);
        // The log is emptied for each case, so that exactly one error record can be demanded of
        // each.
        logged.clear();
        auto command = c.make();
        ZQDisconnectFromSourceCommand disconnect(2, 0);
        // As a list runs it: a failed build runs nothing.
        const ZQRC rc = runResourceList({command.get(), &disconnect}, flatFile.get());
        // The same code must come back to the caller and stand in the log. The record's first
        // token names the resource and its second the type of the refused command.
        EXPECT_EQ(rc.GetCode(), srvcode::kResourceRefused);
        const auto errors = ofKind(kLogError);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].GetRC().GetCode(), srvcode::kResourceRefused);
        EXPECT_EQ(errors[0].GetRC().token(0).toAscii(), "FILES");
        EXPECT_EQ(errors[0].GetRC().token(1).toAscii(), c.typeName);
        EXPECT_EQ(received(c.code), 0u);
    }
    EXPECT_THAT(ofKind(kLogCommandStart), testing::IsEmpty());
}

TEST_F(ImportCommands, TheCaptureSchemaImportSends49ButIsLoggedAsInvalid) {
    startAgent("49 reply\n");
    ZQImportCaptureSchemasCommand command(0, 1);
    ASSERT_EQ(command.Build(source.get()), 0);
    // The statement is fixed by Build, before anything is sent, and the request received below
    // must carry the same text.
    EXPECT_EQ(command.GetImportSQL(), source->getImportCaptureSchemasSQL());
    ASSERT_EQ(run(command), 0);
    const auto got = requests(AGENT_IMPORT_CAPTURE_SCHEMAS);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].at("stmt1"), source->getImportCaptureSchemasSQL().toAscii());
    EXPECT_EQ(got[0].at("name"), "Invalid");
    // One start and one end record are expected, so the command is logged as a complete run
    // although its type name is "Invalid".
    for (ServerLogKind kind : {kLogCommandStart, kLogCommandEnd}) {
        const auto records = ofKind(kind);
        ASSERT_EQ(records.size(), 1u) << kind;
        EXPECT_EQ(records[0].CLSubCommand.toAscii(), "Invalid") << kind;
    }
}

TEST_F(ImportCommands, ColumnAndKeyImportsSendTheirListsOnceHoweverOftenFormatted) {
    ZQPrimaryKeyData pk;
    pk.SetTableOwner(u"S");
    pk.SetTableName(u"T");
    ZQForeignKeyData fk;
    fk.SetFKTableOwner(u"S");
    fk.SetFKTableName(u"U");
    ZQBOName bo;
    ZQImportColumnDataCommand columns(listOf({tableFilter("S", "T"), tableFilter("S", "U")}), 0, 1);
    ZQImportColumnInfoCommand info(listOf({tableFilter("S", "T")}), 0, 7, 1);
    ZQImportPrimaryKeyCommand primary(listOf({pk}), 0, 1);
    // The same foreign key is passed twice on purpose: the list is sent as given, with two entries
    // and no removal of duplicates.
    ZQImportForeignKeyCommand foreign(listOf({fk, fk}), 0, 1);
    ZQImportSAPBODetailsCommand details(listOf({bo, bo, bo}), 0, 1);
    // An empty list is no error: Build and FormatMessage succeed and the request holds no business
    // objects.
    ZQImportSAPBODetailsCommand noDetails({}, 0, 1);
    // The sent function picks the message list in which the command's entries must land. Both
    // column imports use TableList and differ in their subcommand.
    const struct {
        ZQabsIRCommand* command;
        int code;
        std::function<std::size_t(const ZQAgentMessage&)> sent;
        std::size_t count;
    } cases[] = {
        {&columns, AGENT_IMPORT_COLUMNS, [](const ZQAgentMessage& m) { return m.TableList.entries(); }, 2},
        {&info, AGENT_IMPORT_COLUMNS_INFORMATION, [](const ZQAgentMessage& m) { return m.TableList.entries(); }, 1},
        {&primary, AGENT_IMPORT_PRIMARY_KEY, [](const ZQAgentMessage& m) { return m.PrimaryKeyList.entries(); }, 1},
        {&foreign, AGENT_IMPORT_FOREIGN_KEYS, [](const ZQAgentMessage& m) { return m.ForeignKeyList.entries(); }, 2},
        {&details, AGENT_IMPORT_SAP_BO_DETAILS, [](const ZQAgentMessage& m) { return m.GetBONameList().entries(); }, 3},
        {&noDetails, AGENT_IMPORT_SAP_BO_DETAILS, [](const ZQAgentMessage& m) { return m.GetBONameList().entries(); },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command->GetTypeName().toAscii());
        ASSERT_EQ(c.command->Build(source.get()), 0);
        // A second formatting must replace the list and not add to it. If FormatMessage appended
        // to what the first call left, the column import with its two tables would show 4 entries
        // on send 2.
        for (int send = 1; send <= 2; ++send) {
            ASSERT_EQ(c.command->FormatMessage(there, server->queue), 0);
            EXPECT_EQ(c.command->GetAgentMessage().GetSubCommand(), c.code);
            EXPECT_EQ(c.sent(c.command->GetAgentMessage()), c.count) << "send " << send;
        }
    }
    // The 7 is the third constructor argument of the column information import, which travels as
    // the message's filter flag.
    EXPECT_EQ(info.GetAgentMessage().GetFilterFlag(), 7);
}

TEST_F(ImportCommands, TheSAPAndWebTrafficImportsCarryTheSourcesConnectTexts) {
    // Must be set before the table of cases is filled, because the expected connect texts are read
    // from the source at that moment.
    source->setSAPLogonParam(u"ASHOST=sap1 SYSNR=00 CLIENT=100 USER=sapuser PASSWD=Sap-Pw-5");
    ZQImportSAPBONamesCommand names(0, 1);
    ZQImportSAPBODetailsCommand details({}, 0, 1);
    ZQImportYXNDataCommand web(0, 1);
    const struct {
        ZQabsIRCommand* command;
        int code;
        ZQSTRING text;
    } cases[] = {{&names, AGENT_IMPORT_SAP_BO_NAMES, source->sync_getSAPConnectString()},
                 {&details, AGENT_IMPORT_SAP_BO_DETAILS, source->sync_getSAPConnectString()},
                 {&web, AGENT_IMPORT_YXN_DATA, source->sync_getYXNLogonParm()}};
    // Two empty texts would compare equal and prove nothing, so the expected ones are checked
    // first. The second case has the same text as the first and needs no check of its own.
    ASSERT_FALSE(cases[0].text.empty());
    ASSERT_FALSE(cases[2].text.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command->GetTypeName().toAscii());
        ASSERT_EQ(formatted(*c.command, *source), 0);
        EXPECT_EQ(c.command->GetAgentMessage().GetSubCommand(), c.code);
        EXPECT_EQ(c.command->GetAgentMessage().SourceDBConnectString, c.text);
    }
}

// A scratch source of the back end under test where its catalogue
// functions find it: tables zqorders (key id) and zqlines (key lid, a
// foreign key oid to zqorders), and a view zqbig over zqorders.
class ImportCommandsOnAgent : public commandtest::CommandDatabase {
protected:
    void SetUp() override {
        CommandDatabase::SetUp();
        // These are the names as the SQL statements use them. The filters of the imports take the
        // bare table name with the catalogue schema beside it, as ours() builds them.
        orders = scratch.catalogued("zqorders");
        lines = scratch.catalogued("zqlines");
        // An empty result means that all statements ran. Their order is needed: zqlines refers to
        // zqorders and the view selects from it.
        ASSERT_EQ(scratch.run({"CREATE TABLE " + orders + " (id INTEGER NOT NULL PRIMARY KEY, item VARCHAR(20))",
                               "CREATE TABLE " + lines +
                                   " (lid INTEGER NOT NULL PRIMARY KEY, oid INTEGER "
                                   "REFERENCES " +
                                   orders + " (id), qty INTEGER)",
                               "CREATE VIEW " + scratch.catalogued("zqbig") + " AS SELECT id, item FROM " + orders +
                                   " WHERE id > 10"}),
                  "");
        // Uses the data source and login of the scratch database, so that the agent opens the
        // database in which the tables were just made.
        sourceIR = resource({.name = "SOURCE",
                             .dbName = scratch.dataSource(),
                             .userId = scratch.userId(),
                             .password = scratch.password()});
        startAgent();
    }

    // The import between a connect to the source and a disconnect.
    ZQRC onSource(ZQabsIRCommand& import) {
        // All three commands go in one list, so the import runs on the connection made just before
        // it. The reply stays in the import's agent message, where the tests read it after this
        // returns.
        ZQConnectToSourceCommand connect(0, 1);
        ZQDisconnectFromSourceCommand disconnect(2, 0);
        return runResourceList({&connect, &import, &disconnect}, sourceIR.get());
    }

    ZQTableNameData ours(const std::string& table) const { return tableFilter(scratch.catalogueSchema(), table); }

    ScratchAgentDatabases scratch;
    std::string orders, lines;
    std::unique_ptr<InformationResource> sourceIR;
};

TEST_F(ImportCommandsOnAgent, TheTableNameImportReturnsTheTablesAndTheViewOnlyWithBitFour) {
    // Bit 1 asks for tables and bit 4 for views, so 5 returns the union of the other two results.
    const struct {
        std::int32_t flag;
        std::set<std::string> expected;  // name:type
    } cases[] = {{1, {"zqlines:TABLE", "zqorders:TABLE"}},
                 {5, {"zqbig:VIEW", "zqlines:TABLE", "zqorders:TABLE"}},
                 {4, {"zqbig:VIEW"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        // The pattern zq% keeps other tables of the schema out of the result. The names are
        // gathered in a set, so the order in which the catalogue lists them does not matter.
        ZQImportTableNamesCommand import(listOf({ours("zq%")}), {}, c.flag, 0, 1);
        ASSERT_EQ(onSource(import), 0);
        std::set<std::string> got;
        // The list that carried the filter to the agent holds the rows of the reply after the run.
        const RWTValSlist<ZQTableNameData>& tables = import.GetAgentMessage().TableList;
        for (std::size_t i = 0; i < tables.entries(); ++i) {
            got.insert(tables[i].GetTableName().toAscii() + ":" + std::string(tables[i].GetTypeName().toAscii()));
            EXPECT_EQ(tables[i].GetQualifier().toAscii(), scratch.catalogueSchema());
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(ImportCommandsOnAgent, TheColumnImportsReturnTheColumnsWithTheirTypeSymbols) {
    ZQImportColumnDataCommand columns(listOf({ours("zqorders"), ours("zqlines")}), 0, 1);
    ZQImportColumnInfoCommand info(listOf({ours("zqorders"), ours("zqlines")}), 0, 0, 1);
    // Both commands must return the same columns, so they share one set of checks. The keys are
    // checked after the loop, on the information import.
    for (ZQabsIRCommand* import : {static_cast<ZQabsIRCommand*>(&columns), static_cast<ZQabsIRCommand*>(&info)}) {
        SCOPED_TRACE(import->GetTypeName().toAscii());
        ASSERT_EQ(onSource(*import), 0);
        const RWTValSlist<ZQAttributeData>& got = import->GetAgentMessage().InputDataList;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < got.entries(); ++i) {
            const ZQAttributeData& c = got[i];
            names.push_back(c.GetTableName().toAscii() + "." + std::string(c.GetColumnName().toAscii()));
            // The one column that is neither an integer nor a key. Its declaration VARCHAR(20)
            // must give 20 digits and nullable, while the type may be the narrow or the wide form.
            if (c.GetColumnName() == u"item") {
                EXPECT_THAT(c.SQLType, testing::AnyOf(SQL_VARCHAR, SQL_WVARCHAR));
                EXPECT_EQ(c.PrecDigits, 20);
                EXPECT_EQ(c.IsNull, 1);
            } else {
                EXPECT_EQ(c.SQLType, SQL_INTEGER) << names.back();
            }
        }
        // A vector, because the order counts here: tables as they were asked for, then columns as
        // they were declared. Two from zqorders and three from zqlines make five.
        EXPECT_EQ(names, (std::vector<std::string>{"zqorders.id", "zqorders.item", "zqlines.lid", "zqlines.oid",
                                                   "zqlines.qty"}));
    }
    // With the keys: the two primary keys and the one foreign key.
    ASSERT_EQ(info.GetPrimaryKeyData().entries(), 2u);
    EXPECT_EQ(info.GetPrimaryKeyData()[0].GetColumn_Name().toAscii(), "id");
    EXPECT_EQ(info.GetPrimaryKeyData()[1].GetColumn_Name().toAscii(), "lid");
    ASSERT_EQ(info.GetForeignKeyData().entries(), 1u);
    EXPECT_EQ(info.GetForeignKeyData()[0].GetFKColumn_Name().toAscii(), "oid");
    EXPECT_EQ(info.GetColumnData().entries(), 5u);
}

TEST_F(ImportCommandsOnAgent, TheKeyImportsReturnThePrimaryKeyAndTheForeignKey) {
    ZQPrimaryKeyData askedKey;
    askedKey.SetTableOwner(ZQSTRING(scratch.catalogueSchema()));
    askedKey.SetTableName(u"zqorders");
    ZQImportPrimaryKeyCommand primary(listOf({askedKey}), 0, 1);
    ASSERT_EQ(onSource(primary), 0);
    const RWTValSlist<ZQPrimaryKeyData>& keys = primary.GetAgentMessage().PrimaryKeyList;
    // The list went out with one asked table and comes back with one key column, as zqorders has a
    // single-column key.
    ASSERT_EQ(keys.entries(), 1u);
    EXPECT_EQ(keys[0].GetTable_Name().toAscii(), "zqorders");
    EXPECT_EQ(keys[0].GetColumn_Name().toAscii(), "id");
    EXPECT_EQ(keys[0].Key_Seq, 1);
    // The underscore separates two fields: GetTable_Name is the name the catalogue returned,
    // GetTableName the one in the request.
    EXPECT_EQ(keys[0].GetTableName().toAscii(), "zqorders") << "the asked table names are carried on";

    // The question is put from the referring side: just the owner and name of zqlines are set, and
    // the referenced table and column must come from the catalogue.
    ZQForeignKeyData askedForeign;
    askedForeign.SetFKTableOwner(ZQSTRING(scratch.catalogueSchema()));
    askedForeign.SetFKTableName(u"zqlines");
    ZQImportForeignKeyCommand foreign(listOf({askedForeign}), 0, 1);
    ASSERT_EQ(onSource(foreign), 0);
    const RWTValSlist<ZQForeignKeyData>& pairs = foreign.GetAgentMessage().ForeignKeyList;
    ASSERT_EQ(pairs.entries(), 1u);
    EXPECT_EQ(pairs[0].GetPKTable_Name().toAscii(), "zqorders");
    EXPECT_EQ(pairs[0].GetPKColumn_Name().toAscii(), "id");
    EXPECT_EQ(pairs[0].GetFKTable_Name().toAscii(), "zqlines");
    EXPECT_EQ(pairs[0].GetFKColumn_Name().toAscii(), "oid");
    EXPECT_EQ(pairs[0].Key_Seq, 1);

    // A table without a key: an empty list comes back.
    askedKey.SetTableName(u"zqbig");
    // The asked key keeps its owner and now names the view. The run still succeeds, so a caller
    // tells a missing key by the empty list and not by the result code.
    ZQImportPrimaryKeyCommand none(listOf({askedKey}), 0, 1);
    ASSERT_EQ(onSource(none), 0);
    EXPECT_TRUE(none.GetAgentMessage().PrimaryKeyList.isEmpty());
}

}  // namespace
