// Replication targets: the control columns added where missing, numbered on
// from the table's columns, typed by the kind of target; and the index
// statement named after the local time.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <regex>
#include <vector>

#include "Attribute.h"
#include "drtesting.h"
#include "queries.h"

namespace {

using drtest::DRDatabase;
using drtest::text;

// Checks which JQZSNAP_ control columns createJRAttributes adds to a replication target, and which
// index statement goes with them. A test first calls target, which stores an owner and a table and
// fills the shared ir and dr; nothing else works before that. The calls under test then run on dr,
// and controlColumns reads the outcome back from the attribute table, not from the object. One
// parameterized suite varies the sub-kind of the owner, the other the kind of target.
class DataResourceReplication : public DRDatabase {
protected:
    // A target "S.T" (or as named) of the sub-kind with columns of these
    // names, numbered 1, 2, ...
    void target(sdbType subKind, std::initializer_list<const char*> names, const char* qualified = "S.T") {
        // A target of sub-kind 4 is stored only under conditions of its own: a source serves.
        ir = owner("TGT", IR_DBTYPE_KVT_FAMILY, subKind == IR_SDBTYPE_HUVEKCISC ? 0 : 1, subKind);
        makeTable(*ir, dr, qualified);
        // ZQLIST holds plain pointers here, so this vector keeps the attributes alive until
        // createAttributes has returned.
        std::vector<std::unique_ptr<Attribute>> columns;
        ZQLIST<Attribute*> list;
        for (const char* name : names) {
            columns.push_back(std::make_unique<Attribute>());
            EXPECT_EQ(columns.back()->setName(name), 0);
            EXPECT_EQ(columns.back()->setNativeDataType("CHAR"), 0);
            EXPECT_EQ(columns.back()->setPrecDigits(1), 0);
            // The new attribute is already in the vector, so its size gives 1 for the first name
            // and 2 for the second.
            EXPECT_EQ(columns.back()->setSeqNo(static_cast<int>(columns.size())), 0);
            list.append(columns.back().get());
        }
        // A fatal assertion leaves this helper alone, not the test that called it, and it compiles
        // only because the helper returns void.
        ASSERT_EQ(dr.createAttributes(&list), 0);
    }
    // name:seqNo:precDigits:isNull of the control columns, by seqNo.
    std::vector<std::string> controlColumns() {
        std::vector<std::string> out;
        // The prefix has eight characters, the length given to substr. An equality takes its
        // underscore literally, where LIKE would read it as a wildcard.
        for (const auto& r : zqtest::queryRows(db.connection(),
                                               "SELECT largeName, seqNo, precDigits, " +
                                                   db.connection().dialect().column("isNull") + " FROM " +
                                                   db.table("attribute") +
                                                   " WHERE substr(largeName, 1, 8) = 'JQZSNAP_' ORDER BY seqNo"))
            out.push_back(r[0] + ":" + r[1] + ":" + r[2] + ":" + r[3]);
        return out;
    }

    std::unique_ptr<InformationResource> ir;
    DataResource dr;
};

// authToken is the whole expected entry in the form controlColumns gives: JQZSNAP_AUTHTKN:13:26:0
// is column 13 with precision 26 and not nullable.
struct TokenCase {
    sdbType subKind;
    const char* authToken;
};

class DataResourceReplicationStaging : public DataResourceReplication,
                                       public testing::WithParamInterface<TokenCase> {};

TEST_P(DataResourceReplicationStaging, NineColumnsAfterTheHighestNumber) {
    // Seven columns take the numbers 1 to 7, so the nine control columns must get 8 to 16.
    target(GetParam().subKind, {"A", "B", "C", "D", "E", "F", "G"});
    // With -1 the numbering goes on from the highest number there. The last argument of 1 also
    // brings the five columns from JQZSNAP_UOWID on; with 0, as in the next test but one, they
    // stay out.
    ASSERT_EQ(dr.createJRAttributes(-1, REPL_TARGET_STAGING_TABLE, 1), 0);
    EXPECT_EQ(controlColumns(),
              (std::vector<std::string>{"JQZSNAP_INTENTSEQ:8:10:0", "JQZSNAP_OPERATION:9:1:0",
                                        "JQZSNAP_COMMITSEQ:10:10:0", "JQZSNAP_LOGMARKER:11:0:0",
                                        "JQZSNAP_UOWID:12:10:0", GetParam().authToken, "JQZSNAP_AUTHID:14:18:0",
                                        "JQZSNAP_REJ_CODE:15:1:0", "JQZSNAP_APPLY_QUAL:16:18:0"}));
    // Seven columns of its own and nine control columns: the object's count follows without the
    // table being read again.
    EXPECT_EQ(dr.getAttributeCount(), 16);
}

INSTANTIATE_TEST_SUITE_P(ByOwner, DataResourceReplicationStaging,
                         testing::Values(TokenCase{IR_SDBTYPE_HUVEKRISC, "JQZSNAP_AUTHTKN:13:26:0"},
                                         TokenCase{IR_SDBTYPE_HUVEKCISC, "JQZSNAP_AUTHTKN:13:26:0"},
                                         TokenCase{IR_SDBTYPE_KVTFAMILY, "JQZSNAP_AUTHTKN:13:12:0"}));

// A control column there already uses no number; a name in lower case is
// no control column.
TEST_F(DataResourceReplication, ColumnsThereAlreadyAreLeftOut) {
    // JQZSNAP_OPERATION keeps its number 2 and the lower case name holds 3, so the new columns
    // start at 4. The skipped column leaves no gap: JQZSNAP_INTENTSEQ gets 4 and JQZSNAP_COMMITSEQ
    // 5.
    target(IR_SDBTYPE_KVTFAMILY, {"A", "JQZSNAP_OPERATION", "jqzsnap_intentseq"});
    const ZQRC rc = dr.createJRAttributes(-1, REPL_TARGET_STAGING_TABLE, 0);
    ASSERT_EQ(rc, 0) << text(rc.GetComment());
    EXPECT_EQ(controlColumns(), (std::vector<std::string>{"JQZSNAP_OPERATION:2:1:0", "JQZSNAP_INTENTSEQ:4:10:0",
                                                          "JQZSNAP_COMMITSEQ:5:10:0", "JQZSNAP_LOGMARKER:6:0:0"}));
}

// added lists the expected entries in the form of controlColumns; an empty list means that the
// call succeeds and adds nothing.
struct KindCase {
    replTargetTableType kind;
    std::vector<std::string> added;
};

class DataResourceReplicationKinds : public DataResourceReplication,
                                     public testing::WithParamInterface<KindCase> {};

TEST_P(DataResourceReplicationKinds, TheColumnsOfTheKind) {
    target(IR_SDBTYPE_KVTFAMILY, {"A"});
    // A start other than -1 is taken as given: the table has column 1 alone, yet the first control
    // column gets 20 and not 2.
    ASSERT_EQ(dr.createJRAttributes(20, GetParam().kind, 1), 0);
    EXPECT_EQ(controlColumns(), GetParam().added);
}

// Both aggregate kinds get the same two columns and differ in the last field: nullable for the
// base aggregate, not nullable for the change aggregate.
INSTANTIATE_TEST_SUITE_P(
    ByKind, DataResourceReplicationKinds,
    testing::Values(KindCase{REPL_TARGET_POINT_IN_TIME, {"JQZSNAP_LOGMARKER:20:0:1"}},
                    KindCase{REPL_TARGET_BASE_AGGREGATE, {"JQZSNAP_LLOGMARKER:20:0:1", "JQZSNAP_HLOGMARKER:21:0:1"}},
                    KindCase{REPL_TARGET_CHANGE_AGGREGATE, {"JQZSNAP_LLOGMARKER:20:0:0", "JQZSNAP_HLOGMARKER:21:0:0"}},
                    KindCase{REPL_TARGET_USER_COPY, {}}, KindCase{REPL_TARGET_NONE, {}}));

TEST_F(DataResourceReplication, TheIndexStatementByKind) {
    // A name without a schema must leave the prefix off both the index and the table; S.U further
    // down shows it on both.
    target(IR_SDBTYPE_KVTFAMILY, {"A"}, "T");
    // Taken before the call, so that the stamp made from it can be no later than the one in the
    // index name.
    const std::time_t before = std::time(nullptr);
    const std::string staging = text(dr.getCreateJRIndexStatement(REPL_TARGET_STAGING_TABLE));
    std::smatch m;
    ASSERT_TRUE(std::regex_match(staging, m, std::regex(R"(CREATE INDEX IX(\d{14}) ON T \(JQZSNAP_COMMITSEQ\))")))
        << staging;
    // The name is the local time of the call, to the second.
    std::tm local{};
    localtime_r(&before, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    // Both stamps have fourteen digits with the year first, so comparing them as text orders them
    // by time. Equality would fail whenever the second changes between the two clock readings.
    EXPECT_GE(m[1].str(), std::string(stamp));
    // A point-in-time target has a control column of its own and still gets no index.
    EXPECT_EQ(text(dr.getCreateJRIndexStatement(REPL_TARGET_POINT_IN_TIME)), "");
    EXPECT_EQ(text(dr.getCreateJRIndexStatement(REPL_TARGET_USER_COPY)), "");

    DataResource other;
    makeTable(*ir, other, "S.U");
    const std::string aggregate = text(other.sync_getCreateJRIndexStatement(REPL_TARGET_CHANGE_AGGREGATE));
    EXPECT_TRUE(std::regex_match(aggregate,
                                 std::regex(R"(CREATE INDEX S\.IX\d{14} ON S\.U \(JQZSNAP_LLOGMARKER DESC\))")))
        << aggregate;
}

}  // namespace
