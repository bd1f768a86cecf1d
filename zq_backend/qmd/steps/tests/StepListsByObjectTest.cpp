// The steps in a relation to another object: subject, process, cube,
// program, column, primary key, table; and a step's children.
#include <sql.h>
#include <sqlext.h>

#include <string>

#include "DispatchReads.h"
#include "listtesting.h"

using namespace steptest;

namespace {

class StepListsByObject : public StepListDatabase {
protected:
    // An id that no stored object has: the lists read relation rows only.
    static std::string other(int n) { return "90000000" + std::to_string(10 + n); }
};

TEST_F(StepListsByObject, EachListFollowsItsRelationRows) {
    auto s1 = step("s1");
    auto s2 = step("s2");
    auto s3 = step("s3");
    const std::string subject = other(1), process = other(2), cube = other(3);
    relate("COLL_TO_BV", subject, idOf(*s2));
    relate("COLL_TO_BV", subject, idOf(*s1));
    relate("Process_TO_BV", process, idOf(*s3));
    relate("Process_TO_BV", process, idOf(*s1));
    relate("BV_TO_OLAPCube", idOf(*s2), cube);
    // A row the other way round does not count.
    relate("BV_TO_OLAPCube", cube, idOf(*s3));

    BusinessView bv;
    DIRId id = idFrom(subject);
    EXPECT_EQ(sorted(walk(bv, bv.listFirstBySubject(id))), (Names{"s1", "s2"}));
    id = idFrom(process);
    EXPECT_EQ(walk(bv, bv.listFirstByProcess(id)), (Names{"s1", "s3"})) << "by name";
    id = idFrom(cube);
    EXPECT_EQ(walk(bv, bv.listFirstByOLAPCube(id)), Names{"s2"});
    id = idFrom(other(9));
    ZQRC end;
    EXPECT_EQ(walk(bv, bv.listFirstBySubject(id), &end), Names{});
    EXPECT_EQ(end, qmd::kNotFound);
    EXPECT_EQ(text(end.GetMethodName()), "BusinessView::listFirstBySubject");
    EXPECT_EQ(text(end.token(0)), "BusinessView");
    EXPECT_EQ(bv.listNext(), qmd::kNoListing);
}

TEST_F(StepListsByObject, AProgramsStepsComeOnceByEitherInstance) {
    auto populated = step("populated");
    auto triggering = step("triggering");
    auto both = step("both");
    auto unrelated = step("unrelated");
    const std::string program = other(1), otherProgram = other(2);
    int n = 10;
    auto instance = [&](const BusinessView& bv, const char* stepRel, const char* instRel, const std::string& prog) {
        const std::string inst = other(++n);
        relate(stepRel, idOf(bv), inst);
        relate(instRel, inst, prog);
    };
    instance(*populated, "BV_TO_AggregFunc", "UDP_TO_AggreFuncs", program);
    instance(*triggering, "BV_TO_TrigFunc", "UDP_TO_TrigFuncs", program);
    instance(*both, "BV_TO_AggregFunc", "UDP_TO_AggreFuncs", program);
    instance(*both, "BV_TO_TrigFunc", "UDP_TO_TrigFuncs", program);
    instance(*unrelated, "BV_TO_AggregFunc", "UDP_TO_AggreFuncs", otherProgram);
    BusinessView bv;
    DIRId id = idFrom(program);
    EXPECT_EQ(sorted(walk(bv, bv.listFirstByUDP(id))), (Names{"both", "populated", "triggering"}));
}

TEST_F(StepListsByObject, ColumnsAndKeysLeadToTheStepsOfTheirConditionsAndTargets) {
    auto joins = step("joins");
    auto twice = step("twice");
    auto keyed = step("keyed");
    const std::string column = other(1), link1 = other(2), link2 = other(3), link3 = other(4);
    relate("AttLink1_TO_Attr_Rel", link1, column);
    relate("BV_TO_AttLink_Rel", link1, idOf(*joins));
    // Two conditions of one step on the same column: the step once.
    relate("AttLink1_TO_Attr_Rel", link2, column);
    relate("BV_TO_AttLink_Rel", link2, idOf(*twice));
    relate("AttLink1_TO_Attr_Rel", link3, column);
    relate("BV_TO_AttLink_Rel", link3, idOf(*twice));
    relate("AttLink2_TO_Attr_Rel", link3, other(5));

    // keyed writes a table with a foreign key to the primary key, whose
    // pair's primary-key column is the column.
    const std::string table = other(6), foreignKey = other(7), primaryKey = other(8), pair = other(9);
    relate("BV_TO_Output_DR", idOf(*keyed), table);
    relate("DR_TO_ForeignKey_Rel", table, foreignKey);
    relate("PrimK_TO_ForeignK", foreignKey, primaryKey);
    relate("KeyMap_TO_ForeignKey", pair, foreignKey);
    relate("Attr_TO_PKeyMap_Rel", pair, column);
    // Only the foreign-key side of a pair: no step.
    const std::string fkOnly = other(10);
    relate("Attr_TO_FKeyMap_Rel", pair, fkOnly);

    BusinessView bv;
    DIRId id = idFrom(column);
    EXPECT_EQ(sorted(walk(bv, bv.listFirstByJoinAttr1(id))), (Names{"joins", "twice"}));
    EXPECT_EQ(walk(bv, bv.listFirstByJoinAttr2(id)), Names{});
    EXPECT_EQ(walk(bv, bv.listFirstByForeignKey(id)), Names{"keyed"});
    id = idFrom(other(5));
    EXPECT_EQ(walk(bv, bv.listFirstByJoinAttr2(id)), Names{"twice"});
    id = idFrom(fkOnly);
    EXPECT_EQ(bv.listFirstByForeignKey(id), qmd::kNotFound);
    id = idFrom(primaryKey);
    EXPECT_EQ(walk(bv, bv.listFirstByPrimaryKey(id)), Names{"keyed"});
}

TEST_F(StepListsByObject, ManagedAndHiddenTables) {
    auto src = warehouse("SRC", "DB", "H");
    auto t = table(*src, "S.T");
    auto manager = step("manager");
    auto hider = step("hider");
    auto writer = step("writer");
    relate("BV_TO_UDPManagedDR", idOf(*manager), idOf(*t));
    relate("BV_TO_Hidden_DR", idOf(*hider), idOf(*t));
    target(*writer, *t);
    BusinessView bv;
    EXPECT_EQ(walk(bv, bv.listFirstByUDPManagedDR(t.get())), Names{"manager"});
    EXPECT_EQ(walk(bv, bv.listFirstByHiddenDR(t.get())), Names{"hider"});
    EXPECT_EQ(bv.listFirstByUDPManagedDR(nullptr), qmd::kNoDefinitionToList);
    EXPECT_EQ(bv.listFirstByHiddenDR(nullptr), qmd::kNoDefinitionToList);
}

TEST_F(StepListsByObject, TheChildrenWriteWhatTheStepReads) {
    auto src = warehouse("SRC", "DB", "H");
    auto in1 = table(*src, "S.IN1");
    auto in2 = table(*src, "S.IN2");
    auto out = table(*src, "S.OUT");
    auto parent = step("parent");
    source(*parent, *in1);
    source(*parent, *in2);
    target(*parent, *in1);  // reads its own target: still not its own child
    auto writer = step("writer");
    target(*writer, *in1);
    auto manager = step("manager");
    relate("BV_TO_UDPManagedDR", idOf(*manager), idOf(*in2));
    auto both = step("both");  // writes both inputs: once
    target(*both, *in1);
    relate("BV_TO_UDPManagedDR", idOf(*both), idOf(*in2));
    auto coReader = step("co-reader");  // reads the same table: no child
    source(*coReader, *in1);
    target(*coReader, *out);
    BusinessView bv;
    EXPECT_EQ(sorted(walk(bv, bv.listFirstChildBV(parent.get()))), (Names{"both", "manager", "writer"}));
    EXPECT_EQ(bv.listFirstChildBV(writer.get()), qmd::kNotFound);
    EXPECT_EQ(bv.listFirstChildBV(nullptr), qmd::kNoDefinitionToList);
}

// Inside a dispatch's keep, a step's children answer as the statement does;
// a step whose links and whose input tables' links, as the keep read them,
// show no other writer of its inputs gets the empty list without a
// statement: a writer linked behind the process's back (raw ODBC, as
// another program would) shows only after the keep ends.
TEST_F(StepListsByObject, InsideADispatchKeepTheChildrenAnswerAsTheStatementFromTheLinks) {
    auto src = warehouse("SRC", "DB", "H");
    auto in1 = table(*src, "S.IN1");
    auto in2 = table(*src, "S.IN2");
    auto out = table(*src, "S.OUT");
    auto parent = step("parent");
    source(*parent, *in1);
    auto writer = step("writer");
    target(*writer, *in1);
    auto manager = step("manager");
    relate("BV_TO_UDPManagedDR", idOf(*manager), idOf(*in1));
    auto lone = step("lone");  // reads what only it writes
    source(*lone, *in2);
    target(*lone, *in2);
    auto reader = step("reader");  // reads what a step of no row writes
    source(*reader, *out);
    relate("BV_TO_Output_DR", "9000000099", idOf(*out));
    auto none = step("none");  // reads nothing
    // The names listed and how the list ended: code, method, tokens.
    auto outcome = [](BusinessView* of) {
        BusinessView bv;
        ZQRC end;
        std::string out;
        for (const std::string& name : sorted(walk(bv, bv.listFirstChildBV(of), &end))) out += name + " ";
        return out + "| " + std::to_string(end.GetCode()) + " " + text(end.GetMethodName()) + " " +
               text(end.token(0)) + " " + text(end.token(1));
    };
    BusinessView* const parents[] = {parent.get(), lone.get(), reader.get(), none.get(), writer.get()};
    for (BusinessView* of : parents) {
        const std::string outside = outcome(of);
        auto keep = DispatchReads::make();
        const DispatchReads::Scope scope(keep);
        EXPECT_EQ(outcome(of), outside) << "the first list of a keep, of " << text(of->getName());
        EXPECT_EQ(outcome(of), outside) << "again, of " << text(of->getName());
    }
    ASSERT_EQ(outcome(lone.get()).substr(0, 2), "| ") << "the lone step has no child";
    auto keep = DispatchReads::make();
    {
        const DispatchReads::Scope scope(keep);
        // The keep reads the step's links (and its tables') with another list.
        BusinessView cascades;
        ASSERT_EQ(cascades.listFirstByPostCascade(lone.get()), qmd::kNotFound);
        const std::string sql = "INSERT INTO " + text(db.table("relationship")) +
                                " (relation_name, source_rztid, target_rztid) VALUES ('BV_TO_Output_DR', '" +
                                idOf(*writer) + "', '" + idOf(*in2) + "')";
        SQLHSTMT statement = SQL_NULL_HSTMT;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, db.connection().handle(), &statement)));
        const SQLRETURN inserted =
            SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        ASSERT_TRUE(SQL_SUCCEEDED(inserted));
        EXPECT_EQ(outcome(lone.get()).substr(0, 2), "| ") << "from the links as the dispatch read them";
    }
    keep->end();
    EXPECT_EQ(outcome(lone.get()).substr(0, 9), "writer | ");
}

TEST_F(StepListsByObject, ASecondListReplacesAnUnfinishedOne) {
    auto s1 = step("s1");
    auto s2 = step("s2");
    auto s3 = step("s3");
    const std::string process = other(1), subject = other(2);
    relate("Process_TO_BV", process, idOf(*s1));
    relate("Process_TO_BV", process, idOf(*s2));
    relate("COLL_TO_BV", subject, idOf(*s3));
    BusinessView bv;
    DIRId pid = idFrom(process), sid = idFrom(subject);
    ASSERT_EQ(bv.listFirstByProcess(pid), 0);
    EXPECT_EQ(walk(bv, bv.listFirstBySubject(sid)), Names{"s3"});
}

}  // namespace
