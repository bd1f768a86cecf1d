// The trees the executors walk: types as value types with their lengths
// resolved, names folded, defaults and generation as parsed pieces,
// constraints, options and storage clauses in their fields.
#include <gtest/gtest.h>

#include <string>

#include "ddltypes.h"
#include "kvtnumbers.h"
#include "sqlfront.h"

namespace {

using namespace kvt::sqlfront;

// Parses complete statements and compares the resulting trees field by field, so that a change in
// what the parser stores shows up here. The tests get their trees through this helper, which names
// the statement type they expect. It records a failure when the text is refused or gives another
// kind of statement, and then hands back an empty tree. Some tests also turn the tree back into
// text with toCanonicalText or generationText, which ties the printed form to the parsed one. The
// tests share no state and can run in any order.
template <class T>
T parsed(const std::string& text) {
    const ParseResult r = parseStatement(text);
    EXPECT_TRUE(r) << text << ": refused at " << r.error.token << ", expected " << r.error.expected;
    // A refused result must not be dereferenced below. EXPECT_TRUE only records the failure and
    // lets the function run on, so the return is needed.
    if (!r) return {};
    EXPECT_TRUE(std::holds_alternative<T>(*r.statement)) << text;
    // Asked a second time because the expectation above does not stop the function, and std::get
    // throws when the variant holds another type.
    return std::holds_alternative<T>(*r.statement) ? std::get<T>(*r.statement) : T{};
}

TEST(SqlFrontParseTree, ColumnTypes) {
    // The columns stand in the order of the rows of `expected`, which are matched to them by
    // position alone.
    const CreateTable t = parsed<CreateTable>(
        "create table adm.t (a char, b varchar(40) for bit data, c decimal(9), d numeric(31,31), e blob(2M), "
        "f dbclob(1k), g float, h long varchar, i graphic(3), j datalink, k clob(1G))");
    EXPECT_EQ(t.table.schema, "ADM");
    EXPECT_EQ(t.table.name, "T");
    const struct {
        int32_t valueType;
        // The length with its unit worked in: 2M is 2 * 1048576 and 1k is 1024. A plain char has
        // length 1, while float, long varchar and datalink, written without a length, have 0.
        int64_t length;
        // Zero when only the precision is written, as for decimal(9).
        int32_t scale;
        bool forBitData;
    } expected[] = {
        {SQLV_TYPE_CHAR, 1, 0, false},          {SQLV_TYPE_VARCHAR, 40, 0, true},
        {SQLV_TYPE_DECIMAL, 9, 0, false},       {SQLV_TYPE_DECIMAL, 31, 31, false},
        {SQLV_TYPE_BLOB, 2 << 20, 0, false},    {SQLV_TYPE_DBCLOB, 1024, 0, false},
        {SQLV_TYPE_DOUBLE, 0, 0, false},        {SQLV_TYPE_LONG_VARCHAR, 0, 0, false},
        {SQLV_TYPE_GRAPHIC, 3, 0, false},       {SQLV_TYPE_DATALINK, 0, 0, false},
        {SQLV_TYPE_CLOB, int64_t{1} << 30, 0, false},
    };
    // The loop indexes `expected` by column, so a differing count has to end the test first.
    ASSERT_EQ(t.columns.size(), std::size(expected));
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const DataType& type = t.columns[i].type;
        EXPECT_EQ(type.valueType, expected[i].valueType) << t.columns[i].name;
        EXPECT_EQ(type.length, expected[i].length) << t.columns[i].name;
        EXPECT_EQ(type.scale, expected[i].scale) << t.columns[i].name;
        EXPECT_EQ(type.forBitData, expected[i].forBitData) << t.columns[i].name;
    }
    // The longest length a LOB can be written with survives the units.
    EXPECT_EQ(parsed<CreateTable>("CREATE TABLE T (A BLOB(2147483647 G))").columns[0].type.length,
              int64_t{INT32_MAX} << 30);
}

// Every spelling of valuetypes.def, with a length where its form takes one,
// reads as its value type and prints with the type's own name.
TEST(SqlFrontParseTree, EverySpellingOfEveryType) {
    // Walks the parser's own table, so a spelling added there is tested without a change here.
    for (const TypeSpelling& s : typeSpellings()) {
        // Precision takes two numbers, Lob a number with a unit and None nothing; the remaining
        // forms take one plain length.
        const std::string length = s.form == LengthForm::Precision ? "(9,2)"
                                   : s.form == LengthForm::Lob    ? "(3K)"
                                   : s.form == LengthForm::None   ? ""
                                                                  : "(7)";
        const std::string text = "CREATE TABLE T (A " + std::string(s.spelling) + length + ")";
        const CreateTable t = parsed<CreateTable>(text);
        ASSERT_EQ(t.columns.size(), 1u) << text;
        const DataType& type = t.columns[0].type;
        EXPECT_EQ(type.valueType, s.valueType) << text;
        // Looked up by value type rather than by spelling, so two spellings of one type are held
        // to the same entry.
        const TypeWriting w = typeWriting(s.valueType);
        EXPECT_EQ(w.form, s.form) << text << ": every spelling of a type has its form";
        // The printed text starts with the type's own name even when the column was declared with
        // another spelling of it.
        const std::string printed = toCanonicalText(type);
        EXPECT_TRUE(printed.starts_with(w.name)) << printed;
        // The expected length follows the text built above: 9 from "(9,2)", 3 * 1024 = 3072 from
        // "(3K)", 7 from "(7)", and the table's default length where nothing was written.
        EXPECT_EQ(type.length, s.form == LengthForm::Precision ? 9 : s.form == LengthForm::Lob ? 3072
                               : s.form == LengthForm::None   ? s.defaultLength : 7)
            << text;
    }
}

TEST(SqlFrontParseTree, DefaultsAreParsedPieces) {
    // Each column shows another form of default. E has the bare keyword with nothing after it,
    // which must stay distinct from the explicit NULL of D.
    const CreateTable t = parsed<CreateTable>(
        "CREATE TABLE T (A VARCHAR(5) WITH DEFAULT 'x', B INTEGER DEFAULT -5, C TIMESTAMP WITH DEFAULT CURRENT "
        "TIMESTAMP, D INTEGER WITH DEFAULT NULL, E INTEGER WITH DEFAULT, F DATE WITH DEFAULT DATE('2000-01-01'), "
        "G CHAR(8) WITH DEFAULT USER)");
    // Goes through two optionals: the outer one is set when a default clause was written, the
    // inner one when a value follows the keyword. Column E has no inner value and is therefore
    // checked below without this helper.
    const auto value = [&](size_t i) { return *t.columns[i].options.defaultValue->value; };
    EXPECT_EQ(value(0).kind, ExprKind::Literal);
    EXPECT_EQ(value(0).literal, LiteralKind::String);
    // The text of a string literal is its content, without the quotes.
    EXPECT_EQ(value(0).text, "x");
    EXPECT_EQ(value(1).literal, LiteralKind::Integer);
    // The sign belongs to the literal's text; there is no separate negation around a 5.
    EXPECT_EQ(value(1).text, "-5");
    // The two words CURRENT TIMESTAMP become a single special register.
    EXPECT_EQ(value(2).specialRegister, SpecialRegister::CurrentTimestamp);
    EXPECT_EQ(value(3).kind, ExprKind::Null);
    EXPECT_FALSE(t.columns[4].options.defaultValue->value.has_value()) << "the type's own default";
    EXPECT_EQ(value(5).kind, ExprKind::Function);
    // A function keeps its name in `names` and its arguments in `operands`, here one string
    // literal.
    EXPECT_EQ(value(5).names, std::vector<std::string>{"DATE"});
    EXPECT_EQ(value(5).operands.at(0).text, "2000-01-01");
    EXPECT_EQ(value(6).specialRegister, SpecialRegister::User);
    EXPECT_FALSE(t.columns[0].options.notNull);
}

TEST(SqlFrontParseTree, GeneratedColumns) {
    // Covers both uses of the clause: A and B are identity columns, C and D are computed from an
    // expression.
    const CreateTable t = parsed<CreateTable>(
        "CREATE TABLE T (A INTEGER GENERATED ALWAYS AS IDENTITY (START WITH 100 INCREMENT BY 10 CACHE 50), "
        "B INTEGER GENERATED BY DEFAULT AS IDENTITY, C INTEGER GENERATED ALWAYS AS (a * 2), "
        "D INTEGER GENERATED ALWAYS AS ( /* twice */ (c1+c2) -- and so on\n ))");
    const Generation& a = *t.columns[0].options.generated;
    EXPECT_TRUE(a.always);
    EXPECT_TRUE(a.identity);
    // The start and the increment are kept as text, the cache size as a number.
    EXPECT_EQ(a.identityOptions.startWith, "100");
    EXPECT_EQ(a.identityOptions.incrementBy, "10");
    EXPECT_EQ(a.identityOptions.cache, 50);
    EXPECT_FALSE(a.identityOptions.noCache);
    const Generation& b = *t.columns[1].options.generated;
    EXPECT_FALSE(b.always);
    // Equal to freshly made options, so nothing is filled in for what the statement leaves out.
    EXPECT_EQ(b.identityOptions, IdentityOptions{}) << "the engine's own attributes";
    const Generation& c = *t.columns[2].options.generated;
    EXPECT_FALSE(c.identity);
    EXPECT_EQ(c.expression->op, ExprOp::Multiply);
    // The catalog keeps the expression as written, comments around it off;
    // a tree made in code has only its canonical text.
    EXPECT_EQ(generationText(c), "AS (a * 2)");
    // The outer parentheses are written anew around the expression. The comments beside it go, but
    // the inner parentheses and the missing blanks around the plus sign stay as typed.
    EXPECT_EQ(generationText(*t.columns[3].options.generated), "AS ((c1+c2))");
    // Shares the expression of C but has no written text, so generationText has to print the tree.
    // That shows in the folded and quoted "A" where the statement had a plain a.
    Generation made;
    made.expression = c.expression;
    EXPECT_EQ(generationText(made), "AS (\"A\" * 2)");
    EXPECT_EQ(made, c) << "the written text takes no part in comparing trees";
}

TEST(SqlFrontParseTree, Constraints) {
    const CreateTable t = parsed<CreateTable>(
        "CREATE TABLE T (ID INTEGER NOT NULL CONSTRAINT PK PRIMARY KEY, P INTEGER REFERENCES PARENT ON DELETE "
        "CASCADE, Q INTEGER CHECK (Q > 0), CONSTRAINT UQ UNIQUE (P, Q), FOREIGN KEY (P, Q) REFERENCES S.PQ (X, Y) "
        "ON UPDATE RESTRICT)");
    // A constraint written with a column is stored in that column's options, not in the table's
    // list. NOT NULL is a flag of its own, so the primary key is entry 0 although it is written
    // second.
    const Constraint& pk = t.columns[0].options.constraints.at(0);
    EXPECT_EQ(pk.name, "PK");
    EXPECT_EQ(pk.kind, ConstraintKind::PrimaryKey);
    // A column's constraint names no columns in the text; the parser enters the column it belongs
    // to, so both places can be read alike.
    EXPECT_EQ(pk.columns, std::vector<std::string>{"ID"});
    EXPECT_TRUE(t.columns[0].options.notNull);
    const Constraint& fk = t.columns[1].options.constraints.at(0);
    EXPECT_EQ(fk.kind, ConstraintKind::ForeignKey);
    EXPECT_EQ(fk.columns, std::vector<std::string>{"P"});
    EXPECT_EQ(fk.references.name, "PARENT");
    EXPECT_TRUE(fk.referencedColumns.empty()) << "the parent's primary key";
    EXPECT_EQ(fk.onDelete, ReferentialAction::Cascade);
    // The action when no ON UPDATE is written.
    EXPECT_EQ(fk.onUpdate, ReferentialAction::NoAction);
    EXPECT_EQ(t.columns[2].options.constraints.at(0).kind, ConstraintKind::Check);
    // Only the two constraints written as table elements count here; the three written with
    // columns do not.
    ASSERT_EQ(t.constraints.size(), 2u);
    EXPECT_EQ(t.constraints[0].name, "UQ");
    EXPECT_EQ(t.constraints[0].columns, (std::vector<std::string>{"P", "Q"}));
    EXPECT_EQ(t.constraints[1].references.schema, "S");
    // The referenced columns keep their written order, since they pair by position with the P and
    // Q of the key.
    EXPECT_EQ(t.constraints[1].referencedColumns, (std::vector<std::string>{"X", "Y"}));
    EXPECT_EQ(t.constraints[1].onUpdate, ReferentialAction::Restrict);
}

TEST(SqlFrontParseTree, NamesFoldAsTheEngineFolds) {
    const CreateTable t = parsed<CreateTable>(
        "CREATE TABLE \"adm\".Orders (\"Mixed Case\" INTEGER, plain INTEGER, \"WITH\"\"QUOTE\" INTEGER) IN ts1");
    // A quoted name keeps its letter case, an unquoted one becomes upper case. The schema and the
    // table of one qualified name are treated separately, as "adm".Orders shows.
    EXPECT_EQ(t.table.schema, "adm");
    EXPECT_EQ(t.table.name, "ORDERS");
    EXPECT_EQ(t.columns[0].name, "Mixed Case");
    EXPECT_EQ(t.columns[1].name, "PLAIN");
    // Within a quoted name two quotes stand for one, so WITH""QUOTE is stored with a single quote.
    EXPECT_EQ(t.columns[2].name, "WITH\"QUOTE");
    EXPECT_EQ(t.options.tableSpace, "TS1");
    // Printing quotes the names and doubles the inner quote again, so the printed text reads back
    // as the same names whatever their case.
    EXPECT_EQ(toCanonicalText(Statement{t}),
              R"(CREATE TABLE "adm"."ORDERS" ("Mixed Case" INTEGER, "PLAIN" INTEGER, "WITH""QUOTE" INTEGER) IN "TS1")");
}

TEST(SqlFrontParseTree, TableOptions) {
    const CreateTable t = parsed<CreateTable>(
        "CREATE TABLE T (A INT, B INT, C INT) ORGANIZE BY DIMENSIONS (A, (B, C)) VALUE COMPRESSION "
        "PARTITIONING KEY (A) DATA CAPTURE CHANGES LONG IN L1 NOT LOGGED INITIALLY");
    // One inner list for each dimension: A alone becomes a list of one, while (B, C) is one
    // dimension made of two columns.
    EXPECT_EQ(t.options.dimensions, (std::vector<std::vector<std::string>>{{"A"}, {"B", "C"}}));
    EXPECT_TRUE(t.options.valueCompression);
    EXPECT_EQ(t.options.partitioningKey, std::vector<std::string>{"A"});
    // The key was given without USING HASHING, and the flag records whether those words were
    // written.
    EXPECT_FALSE(t.options.usingHashing);
    EXPECT_EQ(t.options.dataCapture, DataCapture::Changes);
    EXPECT_EQ(t.options.longTableSpace, "L1");
    // LONG IN names only the space for long data; with no plain IN clause the table's own space
    // stays empty.
    EXPECT_TRUE(t.options.tableSpace.empty());
    EXPECT_TRUE(t.options.notLoggedInitially);
}

TEST(SqlFrontParseTree, TableSpaces) {
    const CreateTableSpace s = parsed<CreateTableSpace>(
        "CREATE USER TEMPORARY TABLESPACE TS PAGESIZE 16 K MANAGED BY DATABASE USING (FILE '/d/a' 10 M, DEVICE "
        "'/dev/b' 500) ON DBPARTITIONNUM (1 TO 3, 7) EXTENTSIZE 64 K PREFETCHSIZE 8 OVERHEAD 7.5 "
        "DROPPED TABLE RECOVERY ON");
    EXPECT_EQ(s.kind, TableSpaceKind::UserTemporary);
    // The page size is resolved to bytes, 16 * 1024. The other sizes below keep their number and
    // unit as written.
    EXPECT_EQ(s.pageSize, 16384);
    EXPECT_TRUE(s.managedByDatabase);
    // Both containers come from one USING list and share its partition clause, so they form one
    // group.
    ASSERT_EQ(s.groups.size(), 1u);
    const ContainerGroup& g = s.groups[0];
    EXPECT_EQ(g.containers[0].kind, ContainerKind::File);
    EXPECT_EQ(g.containers[0].name, "/d/a");
    EXPECT_EQ(g.containers[0].size, (StorageSize{10, SizeUnit::M}));
    EXPECT_EQ(g.containers[1].kind, ContainerKind::Device);
    // A size without a unit counts pages.
    EXPECT_EQ(g.containers[1].size, (StorageSize{500, SizeUnit::Pages}));
    // Both ends of a range belong to it, so the single partition 7 is stored as 7 to 7.
    EXPECT_EQ(g.partitions, (std::vector<PartitionRange>{{1, 3}, {7, 7}}));
    EXPECT_EQ(s.extentSize, (StorageSize{64, SizeUnit::K}));
    EXPECT_EQ(s.prefetchSize, (StorageSize{8, SizeUnit::Pages}));
    // 7.5 has an exact binary value, so comparing for equality is sound here.
    EXPECT_EQ(s.overhead, 7.5);
    // No TRANSFERRATE was written; the empty optional keeps that apart from a rate of zero.
    EXPECT_FALSE(s.transferRate.has_value());
    EXPECT_EQ(s.droppedTableRecovery, true);
    EXPECT_TRUE(s.bufferPool.empty());
}

TEST(SqlFrontParseTree, AlterationsInTheirOrder) {
    // The alterations follow one another without commas, and COLUMN may be left out, as in ALTER
    // E.
    const AlterTable a = parsed<AlterTable>(
        "ALTER TABLE T ADD COLUMN C INT ADD CONSTRAINT K UNIQUE (C) DROP PRIMARY KEY ALTER COLUMN D SET DEFAULT 5 "
        "ALTER E DROP DEFAULT VOLATILE");
    ASSERT_EQ(a.alterations.size(), 6u);
    // std::get throws when the entry is of another kind, so each of these lines also checks the
    // place of its alteration. The order matters: the constraint K uses the column C added just
    // before it.
    EXPECT_EQ(std::get<AddColumn>(a.alterations[0]).column.name, "C");
    EXPECT_EQ(std::get<AddConstraint>(a.alterations[1]).constraint.name, "K");
    EXPECT_EQ(std::get<DropConstraint>(a.alterations[2]).kind, DropKind::PrimaryKey);
    const AlterColumn& d = std::get<AlterColumn>(a.alterations[3]);
    EXPECT_EQ(d.change, ColumnChange::SetDefault);
    // The default of an alteration has the same shape as that of a new column, a value inside an
    // optional.
    EXPECT_EQ(d.defaultValue.value->text, "5");
    EXPECT_EQ(std::get<AlterColumn>(a.alterations[4]).change, ColumnChange::DropDefault);
    EXPECT_TRUE(std::get<SetVolatile>(a.alterations[5]).isVolatile);
}

TEST(SqlFrontParseTree, PrivilegesAndGrantees) {
    const GrantRevoke g =
        parsed<GrantRevoke>("GRANT SELECT, UPDATE (A, B) ON ADM.T TO USER JO, GROUP OPS, PUBLIC, \"PUBLIC\"");
    EXPECT_FALSE(g.revoke);
    ASSERT_EQ(g.privileges.size(), 2u);
    // The column list belongs to the privilege right before it, so it is UPDATE that is limited to
    // A and B.
    EXPECT_EQ(g.privileges[1].columns, (std::vector<std::string>{"A", "B"}));
    // ON ADM.T without a keyword for the kind of object means a table.
    EXPECT_EQ(g.objectKind, ObjectKind::Table);
    ASSERT_EQ(g.grantees.size(), 4u);
    EXPECT_EQ(g.grantees[0], (Grantee{GranteeKind::User, "JO"}));
    EXPECT_EQ(g.grantees[1], (Grantee{GranteeKind::Group, "OPS"}));
    // The unquoted word PUBLIC is a kind of grantee without a name, while the quoted one below is
    // an ordinary name with no kind given.
    EXPECT_EQ(g.grantees[2], (Grantee{GranteeKind::Public, ""}));
    EXPECT_EQ(g.grantees[3], (Grantee{GranteeKind::Unspecified, "PUBLIC"})) << "a user named PUBLIC";
}

// Heads parsed, bodies kept as written from their first token to their
// last: comments inside stay, the terminator and what follows it do not.
TEST(SqlFrontParseTree, BodiesKeptAsText) {
    // The body runs from SELECT to the last T. The comment between two of its tokens is kept, the
    // one after its last token is not.
    const CreateView v = parsed<CreateView>("CREATE VIEW V AS SELECT /* all */ * FROM T -- done\n ;  -- end");
    EXPECT_EQ(v.body, "SELECT /* all */ * FROM T");
    // The semicolons between BEGIN ATOMIC and END belong to the body; only the one after END
    // closes the statement.
    const CreateTrigger t =
        parsed<CreateTrigger>("CREATE TRIGGER TR AFTER DELETE ON T FOR EACH ROW MODE KVTSQL BEGIN ATOMIC X; Y; END;");
    EXPECT_EQ(t.event, TriggerEvent::Delete);
    EXPECT_EQ(t.body, "FOR EACH ROW MODE KVTSQL BEGIN ATOMIC X; Y; END");
    // Neither the parenthesis inside the string nor the nested pair around 1 ends the query. The
    // outer pair and the comment before its closing parenthesis are left out.
    const CreateSummaryTable s =
        parsed<CreateSummaryTable>("CREATE SUMMARY TABLE S AS ( SELECT ')' , (1) -- x\n ) DEFINITION ONLY");
    EXPECT_EQ(s.query, "SELECT ')' , (1)");
}

TEST(SqlFrontParseTree, StatementPositions) {
    // Offsets count from the start of the whole text, not of the statement, so the leading comment
    // moves them all: CREATE is at 12. The searches work because each finds its first match at the
    // piece meant.
    const std::string text = "  -- lead\n  CREATE TABLE T (A INT WITH DEFAULT 3)";
    const CreateTable t = parsed<CreateTable>(text);
    EXPECT_EQ(t.pos.offset, text.find("CREATE"));
    // Searched with the parenthesis, because a T alone would be found inside CREATE.
    EXPECT_EQ(t.table.pos.offset, text.find("T ("));
    EXPECT_EQ(t.columns[0].pos.offset, text.find("A INT"));
    EXPECT_EQ(t.columns[0].type.pos.offset, text.find("INT"));
    // The default starts at its first keyword, here WITH, while the value inside it starts at the
    // literal.
    EXPECT_EQ(t.columns[0].options.defaultValue->pos.offset, text.find("WITH"));
    EXPECT_EQ(t.columns[0].options.defaultValue->value->pos.offset, text.find('3'));
}

}  // namespace
