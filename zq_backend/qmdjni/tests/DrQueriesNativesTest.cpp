// The lists and find queries of kvt_zq_qmd.QMDDataResource in the real
// virtual machine beside a control database: two sources with tables and a
// view, a source and a target of files, a target, a process, a subject and
// a star schema; the table object as cursor, the find overloads with the
// flags they fill in, search-criteria Vectors (the same criterion twice,
// null, a foreign element), and the multi-link list's source-link count.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "BusinessView.h"
#include "DIRBase.h"
#include "FindAttributeKVT.h"
#include "Process.h"
#include "StarSchema.h"
#include "Subject.h"
#include "drnatives.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDSearchCriteria.h"
#include "qmdfailure.h"

namespace {

using Rows = std::vector<std::string>;

// The find natives by their overloads.
constexpr auto find4 = &DR(listFirstByFindInfo__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2);
// The JNI name of an overloaded native carries its argument types after the double underscore,
// with _1 for an underscore, _2 for a semicolon and Z for a boolean. The digit in the constant's
// name counts those arguments: find4 has the Vector, two booleans and an associate, and find6 adds
// two trailing flags.
constexpr auto find6 = &DR(listFirstByFindInfo__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2ZZ);
constexpr auto findSIR7 =
    &DR(listFirstByFindInfoSIR__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2ZZ);
constexpr auto findSIR8 =
    &DR(listFirstByFindInfoSIR__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2ZZZ);
constexpr auto findTIRF6 =
    &DR(listFirstByFindInfoTIRF__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2Z);
constexpr auto findTIRF7 =
    &DR(listFirstByFindInfoTIRF__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2ZZ);
constexpr auto findProcess7 =
    &DR(listFirstByFindInfoProcess__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDProcess_2ZZ);
constexpr auto findProcess8 =
    &DR(listFirstByFindInfoProcess__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDProcess_2ZZZ);
// The information resource comes before the process associate here, so a call differs from
// findProcess8 in the middle of its argument list and not at its end. The walk that follows may
// use either nextProcess or nextProcessIR.
constexpr auto findProcess9 =
    &DR(listFirstByFindInfoProcess__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDProcess_2ZZZ);
constexpr auto findSubject7 =
    &DR(listFirstByFindInfoSubject__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDSubject_2ZZ);
constexpr auto findSubject8 =
    &DR(listFirstByFindInfoSubject__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDSubject_2ZZZ);
constexpr auto findSubject9 =
    &DR(listFirstByFindInfoSubject__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDSubject_2ZZZ);
constexpr auto findStar4 = &DR(listFirstByFindInfoStarSchema__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDStarSchema_2);
constexpr auto findStar5 =
    &DR(listFirstByFindInfoStarSchema__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDStarSchema_2Lkvt_1zq_1qmd_QMDStarSchema_2);
constexpr auto findStar6 =
    &DR(listFirstByFindInfoStarSchema__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDStarSchema_2Lkvt_1zq_1qmd_QMDStarSchema_2Lkvt_1zq_1qmd_QMDInformationResource_2);
// The step has to fit the associates of the find before it: a process associate goes on with this
// one, also after a subject find, and the IR variant below fills an information resource as well.
constexpr auto nextProcess = &DR(listNextByFindInfoRetProcess__Lkvt_1zq_1qmd_QMDProcess_2);
constexpr auto nextProcessIR =
    &DR(listNextByFindInfoRetProcess__Lkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDInformationResource_2);
constexpr auto nextStar = &DR(listNextByFindInfoRetStar__Lkvt_1zq_1qmd_QMDStarSchema_2);
constexpr auto nextStarIR =
    &DR(listNextByFindInfoRetStar__Lkvt_1zq_1qmd_QMDStarSchema_2Lkvt_1zq_1qmd_QMDInformationResource_2);

// As the first boolean of a find, T joins the criteria with AND and F joins them with OR.
constexpr jboolean T = JNI_TRUE, F = JNI_FALSE;

// Stores seven tables under five sources and searches them through one cursor object. Results are
// compared by table name, so a table that a flag or a restricting object should have left out
// shows up at once as a mismatch.
class QmdjniDrNativesQueries : public qmdjnitest::DrFixture {
protected:
    void SetUp() override {
        DrFixture::SetUp();
        if (HasFatalFailure()) return;
        findRow();
        InformationResource& a = source("ZQJNI a");
        InformationResource& b = source("ZQJNI b");
        InformationResource& files = source("ZQJNI f", IR_DBTYPE_FLATFILE);
        InformationResource& target = source("ZQJNI t", IR_DBTYPE_KVT_FAMILY, 1);
        InformationResource& targetFiles = source("ZQJNI tf", IR_DBTYPE_FLATFILE, 1);
        orders = storeTable(a, "S.ORDERS");
        storeTable(a, "S.CUST");
        view = storeTable(a, "S.V", 1);
        storeTable(b, "S.ITEMS");
        file = storeTable(files, "TXT");
        storeTable(target, "S.W");
        storeTable(targetFiles, "OUT");
        aId = a.getDIRId().toString().toAscii();
        bId = b.getDIRId().toString().toAscii();

        // p1 holds ORDERS, V and TXT; subject s1 holds p1; star1 holds ORDERS.
        p1 = stored<Process>("ZQJNI p1");
        s1 = stored<Subject>("ZQJNI s1");
        star1 = stored<StarSchema>("ZQJNI star1");
        // CUST, ITEMS, W and OUT stay outside the process, which is why a search through
        // processes, even with no process named, ends at three names. Each table is loaded into
        // its own DataResource before it is added.
        for (const std::string& id : {orders, view, file}) {
            DataResource t;
            DIRId key{ZQSTRING(id)};
            ASSERT_EQ(t.retrieveId(key), 0);
            ASSERT_EQ(p1->addDataResource(&t), 0);
            if (id == orders) {
                ASSERT_EQ(star1->addDataResource(&t), 0);
            }
        }
        ASSERT_EQ(s1->addProcess(p1.get()), 0);
        ASSERT_EQ(db().connection().commit(), 0);

        cursor = newTable();
        assocIR = wrapperOf(aId, DIRBase::InformationResourceType, "kvt_zq_qmd/QMDInformationResource");
        // Two wrappers over two loads of the same process: assocPR is the associate a find fills
        // in, process is the object that restricts it. Keeping them apart means that filling the
        // one cannot alter the other; assocSTAR and star are split the same way.
        assocPR = wrapperOf(p1->getDIRId(), DIRBase::ProcessType, "kvt_zq_qmd/QMDProcess");
        process = wrapperOf(p1->getDIRId(), DIRBase::ProcessType, "kvt_zq_qmd/QMDProcess");
        subject = wrapperOf(s1->getDIRId(), DIRBase::SubjectType, "kvt_zq_qmd/QMDSubject");
        assocSTAR = wrapperOf(star1->getDIRId(), DIRBase::StarSchemaType, "kvt_zq_qmd/QMDStarSchema");
        star = wrapperOf(star1->getDIRId(), DIRBase::StarSchemaType, "kvt_zq_qmd/QMDStarSchema");
        sourceB = wrapperOf(bId, DIRBase::InformationResourceType, "kvt_zq_qmd/QMDInformationResource");
    }
    void TearDown() override {
        // wrapperOf records what retrieve returned even when that was null, hence the test. The
        // peers are finalised before the base TearDown runs.
        for (jobject o : owners)
            if (o) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, o);
        for (jobject c : criteria) Java_kvt_1zq_1qmd_QMDSearchCriteria_peerFinalize(jenv, c);
        DrFixture::TearDown();
    }

    // The find dialog's row that maps "Name" to the table name column.
    void findRow() {
        // Criteria on "Name" depend on this row: it gives the column that the attribute name
        // stands for in a find on the DataResource class.
        FindAttributeKVT row;
        ASSERT_EQ(row.setQMDClass("DataResource"), 0);
        ASSERT_EQ(row.setName("Name"), 0);
        ASSERT_EQ(row.setColumnName("largeTableName"), 0);
        ASSERT_EQ(row.setFindIdentifier(1), 0);
        ASSERT_EQ(row.setOrderNo(1), 0);
        ASSERT_EQ(row.setQuotes(1), 0);
        ASSERT_EQ(row.setLogicalOper(0), 0);
        ASSERT_EQ(row.create(), 0);
    }
    template <class O>
    std::unique_ptr<O> stored(const char* name) {
        auto o = std::make_unique<O>();
        EXPECT_EQ(o->setName(name), 0);
        EXPECT_EQ(o->create(1), 0) << name;
        return o;
    }
    // A wrapper of the class over a stored object loaded by its id (the
    // loaded object owned by the fixture).
    jobject wrapperOf(const DIRId& id, int kind, const char* className) {
        return wrapperOf(id.toString().toAscii(), kind, className);
    }
    jobject wrapperOf(const std::string& id, int kind, const char* className) {
        jobject o = retrieve(id, kind);
        EXPECT_NE(o, nullptr) << id;
        // The owning wrapper goes on the list and its alias goes to the caller, so TearDown
        // finalises the loaded object through just one of the two.
        owners.push_back(o);
        return aliasAs(className, o);
    }
    jobject criterion(const char* attribute, const char* op, const char* value) {
        jobject c = owner("kvt_zq_qmd/QMDSearchCriteria", &Java_kvt_1zq_1qmd_QMDSearchCriteria_peerInitialize);
        criteria.push_back(c);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDSearchCriteria_setAttributeName(jenv, c, jstr(attribute))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDSearchCriteria_setOperatorExp(jenv, c, jstr(op))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDSearchCriteria_setComparisionValue(jenv, c, jstr(value))), 0);
        return c;
    }
    // The table names the cursor holds from the first result on, sorted,
    // then "end" and the code that ended the walk.
    Rows found(jobject first, const std::function<jobject()>& next) {
        Rows names;
        // The find has already run when this function is entered, as its result is the argument.
        // The cursor then holds the first table, or the find failed and the result is just the end
        // entry.
        int code = resultCode(first);
        // The name is read before the next step overwrites the cursor. The guard cuts an endless
        // list off at 50 rows; the code is then still 0, and "end 0" makes the comparison fail.
        for (int guard = 0; code == 0 && guard < 50; ++guard) {
            names.push_back(text(DR(getName)(jenv, cursor)));
            code = resultCode(next());
        }
        // Sorting takes the order of the database out of the comparison. The end entry is added
        // afterwards so that it stays last: a find that hits ORDERS alone gives {"S.ORDERS", "end
        // 3142"}.
        std::sort(names.begin(), names.end());
        names.push_back("end " + std::to_string(code));
        return names;
    }
    // Steps on with the plain next call and assocIR, which also serves the SIR, TIRF and TIR
    // finds. The find has to be given assocIR as well.
    Rows byIR(jobject first) {
        return found(first, [&] { return DR(listNextByFindInfo)(jenv, cursor, assocIR); });
    }
    Rows byProcess(jobject first) {
        return found(first, [&] { return nextProcess(jenv, cursor, assocPR); });
    }
    Rows byStar(jobject first) {
        return found(first, [&] { return nextStar(jenv, cursor, assocSTAR); });
    }

    std::string aId, bId, orders, view, file;
    std::unique_ptr<Process> p1;
    std::unique_ptr<Subject> s1;
    std::unique_ptr<StarSchema> star1;
    std::vector<jobject> owners, criteria;
    jobject cursor = nullptr, assocIR = nullptr, assocPR = nullptr, process = nullptr, subject = nullptr,
            assocSTAR = nullptr, star = nullptr, sourceB = nullptr;
};

TEST_F(QmdjniDrNativesQueries, TheTableIsTheCursorOfItsPlainLists) {
    int end = 0;
    // The plain list takes the view along with the tables: V belongs to source a just as ORDERS
    // and CUST do, while ITEMS of source b stays out.
    EXPECT_EQ(walk(cursor, DR(listFirstIR)(jenv, cursor, jstr("ZQJNI a")), &DR(listNext), &end),
              (Rows{"S.CUST", "S.ORDERS", "S.V"}));
    EXPECT_EQ(end, qmd::kNotFound);
    EXPECT_THAT(resultCode(DR(listNext)(jenv, cursor)),
                testing::AnyOf(qmd::kNoListing, qmd::kNoListCursorBuffer, qmd::kNoListSelect))
        << "after the end the object holds no list";
    EXPECT_EQ(walk(cursor, DR(listFirstIR)(jenv, cursor, jstr("ZQJNI f")), &DR(listNext)), (Rows{"TXT"}));
    EXPECT_EQ(resultCode(DR(listFirstIR)(jenv, cursor, jstr("ZQJNI none"))), qmd::kNotFound);
    EXPECT_EQ(resultCode(DR(listFirstIR)(jenv, cursor, nullptr)), qmd::kNotFound) << "null is the empty name";

    // Keyed by a related object: the process's tables.
    jobject processId = idWrapper(p1->getDIRId().toString().toAscii());
    // The key crosses sources: ORDERS and V lie in source a, TXT in source f.
    EXPECT_EQ(walk(cursor, DR(listFirstByProcess)(jenv, cursor, processId), &DR(listNext)),
              (Rows{"S.ORDERS", "S.V", "TXT"}));
    // A fresh object has no list.
    EXPECT_THAT(resultCode(DR(listNext)(jenv, newTable())),
                testing::AnyOf(qmd::kNoListing, qmd::kNoListCursorBuffer, qmd::kNoListSelect));
}

// Each short overload searches as its full form with the flags it lacks:
// viewFlag and fileFlag 0 for the plain find, tableFlag 1 for the others.
TEST_F(QmdjniDrNativesQueries, TheShortOverloadsFillInTheirFlags) {
    // Kept in byte order because found sorts that way: OUT comes before the S. names and TXT after
    // them.
    const Rows every{"OUT", "S.CUST", "S.ITEMS", "S.ORDERS", "S.V", "S.W", "TXT", "end 3142"};
    // The view V, the file TXT and the two target tables W and OUT are what is missing against the
    // list above.
    const Rows sourceTables{"S.CUST", "S.ITEMS", "S.ORDERS", "end 3142"};
    const Rows processAll{"S.ORDERS", "S.V", "TXT", "end 3142"};
    // The finds run while this array is initialised. Braced initialisers are evaluated from left
    // to right, so one walk ends before the next find starts, which matters because they share the
    // cursor and the associates.
    const struct {
        const char* form;
        Rows shortForm, fullWithDefault, fullOther;
    } cases[] = {
        {"plain", byIR(find4(jenv, cursor, nullptr, T, F, assocIR)),
         byIR(find6(jenv, cursor, nullptr, T, F, assocIR, F, F)),
         byIR(find6(jenv, cursor, nullptr, T, F, assocIR, T, F))},
        {"SIR", byIR(findSIR7(jenv, cursor, nullptr, T, F, assocIR, nullptr, F, F)),
         byIR(findSIR8(jenv, cursor, nullptr, T, F, assocIR, nullptr, F, F, T)),
         byIR(findSIR8(jenv, cursor, nullptr, T, F, assocIR, nullptr, F, F, F))},
        {"TIRF", byIR(findTIRF6(jenv, cursor, nullptr, T, F, assocIR, nullptr, F)),
         byIR(findTIRF7(jenv, cursor, nullptr, T, F, assocIR, nullptr, F, T)),
         byIR(findTIRF7(jenv, cursor, nullptr, T, F, assocIR, nullptr, F, F))},
        {"Process", byProcess(findProcess7(jenv, cursor, nullptr, T, F, assocPR, process, F, F)),
         byProcess(findProcess8(jenv, cursor, nullptr, T, F, assocPR, process, F, F, T)),
         byProcess(findProcess8(jenv, cursor, nullptr, T, F, assocPR, process, F, F, F))},
        {"Subject", byProcess(findSubject7(jenv, cursor, nullptr, T, F, assocPR, subject, F, F)),
         byProcess(findSubject8(jenv, cursor, nullptr, T, F, assocPR, subject, F, F, T)),
         byProcess(findSubject8(jenv, cursor, nullptr, T, F, assocPR, subject, F, F, F))},
    };
    // fullOther turns the filled-in flag round: viewFlag 1 for the plain find, tableFlag 0 for the
    // rest. It has to give a different list, or the equality would hold whatever default the short
    // form used.
    for (const auto& c : cases) {
        EXPECT_EQ(c.shortForm, c.fullWithDefault) << c.form;
        EXPECT_NE(c.shortForm, c.fullOther) << c.form << ": the filled-in flag matters";
    }
    EXPECT_EQ(cases[0].shortForm, every) << "viewFlag 0, fileFlag 0: every kind, of sources and targets";
    EXPECT_EQ(cases[1].shortForm, sourceTables) << "tableFlag 1: the ordinary tables";
    EXPECT_EQ(cases[2].shortForm, (Rows{"S.W", "end 3142"}));
    EXPECT_EQ(cases[2].fullOther, (Rows{"OUT", "S.W", "end 3142"}));
    EXPECT_EQ(cases[3].shortForm, (Rows{"S.ORDERS", "end 3142"}));
    EXPECT_EQ(cases[3].fullOther, processAll);
    EXPECT_EQ(cases[4].fullOther, processAll);

    // The target form without flags takes every kind, as the library gives it.
    EXPECT_EQ(byIR(DR(listFirstByFindInfoTIR)(jenv, cursor, nullptr, T, F, assocIR, nullptr)),
              byIR(findTIRF7(jenv, cursor, nullptr, T, F, assocIR, nullptr, T, T)));
}

TEST_F(QmdjniDrNativesQueries, RestrictingObjectsAreNoneForNullAndTheirObjectOtherwise) {
    // assocIR comes first and is filled in, sourceB after it is the restriction: source b holds
    // ITEMS and nothing else.
    EXPECT_EQ(byIR(findSIR8(jenv, cursor, nullptr, T, F, assocIR, sourceB, F, F, F)), (Rows{"S.ITEMS", "end 3142"}));
    EXPECT_EQ(byIR(findSIR7(jenv, cursor, nullptr, T, F, assocIR, sourceB, F, F)), (Rows{"S.ITEMS", "end 3142"}));
    EXPECT_EQ(byProcess(findProcess9(jenv, cursor, nullptr, T, F, assocIR, assocPR, nullptr, F, F, F)),
              (Rows{"S.ORDERS", "S.V", "TXT", "end 3142"}))
        << "no process: the tables of every process";
    EXPECT_EQ(byProcess(findSubject9(jenv, cursor, nullptr, T, F, assocIR, assocPR, nullptr, F, F, F)),
              (Rows{"S.ORDERS", "S.V", "TXT", "end 3142"}));
    EXPECT_EQ(byProcess(findSubject7(jenv, cursor, nullptr, T, F, assocPR, nullptr, F, F)),
              (Rows{"S.ORDERS", "end 3142"}))
        << "the short subject form takes a null subject too";
    // star1 is the one star schema SetUp stores and it holds ORDERS alone, so a search with no
    // schema named and one limited to star1 agree.
    EXPECT_EQ(byStar(findStar4(jenv, cursor, nullptr, T, F, assocSTAR)), (Rows{"S.ORDERS", "end 3142"}));
    EXPECT_EQ(byStar(findStar5(jenv, cursor, nullptr, T, F, assocSTAR, nullptr)), (Rows{"S.ORDERS", "end 3142"}));
    EXPECT_EQ(byStar(findStar5(jenv, cursor, nullptr, T, F, assocSTAR, star)), (Rows{"S.ORDERS", "end 3142"}));
    // This form fills two associates, so its walk needs the step that takes both instead of
    // byStar.
    EXPECT_EQ(found(findStar6(jenv, cursor, nullptr, T, F, assocSTAR, star, assocIR),
                    [&] { return nextStarIR(jenv, cursor, assocSTAR, assocIR); }),
              (Rows{"S.ORDERS", "end 3142"}));
    // The associates are loaded for the table found.
    ASSERT_EQ(resultCode(findProcess9(jenv, cursor, nullptr, T, F, assocIR, assocPR, process, T, F, F)), 0);
    // viewFlag 1 leaves V as the one hit among p1's three tables, which fixes the first result
    // without sorting.
    EXPECT_EQ(text(DR(getName)(jenv, cursor)), "S.V");
    EXPECT_EQ(idOf(assocIR), aId);
    EXPECT_EQ(resultCode(nextProcessIR(jenv, cursor, assocPR, assocIR)), qmd::kNotFound);
    // A null associate is refused before the library runs.
    EXPECT_EQ(resultCode(find4(jenv, cursor, nullptr, T, F, nullptr)), qmd::kNullObject);
    EXPECT_EQ(resultCode(DR(listNextByFindInfo)(jenv, cursor, nullptr)), qmd::kNullObject);
}

TEST_F(QmdjniDrNativesQueries, CriteriaVectorsPassTheirElementsInOrderAndStayUsable) {
    // These lowercase values are expected to match S.ORDERS and S.CUST, so neither the letter case
    // nor the schema prefix of the listed name counts in the comparison.
    jobject ord = criterion("Name", "LIKE", "ord%");
    jobject cust = criterion("Name", "=", "cust");
    const Rows ordersOnly{"S.ORDERS", "end 3142"};
    EXPECT_EQ(byIR(find4(jenv, cursor, vectorOf({ord}), T, F, assocIR)), ordersOnly);
    EXPECT_EQ(byIR(find4(jenv, cursor, vectorOf({ord, ord}), T, F, assocIR)), ordersOnly) << "the same one twice";
    EXPECT_EQ(byIR(find4(jenv, cursor, vectorOf({ord, ord}), F, F, assocIR)), ordersOnly);
    EXPECT_EQ(byIR(find4(jenv, cursor, vectorOf({ord, cust}), F, F, assocIR)),
              (Rows{"S.CUST", "S.ORDERS", "end 3142"}))
        << "OR";
    EXPECT_EQ(byIR(find4(jenv, cursor, vectorOf({ord, cust}), T, F, assocIR)), (Rows{"end 3142"})) << "AND";
    // The criteria are the caller's still: unchanged and usable again.
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDSearchCriteria_getComparisionValue(jenv, ord)), "ord%");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDSearchCriteria_getOperatorExp(jenv, cust)), "=");
    // cust has been through an OR and an AND search by now and still selects its own table.
    EXPECT_EQ(byIR(find4(jenv, cursor, vectorOf({cust}), T, F, assocIR)), (Rows{"S.CUST", "end 3142"}));

    // No criteria: a null Vector is an empty one.
    const Rows all = byIR(find4(jenv, cursor, vectorOf({}), T, F, assocIR));
    EXPECT_EQ(all, (Rows{"OUT", "S.CUST", "S.ITEMS", "S.ORDERS", "S.V", "S.W", "TXT", "end 3142"}));
    EXPECT_EQ(byIR(find4(jenv, cursor, nullptr, T, F, assocIR)), all);
    EXPECT_EQ(byStar(findStar4(jenv, cursor, nullptr, T, F, assocSTAR)), (Rows{"S.ORDERS", "end 3142"}));
}

TEST_F(QmdjniDrNativesQueries, AVectorElementThatIsNoLiveCriterionRefusesTheCall) {
    jobject ord = criterion("Name", "LIKE", "ord%");
    // Puts the cursor on ITEMS, the one table of source b. A refused find must leave that name in
    // place, whereas a search for ord% that ran would have loaded ORDERS.
    ASSERT_EQ(resultCode(DR(listFirstIR)(jenv, cursor, jstr("ZQJNI b"))), 0);
    jobject stale = criterion("Name", "=", "x");
    // The Java object stays but its peer is gone. It remains on the fixture's list, so TearDown
    // finalises it once more.
    Java_kvt_1zq_1qmd_QMDSearchCriteria_peerFinalize(jenv, stale);
    // In order: a null after a valid criterion, a finalised criterion, a live wrapper of another
    // class after a valid criterion, and a String, which has no peer. The valid first elements
    // show that the whole Vector is checked before the search starts.
    const std::vector<jobject> bad[] = {{ord, nullptr}, {stale}, {ord, cursor}, {jstr("Name")}};
    for (const auto& elements : bad) {
        EXPECT_EQ(resultCode(find4(jenv, cursor, vectorOf(elements), T, F, assocIR)), qmd::kNullObject);
        EXPECT_EQ(text(DR(getName)(jenv, cursor)), "S.ITEMS") << "the library did not run";
    }
    EXPECT_EQ(takeException(), "");
}

TEST_F(QmdjniDrNativesQueries, TheSourceLinkCountFollowsTheMultiLinkList) {
    // A step that reads ORDERS under two correlation names and CUST under none.
    const std::string step = "B000000071";
    // The step and its links are written as plain rows. The id B000000071 ties them together, as
    // it is also the source_rztid of both relationship rows.
    ASSERT_EQ(db().exec("INSERT INTO " + db().table("businessview") +
                        " (rztid, updated_by, update_ts, name, status, max_editions, bvType, sqlwarning,"
                        " populationType) VALUES ('" + ZQSTRING(step) +
                        "', 'test', CURRENT_TIMESTAMP, 'ZQJNI step', 'Development', 0, 0, 0, 0)"),
              0);
    jobject ordersTable = loaded(orders);
    DataResource cust;
    ASSERT_EQ(cust.retrieve("ZQJNI a", "S.CUST"), 0);
    // One link row for each of the two tables. ORDERS gets its higher count from the correlation
    // names set below, not from a second row here.
    for (const std::string& table : {orders, std::string(cust.getDIRId().toString().toAscii())})
        ASSERT_EQ(db().exec("INSERT INTO " + db().table("relationship") +
                            " (relation_name, source_rztid, target_rztid) VALUES ('BV_TO_Input_DR', '" +
                            ZQSTRING(step) + "', '" + ZQSTRING(table) + "')"),
                  0);
    ASSERT_EQ(db().connection().commit(), 0);
    ASSERT_TRUE(DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType));
    jobject bv = wrapperOf(step, DIRBase::BusinessViewType, "kvt_zq_qmd/QMDBusinessView");
    using SetName = jobject (*)(JNIEnv*, jobject, jobject, jstring);
    const SetName setName = &DR(setCorrelationName__Lkvt_1zq_1qmd_QMDBusinessView_2Ljava_lang_String_2);
    ASSERT_EQ(resultCode(setName(jenv, ordersTable, bv, jstr("O1"))), 0);
    ASSERT_EQ(resultCode(setName(jenv, ordersTable, bv, jstr("O2"))), 0);
    ASSERT_EQ(db().connection().commit(), 0);

    std::vector<std::pair<std::string, int>> counts;
    int code = resultCode(DR(listFirstByBVSourceMultiLinkTables)(jenv, cursor, bv));
    for (int guard = 0; code == 0 && guard < 10; ++guard) {
        // The count belongs to the row the cursor stands on, so it is taken together with the name
        // before the next step.
        counts.emplace_back(text(DR(getName)(jenv, cursor)), DR(getSourceLinkCount)(jenv, cursor));
        code = resultCode(DR(listNextByBVSourceMultiLinkTables)(jenv, cursor));
    }
    EXPECT_EQ(code, qmd::kNotFound);
    std::sort(counts.begin(), counts.end());
    // Each table is listed once: ORDERS with 2 for its names O1 and O2, CUST with 1 for a link
    // that has no name.
    EXPECT_EQ(counts, (std::vector<std::pair<std::string, int>>{{"S.CUST", 1}, {"S.ORDERS", 2}}));
    // A null step gives kNotStored, unlike a null associate of the finds, which gives kNullObject.
    EXPECT_EQ(resultCode(DR(listFirstByBVSourceMultiLinkTables)(jenv, cursor, nullptr)), qmd::kNotStored)
        << "no step: the library's answer";
}

}  // namespace
