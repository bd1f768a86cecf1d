// The life cycle and properties of kvt_zq_qmd.QMDDataResource in the real
// virtual machine beside a control database: the constructor's defaults,
// the Java widths of the numbers, the creation stamp as owning copies, the
// enumeration texts, the SAP parameter block as a byte array, a stored
// table updated and loaded again, and the sweep on a fresh and on a
// stored table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "DIRBase.h"
#include "NativeSweep.h"
#include "ZQConfiguration.h"
#include "ZQOdbc.h"
#include "enumTable.h"
#include "drnatives.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDAttribute.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "qmdfailure.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The tests call the natives directly on Java wrappers, either of a new table that exists in
// memory only or of one stored first and then loaded by its id. Results come back in two ways:
// setters and actions return an object whose code resultCode takes out, while some readers fill an
// rc object passed in, which codeOf reads. Many tests run rows of function pointers of one
// signature through a common loop. Two tests free the database connection on purpose, so whatever
// they need from the database has to be done before that. The derived fixture for enumeration
// texts also resets the shared enumTable before and after its work.
class QmdjniDrNativesCore : public qmdjnitest::DrFixture {
protected:
    // Null and an empty array both give an empty vector here, so a caller that must tell them
    // apart, such as sapOf, tests for null first.
    std::vector<jbyte> bytesOf(jbyteArray array) {
        std::vector<jbyte> out(array ? static_cast<std::size_t>(jenv->GetArrayLength(array)) : 0);
        if (!out.empty()) jenv->GetByteArrayRegion(array, 0, static_cast<jsize>(out.size()), out.data());
        return out;
    }
    jbyteArray javaBytes(const std::vector<jbyte>& bytes) {
        jbyteArray array = jenv->NewByteArray(static_cast<jsize>(bytes.size()));
        jenv->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()), bytes.data());
        return array;
    }
    // The SAP block as getSAPParam gives it; "null" when it gives none.
    std::string sapOf(jobject table, int* code = nullptr) {
        jobject rc = newRc();
        jbyteArray bytes = DR(getSAPParam)(jenv, table, rc);
        // The code is handed out before the null check, so a failed read reports its reason along
        // with "null".
        if (code) *code = codeOf(rc);
        if (!bytes) return "null";
        std::string out = "[";
        // Every byte is followed by a comma, the last one too: 1 and 2 give "[1,2,]", and a block
        // without bytes gives "[]".
        for (jbyte b : bytesOf(bytes)) out += std::to_string(b) + ",";
        return out + "]";
    }
    // A stored table of a stored source, and the source's and table's names.
    std::string storedTable() {
        InformationResource& owner = source("ZQJNI source");
        // The id returned is what loaded() takes. The two names matter as well: retrieve looks the
        // table up by them in the test of the column counters.
        return storeTable(owner, "ZQJNI.T1");
    }
};

TEST_F(QmdjniDrNativesCore, TheDefaultsAfterPeerInitializeAreTheConstructors) {
    jobject t = newTable();
    using Flag = jboolean (*)(JNIEnv*, jobject);
    // Three flags start as true: getCreateTarTab, getGrantToPublic and getAutoGenCreateStmt.
    // alterTable stands among the getters because it has their signature and also answers with a
    // flag.
    const std::pair<Flag, bool> flags[] = {
        {&DR(getBinaryFlag), false},       {&DR(getKSDSFlag), false},          {&DR(getFirstLineNames), false},
        {&DR(getViewFlag), false},         {&DR(getAliasFlag), false},         {&DR(getCreateTarTab), true},
        {&DR(getGrantToPublic), true},     {&DR(getPrimaryKeyNew), false},     {&DR(getTableCreated), false},
        {&DR(getAutoGenCreateStmt), true}, {&DR(getDimensionTableFlag), false}, {&DR(getFactTableFlag), false},
        {&DR(getInPartTbsp), false},       {&DR(getReplFlag), false},          {&DR(getDataImportFlag), false},
        {&DR(getCreatePrimaryKeyFlag), false}, {&DR(getCreateIndexFlag), false}, {&DR(isPersistent), false},
        {&DR(isInProduction), false},      {&DR(alterTable), false},
    };
    // Only the value JNI_TRUE counts as true, so a getter that gave another non-zero byte for a
    // set flag would fail. The index is printed because a function pointer has no readable name in
    // the message.
    for (std::size_t i = 0; i < std::size(flags); ++i)
        EXPECT_EQ(flags[i].first(jenv, t) == JNI_TRUE, flags[i].second) << "flag " << i;
    using Number = jint (*)(JNIEnv*, jobject);
    // Two numbers do not start at 0: the type of creation is 1 and the file row count is 20. Later
    // tests build on this by setting values that differ from these.
    const std::pair<Number, jint> numbers[] = {
        {&DR(getFileType), 0},       {&DR(getKeyLoc), 0},  {&DR(getKeyLen), 0},       {&DR(getRecLen), 0},
        {&DR(getPcbInd), 0},         {&DR(getMaxSegLen), 0}, {&DR(getBlockSize), 0},  {&DR(getTypeOfCreation), 1},
        {&DR(getMaxEditions), 0},    {&DR(getFileRowCount), 20}, {&DR(getSourceLinkCount), 0},
    };
    for (std::size_t i = 0; i < std::size(numbers); ++i)
        EXPECT_EQ(numbers[i].first(jenv, t), numbers[i].second) << "number " << i;
    for (auto get : {&DR(getLastColSeqNmCreate), &DR(getLastColSeqNmAlter), &DR(getDataImportId), &DR(getSiteId)})
        EXPECT_EQ(get(jenv, t), 0);
    using Text = jstring (*)(JNIEnv*, jobject);
    // Every text empty, but the decimal symbol, whose default is ".".
    const std::pair<Text, const char*> texts[] = {
        {&DR(getName), ""},          {&DR(getTableName), ""},      {&DR(getSchemaName), ""},
        {&DR(getBusinessName), ""},  {&DR(getIRName), ""},         {&DR(getPassword), ""},
        {&DR(getKVTTableNameSpace), ""}, {&DR(getTableIndex), ""}, {&DR(getCharDelm), ""},
        {&DR(getCDTableSchema), ""}, {&DR(getCDTableName), ""},    {&DR(getBeforeImgPrefix), ""},
        {&DR(getDbNameWGX), ""},     {&DR(getPKeyIndexOwner), ""}, {&DR(getPKeyIndexName), ""},
        {&DR(getCaptureSchema), ""}, {&DR(getArchLevel), ""},      {&DR(getDecimalSymbol), "."},
        {&DR(genUniqueIndexStmt), ""},
    };
    for (std::size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(text(texts[i].first(jenv, t)), texts[i].second) << i;
    // A table that was never stored still hands out a creation stamp object, and flag 1 marks the
    // wrapper as the owner of its peer.
    jobject created = DR(getCreated)(jenv, t);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(flagsOf(created), 1);
}

TEST_F(QmdjniDrNativesCore, SettersAndGettersMeetInTheObject) {
    jobject t = newTable();
    using Set = jobject (*)(JNIEnv*, jobject, jstring);
    using Get = jstring (*)(JNIEnv*, jobject);
    // All values differ and all go into one table, so a getter wired to another property's field
    // shows the wrong text. The schema and table name set here are used again after the loop.
    const std::tuple<Set, Get, const char*> texts[] = {
        {&DR(setTableName), &DR(getTableName), "ORDERS"},   {&DR(setSchemaName), &DR(getSchemaName), "S"},
        {&DR(setBusinessName), &DR(getBusinessName), "Orders"}, {&DR(setIRName), &DR(getIRName), "src"},
        {&DR(setTableIndex), &DR(getTableIndex), "IX"},     {&DR(setCDTableSchema), &DR(getCDTableSchema), "CD"},
        {&DR(setCDTableName), &DR(getCDTableName), "CDT"},  {&DR(setBeforeImgPrefix), &DR(getBeforeImgPrefix), "X"},
        {&DR(setDbNameWGX), &DR(getDbNameWGX), "DBW"},      {&DR(setPKeyIndexOwner), &DR(getPKeyIndexOwner), "O"},
        {&DR(setPKeyIndexName), &DR(getPKeyIndexName), "N"}, {&DR(setCaptureSchema), &DR(getCaptureSchema), "CS"},
        {&DR(setArchLevel), &DR(getArchLevel), "0201"},     {&DR(setDecimalSymbol), &DR(getDecimalSymbol), ","},
        {&DR(setCharDelm), &DR(getCharDelm), ";"},
    };
    for (const auto& [set, get, value] : texts) {
        EXPECT_EQ(resultCode(set(jenv, t, jstr(value))), 0) << value;
        EXPECT_EQ(text(get(jenv, t)), value);
    }
    EXPECT_EQ(text(DR(getName)(jenv, t)), "S.ORDERS") << "schema.table";
    // A name without a dot replaces both parts. Had the schema "S" from the loop stayed, the name
    // would read "S.ORDERX".
    EXPECT_EQ(resultCode(DR(setName)(jenv, t, jstr("ORDERX"))), 0);
    EXPECT_EQ(text(DR(getSchemaName)(jenv, t)), "");
    EXPECT_EQ(text(DR(getName)(jenv, t)), "ORDERX") << "no schema: the table alone";
    EXPECT_EQ(resultCode(DR(setName)(jenv, t, jstr("A&B"))), qmd::kAmpersandInName);

    // The flags: set as 1 only for the Java true, read true for any value but 0.
    for (jboolean value : {JNI_TRUE, JNI_FALSE}) {
        // True comes first and false second, so the second pass has a set flag to clear and does
        // not merely find the default.
        EXPECT_EQ(resultCode(DR(setViewFlag)(jenv, t, value)), 0);
        EXPECT_EQ(DR(getViewFlag)(jenv, t), value);
    }
    EXPECT_EQ(resultCode(DR(setReplFlag)(jenv, t, jboolean{2})), 0);
    EXPECT_FALSE(DR(getReplFlag)(jenv, t)) << "the byte 2 is false";
    // The table is not stored in this test, so isPersistent follows these two calls and not the
    // presence of a row.
    EXPECT_EQ(resultCode(DR(makePersistent)(jenv, t)), 0);
    EXPECT_TRUE(DR(isPersistent)(jenv, t));
    EXPECT_EQ(resultCode(DR(makeTransient)(jenv, t)), 0);
    EXPECT_FALSE(DR(isPersistent)(jenv, t));
    EXPECT_EQ(resultCode(DR(setFileRowCount)(jenv, t, 77)), 0);
    EXPECT_EQ(DR(getFileRowCount)(jenv, t), 77);
}

TEST_F(QmdjniDrNativesCore, ANullDelimiterIsTheEmptyOne) {
    jobject t = newTable();
    // Puts a delimiter in place first. On a new table it is empty already, and a null that was
    // simply ignored could not be told from one that clears it.
    ASSERT_EQ(resultCode(DR(setCharDelm)(jenv, t, jstr(","))), 0);
    EXPECT_EQ(resultCode(DR(setCharDelm)(jenv, t, nullptr)), 0);
    EXPECT_EQ(text(DR(getCharDelm)(jenv, t)), "");
    EXPECT_EQ(resultCode(DR(setCharDelm)(jenv, t, jstr(",;"))), qmd::kTooLong) << "one character at most";
}

TEST_F(QmdjniDrNativesCore, LongsPassTheirLow32BitsAndReadBackSignExtended) {
    jobject t = newTable();
    using Set = jobject (*)(JNIEnv*, jobject, jlong);
    using Get = jlong (*)(JNIEnv*, jobject);
    const std::pair<Set, Get> longs[] = {{&DR(setLastColSeqNmCreate), &DR(getLastColSeqNmCreate)},
                                         {&DR(setLastColSeqNmAlter), &DR(getLastColSeqNmAlter)},
                                         {&DR(setDataImportId), &DR(getDataImportId)},
                                         {&DR(setSiteId), &DR(getSiteId)}};
    // Only the low 32 bits go in, and they are read back as a signed number. 2^32 + 5 leaves 5;
    // 0xFFFFFFFF has all 32 bits set and reads -1; 2^31 has only the sign bit set and reads
    // INT32_MIN. The final 7 shows that nothing of the negative value before it lingers.
    const std::pair<jlong, jlong> cases[] = {
        {(jlong{1} << 32) + 5, 5}, {-1, -1}, {0xFFFFFFFFLL, -1}, {jlong{1} << 31, INT32_MIN}, {7, 7}};
    for (const auto& [set, get] : longs)
        for (const auto& [given, read] : cases) {
            EXPECT_EQ(resultCode(set(jenv, t, given)), 0);
            EXPECT_EQ(get(jenv, t), read) << given;
        }
    // The column sequence numbers are plain values: setting them does not give the table any
    // columns.
    EXPECT_EQ(DR(getAttributeCount)(jenv, t), 0);
}

// Two calls, two objects: the handle table gives a second wrapper of one
// object the handle of the first, so distinct live handles are distinct
// copies, each owned by its wrapper.
TEST_F(QmdjniDrNativesCore, EachCreatedCallIsAnIndependentOwningCopy) {
    jobject t = newTable();
    jobject first = DR(getCreated)(jenv, t);
    jobject second = DR(getCreated)(jenv, t);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(jenv->IsSameObject(jenv->GetObjectClass(first), jenv->GetObjectClass(second)));
    EXPECT_TRUE(jenv->IsInstanceOf(first, findClass("kvt_zq_qmd/QMDTimeStamp")));
    EXPECT_EQ(flagsOf(first), 1);
    EXPECT_EQ(flagsOf(second), 1);
    // Without this check the next one could pass with one handle being 0, which stands for no
    // object at all.
    EXPECT_NE(peerOf(first), 0);
    EXPECT_NE(peerOf(first), peerOf(second)) << "two objects";
}

// The texts as the GUI shows them: each row with a key shows its text of the
// configuration ("nls " and its fixed text here).
class QmdjniDrNativesTexts : public QmdjniDrNativesCore {
protected:
    void SetUp() override {
        QmdjniDrNativesCore::SetUp();
        if (HasFatalFailure()) return;
        // The table is shared by the whole process, so one left by an earlier test must not supply
        // the rows walked here.
        enumTable::resetForTests();
        const enumTable* table = enumTable::getInstance();
        for (std::size_t i = 0; i < table->entries(); ++i) {
            const enumElement& e = table->at(i);
            // A row whose nlsFlag is 0 has no text in the configuration, so there is nothing to
            // set for it.
            if (e.nlsFlag == 0) continue;
            // The prefix "nls " makes a text from the configuration different from the fixed one
            // in the row; the test looks for it to see which of the two was used.
            ASSERT_EQ(ZQConfiguration::getInstance()->setValueString(COMP_QMD, e.symbol, "nls " + e.text, ""), 0);
        }
        // The instance used in the loop existed before the texts were set. Dropping it makes the
        // next use start over with the configuration as it is now.
        enumTable::resetForTests();
    }
    void TearDown() override {
        // Keeps the prefixed texts from reaching later tests in the same process.
        enumTable::resetForTests();
        QmdjniDrNativesCore::TearDown();
    }
};

TEST_F(QmdjniDrNativesTexts, EnumerationTextsAndCodes) {
    jclass cls = findClass("kvt_zq_qmd/QMDDataResource");
    for (jint code : {1, 2, 3, 4}) {
        const std::string fType = text(DR(fTypeToString)(jenv, cls, code));
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the text begins with the prefix.
        EXPECT_EQ(fType.rfind("nls ", 0), 0u) << code << " " << fType;
        // The way back uses the text just received. If two codes shared a text, at least one of
        // them would come back as the other and fail.
        EXPECT_EQ(DR(fTypeFromString)(jenv, cls, jstr(fType)), code) << fType;
        const std::string created = text(DR(createTypeToString)(jenv, cls, code));
        EXPECT_EQ(created.rfind("nls ", 0), 0u) << code << " " << created;
        EXPECT_EQ(DR(createTypeFromString)(jenv, cls, jstr(created)), code) << created;
    }
    // An unknown, an empty and a null text all give 0, which is none of the codes 1 to 4 that have
    // texts.
    for (jstring unknown : {jstr("no such text"), jstr(""), static_cast<jstring>(nullptr)}) {
        EXPECT_EQ(DR(fTypeFromString)(jenv, cls, unknown), 0);
        EXPECT_EQ(DR(createTypeFromString)(jenv, cls, unknown), 0);
    }
    // Code 5 lies within the range of the enumeration but has no text. The codes below are outside
    // the range; they also give "", so from the text alone a caller cannot tell the two cases
    // apart.
    EXPECT_EQ(text(DR(fTypeToString)(jenv, cls, 5)), "") << "no text for the code";
    // Codes outside what the enumerations hold (0 to 7) refuse the call.
    for (jint code : {8, 99, -1, INT32_MIN}) {
        EXPECT_EQ(text(DR(fTypeToString)(jenv, cls, code)), "") << code;
        EXPECT_EQ(text(DR(createTypeToString)(jenv, cls, code)), "") << code;
    }
    jobject t0 = newTable();
    // Here the result code does show a refusal. The accepted values, 3 and 4, differ from the
    // defaults 0 and 1, so reading them back proves both that the first call took effect and that
    // the refused one changed nothing.
    EXPECT_EQ(resultCode(DR(setFileType)(jenv, t0, 3)), 0);
    EXPECT_EQ(resultCode(DR(setFileType)(jenv, t0, 99)), qmd::kNullObject);
    EXPECT_EQ(DR(getFileType)(jenv, t0), 3) << "kept";
    EXPECT_EQ(resultCode(DR(setTypeOfCreation)(jenv, t0, 4)), 0);
    EXPECT_EQ(resultCode(DR(setTypeOfCreation)(jenv, t0, -1)), qmd::kNullObject);
    EXPECT_EQ(DR(getTypeOfCreation)(jenv, t0), 4);

    // The file-type texts one by one, "" after the last, again from the start.
    jobject t = newTable();
    std::vector<std::string> walked;
    // The empty text ends the walk. The limit of 20 makes a list that never ends fail the count
    // below instead of hanging the test.
    for (std::string s = text(DR(listFirstfType)(jenv, t)); !s.empty() && walked.size() < 20;
         s = text(DR(listNextfType)(jenv, t)))
        walked.push_back(s);
    EXPECT_EQ(walked.size(), 4u);
    EXPECT_EQ(text(DR(listNextfType)(jenv, t)), "") << "past the end";
    EXPECT_EQ(text(DR(listFirstfType)(jenv, t)), walked.front());
    jobject other = newTable();
    EXPECT_EQ(text(DR(listFirstfType)(jenv, other)), walked.front());
    // The first table was put back to its first text just before the other one started its own
    // walk. With a shared position the other's start would also move this one; the two have to be
    // kept per object.
    EXPECT_EQ(text(DR(listNextfType)(jenv, t)), walked.at(1)) << "each object walks on its own";
}

TEST_F(QmdjniDrNativesCore, TheSapBlockTakesTheFirstLengthBytesOrNothing) {
    const std::vector<jbyte> four{1, 2, -3, 4};
    const struct {
        jint length;
        int code;
        const char* stored;
    } cases[] = {
        {0, 0, "[]"}, {2, 0, "[1,2,]"}, {4, 0, "[1,2,-3,4,]"},
        {5, qmd::kNullObject, "[9,]"}, {-1, qmd::kNullObject, "[9,]"},
    };
    for (const auto& c : cases) {
        jobject t = newTable();
        // Each case starts from a block holding the single byte 9, so a refused call can be seen
        // to leave the old block whole: it reads "[9,]" with length 1.
        ASSERT_EQ(resultCode(DR(setSAPParam)(jenv, t, 1, javaBytes({9}))), 0);
        EXPECT_EQ(resultCode(DR(setSAPParam)(jenv, t, c.length, javaBytes(four))), c.code) << c.length;
        // Starts at -1 so that the 0 expected below must have been written by the call.
        int code = -1;
        EXPECT_EQ(sapOf(t, &code), c.stored) << c.length;
        EXPECT_EQ(code, 0);
        jobject rc = newRc();
        // An accepted call gives the length it was passed; a refused one leaves the earlier block
        // of one byte.
        EXPECT_EQ(DR(getSAPParamLength)(jenv, t, rc), c.code ? 1 : c.length);
    }
    // Length 0 is accepted with an array, as the first case shows, but not without one: the
    // missing array is refused before its length could matter.
    EXPECT_EQ(resultCode(DR(setSAPParam)(jenv, newTable(), 0, nullptr)), qmd::kNullObject) << "no array";
    // The refusals are told by result codes alone; no Java exception may be left pending by them.
    EXPECT_EQ(takeException(), "");
}

TEST_F(QmdjniDrNativesCore, StoredSapBytesReadBackAndAFailedReadGivesNullWithRc) {
    const std::string id = storedTable();
    jobject t = loaded(id);
    // The zero in the middle shows that the stored block keeps its full length and does not end at
    // the first zero byte.
    ASSERT_EQ(resultCode(DR(setSAPParam)(jenv, t, 3, javaBytes({7, 0, -7}))), 0);
    ASSERT_EQ(resultCode(DR(update)(jenv, t)), 0);
    ASSERT_EQ(db().connection().commit(), 0);
    EXPECT_EQ(sapOf(loaded(id)), "[7,0,-7,]") << "read from the database on first use";

    // Loaded, its bytes not yet read; then the connection goes.
    jobject unread = loaded(id);
    // The order matters: loading needs the connection, while the block is fetched only when first
    // asked for. Freed at this point, the connection is missing exactly for that fetch.
    ZQOdbc::free();
    int code = 0;
    EXPECT_EQ(sapOf(unread, &code), "null");
    EXPECT_NE(code, 0);
    jobject rc = newRc();
    (void)DR(getSAPParamLength)(jenv, unread, rc);
    // The length also depends on the unread block, so it fails in the same way. The number
    // returned is ignored, because only the code says whether it means anything.
    EXPECT_NE(codeOf(rc), 0);
}

TEST_F(QmdjniDrNativesCore, UpdateKeepsTheStoredColumnCounters) {
    const std::string id = storedTable();
    jobject t = loaded(id);
    ASSERT_EQ(resultCode(DR(setLastColSeqNmCreate)(jenv, t, 7)), 0);
    ASSERT_EQ(resultCode(DR(setLastColSeqNmAlter)(jenv, t, 8)), 0);
    // Changed in the same update as the counters. Without it, counters that read 0 afterwards
    // could just as well mean that the update never reached the row.
    ASSERT_EQ(resultCode(DR(setBusinessName)(jenv, t, jstr("kept business name"))), 0);
    ASSERT_EQ(resultCode(DR(update)(jenv, t)), 0);
    ASSERT_EQ(db().connection().commit(), 0);
    jobject again = loaded(id);
    EXPECT_EQ(text(DR(getBusinessName)(jenv, again)), "kept business name") << "the update was stored";
    EXPECT_EQ(DR(getLastColSeqNmCreate)(jenv, again), 0) << "update passes updateAlterCreate 0";
    EXPECT_EQ(DR(getLastColSeqNmAlter)(jenv, again), 0);

    // By owner and name; nothing there is 3142.
    jobject byName = newTable();
    EXPECT_EQ(resultCode(DR(retrieve)(jenv, byName, jstr("ZQJNI source"), jstr("ZQJNI.T1"))), 0);
    // The lookup by names fills the wrapper in place, and the id shows that it is the same stored
    // table.
    EXPECT_EQ(idOf(byName), id);
    EXPECT_EQ(resultCode(DR(retrieve)(jenv, byName, jstr("ZQJNI source"), jstr("ZQJNI.NONE"))), qmd::kNotFound);
}

TEST_F(QmdjniDrNativesCore, AForgedOrForeignHandleRefusesTheCall) {
    jobject t = newTable();
    jobject forged = allocWrapper("kvt_zq_qmd/QMDDataResource");
    jclass cls = jenv->GetObjectClass(forged);
    // The wrapper was allocated without peerInitialize, and its peer field now holds a number that
    // no native handed out. The natives must look a handle up before using it, or this would be
    // followed as if it were an object.
    jenv->SetIntField(forged, jenv->GetFieldID(cls, "peer", "I"), 12345);
    EXPECT_EQ(resultCode(DR(setTableName)(jenv, forged, jstr("X"))), qmd::kNullObject);
    EXPECT_EQ(text(DR(getTableName)(jenv, forged)), "");
    // Getters without a result code fall back to a neutral value. A real new table would answer 20
    // here, so 0 shows that none was reached.
    EXPECT_EQ(DR(getFileRowCount)(jenv, forged), 0);
    EXPECT_EQ(DR(getCreated)(jenv, forged), nullptr);
    jobject rc = newRc();
    EXPECT_EQ(DR(getSAPParam)(jenv, forged, rc), nullptr);
    EXPECT_EQ(codeOf(rc), qmd::kNullObject);
    // A column's wrapper is no table.
    jobject column = owner("kvt_zq_qmd/QMDAttribute", &Java_kvt_1zq_1qmd_QMDAttribute_peerInitialize);
    // The handle is live and the Java class fits, but the object behind it is a column, so the
    // check has to look at the kind of the native object and not only at the wrapper.
    EXPECT_EQ(resultCode(DR(copy)(jenv, t, aliasAs("kvt_zq_qmd/QMDDataResource", column), jstr("X"))),
              qmd::kNullObject);
    Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, column);
    EXPECT_EQ(resultCode(DR(copy)(jenv, t, nullptr, jstr("X"))), qmd::kNoLinkToCopy) << "null: the library's answer";
}

TEST_F(QmdjniDrNativesCore, SweepOnAFreshTable) {
    // getCreated is named under copies because each call gives a new object owned by its wrapper,
    // as tested above. No receiver is passed, unlike in the next sweep.
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDDataResource"}, {.copies = {"getCreated"}, .skipped = {}, .receiver = nullptr}), IsEmpty());
}

TEST_F(QmdjniDrNativesCore, SweepOnAStoredTable) {
    // A loaded table as the receiver lets natives that depend on a stored row find one, which a
    // new table cannot offer.
    jobject t = loaded(storedTable());
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDDataResource"}, {.copies = {"getCreated"}, .skipped = {}, .receiver = t}),
                IsEmpty());
}

TEST_F(QmdjniDrNativesCore, SweepWithoutALogOn) {
    // The connection goes before the sweep, so natives that need the database run into its absence
    // and must still meet the sweep's rules.
    ZQOdbc::free();
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDDataResource"}, {.copies = {"getCreated"}, .skipped = {}, .receiver = nullptr}), IsEmpty());
}

}  // namespace
