// LOB and long-field columns of a load's rows stored through the real LOB
// and long-field objects of a page-store table made by DDL, read back after
// a restart; DATALINK and structured columns refused; field defaults.
#include <gtest/gtest.h>

#include <iconv.h>
#include <string.h>

#include <string>
#include <vector>

#include "CatalogTestSupport.h"
#include "LobCsoSupport.h"
#include "kvtnumbers.h"
#include "sqlr.h"
#include "sqlucodepage.h"
#include "sqlurowfmt.h"

namespace {

using Bytes = std::vector<uint8_t>;
using cattest::agent;

// A piece list of one in-memory piece.
struct MemoryValue {
    std::vector<unsigned char> bytes;
    // Lays out one list header, one piece header and one pointer in a zeroed buffer. data_ is
    // declared after bytes but is ready before the body runs, so the address taken here is the one
    // that stays valid.
    MemoryValue(const std::string& data, uint16_t codepage = 0)
        : bytes(SQLLF_CSO_PIECES + SQLLF_CSO_HEADER_SIZE + sizeof(void*)), data_(data) {
        auto* cso = reinterpret_cast<sqllf_cso*>(bytes.data());
        cso->count = 1;
        cso->codepage = codepage;
        sqllf_cso_piece* p = sqllfFirstPiece(cso);
        p->extra = sizeof(void*);
        p->length = uint32_t(data_.size());
        p->codepage = codepage;
        p->kind = SQLLF_CSO_MEMORY;
        const char* address = data_.data();
        // The extra bytes hold the address of the data, not the data itself. It is copied bytewise
        // because the byte buffer promises no alignment for a pointer.
        memcpy(sqllfPieceExtra(p), &address, sizeof address);
    }
    // A copy would carry the address of the first object's data_, so the value must stay in place
    // until the builder has read it.
    MemoryValue(const MemoryValue&) = delete;
    sqllf_cso* cso() { return reinterpret_cast<sqllf_cso*>(bytes.data()); }

private:
    std::string data_;
};

// Gives the tests an expectation that does not come from the engine's own conversion. UTF-8 needs
// at most 4 bytes for a character, hence the room, and what iconv leaves unused is cut off: the
// CP1252 byte E9 comes out as the two bytes C3 A9.
std::string toUtf8(const std::string& in, const char* from) {
    iconv_t cd = iconv_open("UTF-8", from);
    std::string out(in.size() * 4, '\0');
    char* src = const_cast<char*>(in.data());
    char* dst = out.data();
    size_t srcLeft = in.size(), outLeft = out.size();
    EXPECT_NE(iconv(cd, &src, &srcLeft, &dst, &outLeft), size_t(-1));
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// APP.DOCS: ID INTEGER NOT NULL, BODY CLOB(300000), WIDE DBCLOB(1000),
// NOTE LONG VARCHAR, PIC BLOB(1000) NOT NULL.
class LobColumnsTest : public cattest::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        ok("CREATE TABLE APP.DOCS (ID INTEGER NOT NULL, BODY CLOB(300000), WIDE DBCLOB(1000), NOTE LONG VARCHAR, "
           "PIC BLOB(1000) NOT NULL)");
        fix();
    }
    // The work areas and the table's descriptor are given back before the base class tears down
    // the database they came from.
    void TearDown() override {
        unfix();
        CatalogTest::TearDown();
    }
    // The descriptor comes first, since both work areas are set up from it. The table is looked up
    // by name each time, so this also serves after a restart. An ASSERT that fails here leaves
    // only fix(), not the test that called it.
    void fix() {
        ASSERT_TRUE(find("APP", "DOCS", &pool_, &table_));
        ASSERT_EQ(sqldFixTCB(agent(0), pool_, table_, 0, 0, &tcb_), 0);
        ASSERT_EQ(sqldlInitWorkArea(agent(0), tcb_, 0, &longs_), 0);
        ASSERT_EQ(sqldxInitWorkArea(agent(0), tcb_, 0, &lobs_), 0);
        // The row builders are handed agent_, not agent(0), so the work areas have to hang on
        // agent_ for them to store LOBs and long fields.
        agent_.lfWorkArea = &longs_;
        agent_.lobWorkArea = &lobs_;
    }
    // Undoes fix() in the opposite order, the descriptor last. The null check lets TearDown call
    // it again after a test has already unfixed the table.
    void unfix() {
        if (!tcb_) return;
        sqldlTermWorkArea(&longs_);
        sqldxTermWorkArea(&lobs_);
        EXPECT_EQ(sqldUnfixTCB(agent(0), tcb_), 0);
        tcb_ = nullptr;
    }
    // A row of ID and the values given, built by the standard builder.
    int build(std::vector<SQLD_VALUE> values, bool packed = false) {
        int32_t id = 1;
        SQLD_VALUE idValue{};
        idValue.value = {SQLV_TYPE_INTEGER, 4, 0, 0, &id};
        // ID goes in front, with column number 0 from the zeroed value. The pointers are collected
        // only after this, because the insert moves the elements.
        values.insert(values.begin(), idValue);
        std::vector<SQLD_VALUE*> p;
        for (SQLD_VALUE& v : values) p.push_back(&v);
        record_.assign(tcb_->maxRecordLength + SQLD_ROW_HEADER_SIZE, 0);
        uint32_t length = 0;
        const int rc = (packed ? sqluFormatRecord2 : sqluFormatRecordA)(&agent_, nullptr, record_.data(), p.data(),
                                                                       uint32_t(p.size()), tcb_, &length, nullptr,
                                                                       nullptr);
        // On success record_ is cut to the built length. After a refusal it keeps its full size
        // and holds no usable row, so insert() may follow only a build that returned 0 or more.
        if (rc >= 0) record_.resize(length);
        return rc;
    }
    // The value only points at the caller's data, which must live until build() returns. Piece
    // lists are passed with length 0, as their lengths stand in the pieces; plain values carry an
    // int16_t length, at most 32767.
    static SQLD_VALUE value(uint16_t column, uint16_t type, int16_t length, const void* data, uint16_t flags = 0) {
        SQLD_VALUE v{};
        v.column = column;
        v.value = {type, length, flags, 0, const_cast<void*>(data)};
        return v;
    }
    // The record's values, inserted as a row of the table; its row id.
    uint32_t insert() {
        // Takes record_ apart again instead of reusing the values given to build(), so the row
        // inserted is what the builder really wrote: LOB and long-field columns go in as the
        // descriptors it made, and columns without a value as the builder filled them.
        std::vector<sqlz_value> read(tcb_->columnCount);
        EXPECT_EQ(sqldRowToValues(tcb_, record_.data(), uint32_t(record_.size()), read.data(), uint32_t(read.size())), 0);
        std::vector<SQLD_VALUE> values(read.size());
        std::vector<SQLD_VALUE*> p;
        for (size_t c = 0; c < read.size(); ++c) {
            values[c].column = uint16_t(c);
            values[c].value = read[c];
            p.push_back(&values[c]);
        }
        uint32_t rid = 0;
        EXPECT_EQ(sqldRowInsert(agent(0), tcb_, p.data(), uint32_t(p.size()), &rid), 0);
        EXPECT_EQ(sqldFlushTable(tcb_), 0);
        return rid;
    }
    // The bytes of column c of a fetched or built record.
    std::string columnBytes(const Bytes& record, uint32_t c) {
        // Chooses the reader by the table's column type and serves only LOB and LONG VARCHAR
        // columns; any other non-null column would be read as a LOB descriptor. A null gives
        // "<null>", which keeps it apart from an empty value.
        std::vector<sqlz_value> read(tcb_->columnCount);
        EXPECT_EQ(sqldRowToValues(tcb_, record.data(), uint32_t(record.size()), read.data(), uint32_t(read.size())), 0);
        const sqlz_value& v = read[c];
        if (v.flags & SQLZ_VALUE_NULL) return "<null>";
        const uint16_t type = tcb_->columns[c].type;
        if (type == SQLV_TYPE_LONG_VARCHAR) {
            // The long field's length is known only after the read, so the buffer has the size of
            // the limit and is cut afterwards. A LOB is asked for its length first.
            std::string out(SQLU_LONG_FIELD_LIMIT, '\0');
            uint32_t length = 0;
            EXPECT_EQ(sqldlReadData(&longs_, v.data, out.data(), uint32_t(out.size()), &length), 0);
            out.resize(length);
            return out;
        }
        uint32_t length = 0;
        EXPECT_EQ(sqldxDescriptorLength(v.data, &length, nullptr), 0);
        std::string out(length, '\0');
        if (length) {
            EXPECT_EQ(sqldxReadLob(&lobs_, v.data, 0, length, out.data()), 0);
        }
        return out;
    }
    Bytes fetch(uint32_t rid) {
        Bytes record(tcb_->maxRecordLength + 64);
        uint32_t length = 0;
        EXPECT_EQ(sqldFetchDirect(agent(0), tcb_, rid, record.data(), uint32_t(record.size()), &length), 0);
        record.resize(length);
        return record;
    }

    uint16_t pool_ = 0, table_ = 0;
    SQLD_TCB* tcb_ = nullptr;
    SQLD_LF_WORKAREA longs_{};
    SQLDX_LOB_WORKAREA lobs_{};
    // The tests' own control block, apart from agent(0). A refusal leaves the routine name in its
    // ca, where the limit tests read it.
    sqle_agent_privatecb agent_{};
    Bytes record_;
    zqtest::ScratchFolder files_{"lobfiles"};
};

std::string pattern(size_t n) {
    std::string s(n, 'x');
    // Steps of 7 pass through all 26 letters before repeating: a, h, o, v, c and so on. A chunk of
    // 131072 bytes is 6 more than a multiple of 26, so a chunk lost or stored twice shifts the
    // letters and shows in the comparison.
    for (size_t i = 0; i < n; ++i) s[i] = char('a' + (i * 7) % 26);
    return s;
}

TEST_F(LobColumnsTest, CreateLobFromCsoMemoryValuesStoredAndReadBackAfterARestart) {
    const std::string pic = "\x89PNG";
    std::vector<std::pair<uint32_t, std::string>> rows;
    // Nothing, less than one 131072-byte chunk, and the declared maximum of the CLOB, which takes
    // three chunks. Each body lives for one pass only, so the row is built and inserted within it.
    for (size_t n : {size_t(0), size_t(100000), size_t(300000)}) {
        MemoryValue body(pattern(n), 1208);
        const SQLD_VALUE v[2] = {value(1, SQLV_TYPE_CLOB, 0, body.cso()),
                                 value(4, SQLV_TYPE_VARCHAR, int16_t(pic.size()), pic.data())};
        ASSERT_EQ(build({v[0], v[1]}), 0) << n;
        rows.emplace_back(insert(), pattern(n));
    }
    // The descriptor and the work areas belong to the running engine, so they are released before
    // the restart and fetched anew after it. Only the row ids are carried over.
    unfix();
    restart();
    fix();
    for (const auto& [rid, body] : rows) {
        const Bytes record = fetch(rid);
        EXPECT_EQ(columnBytes(record, 1), body) << body.size();
        EXPECT_EQ(columnBytes(record, 4), pic);
        // WIDE was given no value and is nullable, so the builder made it null.
        EXPECT_EQ(columnBytes(record, 2), "<null>");
    }
}

// A piece list of several in-memory pieces, each behind its own address.
struct PieceList {
    std::vector<std::string> parts;
    std::vector<unsigned char> bytes;
    // The strings are moved into parts before any address is taken and parts never grows
    // afterwards, so the addresses stay good. Each piece takes its header and one pointer, the
    // same size that extra states.
    explicit PieceList(std::vector<std::string> p) : parts(std::move(p)) {
        bytes.assign(SQLLF_CSO_PIECES + parts.size() * (SQLLF_CSO_HEADER_SIZE + sizeof(void*)), 0);
        auto* cso = reinterpret_cast<sqllf_cso*>(bytes.data());
        cso->count = int32_t(parts.size());
        sqllf_cso_piece* piece = sqllfFirstPiece(cso);
        for (const std::string& part : parts) {
            piece->extra = sizeof(void*);
            piece->length = uint32_t(part.size());
            piece->kind = SQLLF_CSO_MEMORY;
            const char* address = part.data();
            memcpy(sqllfPieceExtra(piece), &address, sizeof address);
            piece = sqllfNextPiece(piece);
        }
    }
    PieceList(const PieceList&) = delete;
    sqllf_cso* cso() { return reinterpret_cast<sqllf_cso*>(bytes.data()); }
};

TEST_F(LobColumnsTest, CreateLobFromCsoPiecesMaterialisedInOrder) {
    // Three pieces across the 131072-byte chunks: one create and appends.
    PieceList body({pattern(70000), std::string(80000, 'Q'), pattern(20000)});
    PieceList note({"a long ", "field in ", "three pieces"});
    const SQLD_VALUE values[3] = {value(1, SQLV_TYPE_CLOB, 0, body.cso()),
                                  value(3, SQLV_TYPE_LONG_VARCHAR, 0, note.cso()),
                                  value(4, SQLV_TYPE_VARCHAR, 1, "p")};
    ASSERT_EQ(build({values[0], values[1], values[2]}), 0);
    const Bytes record = fetch(insert());
    // Compared as a bool, so that a failure does not print two strings of 170000 characters.
    EXPECT_TRUE(columnBytes(record, 1) == body.parts[0] + body.parts[1] + body.parts[2]);
    EXPECT_EQ(columnBytes(record, 3), "a long field in three pieces");
    // One piece that asks to be materialised goes through sqlrimso too.
    PieceList one({"abc"});
    sqllfFirstPiece(one.cso())->options = SQLLF_CSO_MATERIALIZE;
    ASSERT_EQ(build({value(1, SQLV_TYPE_CLOB, 0, one.cso()), values[2]}), 0);
    EXPECT_EQ(columnBytes(fetch(insert()), 1), "abc");
}

TEST_F(LobColumnsTest, CreateLobFromCsoLobFileConvertedInChunks) {
    // 1252 into the 1208 column: every other byte becomes two.
    std::string data;
    for (int i = 0; i < 150000; ++i) data += i % 2 ? char(0xE9) : char('a' + i % 26);
    // The value starts at offset 4, behind "skip", so those four bytes must not turn up in the
    // column. Its length is given in bytes of the file, before conversion.
    cpagetest::LobFileValue body(files_.write("body.lob", "skip" + data), 4, uint32_t(data.size()), 1252, 1208);
    // Replaces the file length in the piece by the converted one, before the row is built: 75000
    // letters stay one byte and 75000 accented ones become two, 225000 in all. The plain file has
    // the same code page on both sides, so its length already holds.
    ASSERT_EQ(sqluFixCSOSize(body.cso(), 0, nullptr, nullptr), 0);
    ASSERT_EQ(body.first()->length, 225000u);
    // 300000 bytes without conversion.
    const std::string plain = pattern(300000);
    cpagetest::LobFileValue plainFile(files_.write("plain.lob", plain), 0, uint32_t(plain.size()), 1208, 1208);
    for (auto* v : {body.cso(), plainFile.cso()}) {
        const SQLD_VALUE values[2] = {value(1, SQLV_TYPE_CLOB, 0, v), value(4, SQLV_TYPE_VARCHAR, 1, "p")};
        ASSERT_EQ(build({values[0], values[1]}), 0);
        const uint32_t rid = insert();
        EXPECT_EQ(columnBytes(fetch(rid), 1), v == body.cso() ? toUtf8(data, "CP1252") : plain);
    }
}

TEST_F(LobColumnsTest, SqldFmtLimitsOfEachKind) {
    const std::string pic = "p";
    const SQLD_VALUE picValue = value(4, SQLV_TYPE_VARCHAR, 1, pic.data());
    {
        // One byte over the CLOB's declared 300000.
        MemoryValue over(pattern(300001));
        EXPECT_EQ(build({value(1, SQLV_TYPE_CLOB, 0, over.cso()), picValue}), SQLD_VALUE_TOO_LONG);
    }
    {
        // A DBCLOB takes twice its declared maximum in bytes.
        MemoryValue wide(std::string(2000, '\0')), wider(std::string(2001, '\0'));
        ASSERT_EQ(build({value(2, SQLV_TYPE_DBCLOB, 0, wide.cso()), picValue}), 0);
        EXPECT_EQ(columnBytes(fetch(insert()), 2), std::string(2000, '\0'));
        EXPECT_EQ(build({value(2, SQLV_TYPE_DBCLOB, 0, wider.cso()), picValue}), SQLD_VALUE_TOO_LONG);
    }
    {
        // Long fields: a character value of 32700 bytes is stored, one more is refused.
        const std::string note = pattern(32700), longer = pattern(32701);
        ASSERT_EQ(build({value(3, SQLV_TYPE_VARCHAR, int16_t(note.size()), note.data()), picValue}), 0);
        EXPECT_EQ(columnBytes(fetch(insert()), 3), note);
        EXPECT_EQ(build({value(3, SQLV_TYPE_VARCHAR, int16_t(longer.size()), longer.data()), picValue}),
                  SQLD_VALUE_TOO_LONG);
    }
    // A value of a type the column does not take; a null into the NOT NULL BLOB.
    int32_t n = 5;
    EXPECT_EQ(build({value(1, SQLV_TYPE_INTEGER, 4, &n), picValue}), SQLD_LOB_VALUE_TYPE);
    EXPECT_EQ(build({value(4, SQLV_TYPE_BLOB, 0, nullptr, SQLZ_VALUE_NULL)}), SQLD_NULL_NOT_ALLOWED);
    // sqlerrp is read right after the null's refusal, before another build can replace it. It is
    // taken as exactly 8 characters, without relying on a terminator.
    EXPECT_EQ(std::string(agent_.ca.sqlerrp, 8), "sqldFmtL");
    // An empty value in a value-compression record is the attribute 0x80.
    MemoryValue empty("");
    ASSERT_EQ(build({value(1, SQLV_TYPE_CLOB, 0, empty.cso()), picValue}, true), 0);
    // The offset entries follow the 4-byte header, 2 bytes each with the low byte first. BODY is
    // column 1, so its entry is at bytes 2 and 3 behind the header, and the mark sits in the high
    // byte, at 3.
    EXPECT_EQ(record_[SQLD_ROW_HEADER_SIZE + 3] & 0x80, 0x80) << "BODY's offset entry marks an attribute";
}

TEST_F(LobColumnsTest, SqldFmtLongFieldWhoseFileEndsEarly) {
    // The piece promises 100 bytes and the file has 10. The same content with its true length is
    // stored below, so only the shortfall causes the refusal.
    cpagetest::LobFileValue note(files_.write("note.lob", "ten bytes."), 0, 100, 1208, 1208);
    const SQLD_VALUE values[2] = {value(3, SQLV_TYPE_LONG_VARCHAR, 0, note.cso()), value(4, SQLV_TYPE_VARCHAR, 1, "p")};
    EXPECT_EQ(build({values[0], values[1]}), SQLU_RC_VALUE_SHORT);
    cpagetest::LobFileValue whole(files_.write("whole.lob", "ten bytes."), 0, 10, 1208, 1208);
    const SQLD_VALUE ok[2] = {value(3, SQLV_TYPE_LONG_VARCHAR, 0, whole.cso()), value(4, SQLV_TYPE_VARCHAR, 1, "p")};
    ASSERT_EQ(build({ok[0], ok[1]}), 0);
    EXPECT_EQ(columnBytes(fetch(insert()), 3), "ten bytes.");
}

// A hand-made descriptor: this engine refuses DATALINK and structured
// columns at CREATE, so no catalog table holds one.
struct HandTable {
    std::vector<SQLD_COLUMN> columns;
    SQLD_TCB tcb{};
    // Column 0 is the INTEGER and column 1 the type under test, 40 bytes long. tcb points into
    // this object's own vector, so the table is used where it was made.
    explicit HandTable(uint16_t type, uint16_t flags) {
        columns = {{SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NOT_NULL, 0}, {type, 40, flags, 0}};
        EXPECT_EQ(sqldLayoutColumns(columns.data(), 2, &tcb.fixedLength), 0);
        tcb.columnCount = 2;
        tcb.columns = columns.data();
        tcb.maxRecordLength = 400;
    }
    int build(sqle_agent_privatecb* agent, const sqlz_value& v) {
        int32_t id = 1;
        SQLD_VALUE values[2]{};
        values[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &id};
        values[1].column = 1;
        values[1].value = v;
        SQLD_VALUE* p[2] = {&values[0], &values[1]};
        // The maximum record length of 400 and the 4-byte row header. Only the return code leaves
        // this method; the record is dropped.
        Bytes record(404);
        uint32_t length = 0;
        return sqluFormatRecordA(agent, nullptr, record.data(), p, 2, &tcb, &length, nullptr, nullptr);
    }
};

// Writes two 32-bit numbers, low byte first, at offsets 4 and 8 of a 16-byte value and leaves the
// rest zero. A control of 0x100000 thus sets byte 10 to 0x10.
Bytes datalink(uint32_t linkType, uint32_t control) {
    Bytes b(16, 0);
    for (int i = 0; i < 4; ++i) {
        b[4 + i] = uint8_t(linkType >> (8 * i));
        b[8 + i] = uint8_t(control >> (8 * i));
    }
    return b;
}

TEST(SqldFmtDatalinkAndStructured, RefusedWithTheirCodes) {
    sqle_agent_privatecb agent{};
    HandTable dl(SQLV_TYPE_DATALINK, SQLD_COLUMN_NULLABLE);
    Bytes url = datalink(3, 0), control = datalink(3, 0x100000), other = datalink(2, 0);
    // The first two values are refused for their own content although the table has no DATALINK
    // flag either, so the value is checked before the table. The third passes those checks and
    // meets the table's state, whose code changes once the flag is set.
    EXPECT_EQ(dl.build(&agent, {SQLV_TYPE_DATALINK, 16, 0, 0, control.data()}), SQLD_DATALINK_CONTROL);
    EXPECT_EQ(dl.build(&agent, {SQLV_TYPE_DATALINK, 16, 0, 0, other.data()}), SQLD_DATALINK_SUBTYPE);
    EXPECT_EQ(dl.build(&agent, {SQLV_TYPE_DATALINK, 16, 0, 0, url.data()}), SQLD_LINKED_FILES_DISABLED);
    dl.tcb.flags |= SQLD_TCB_DATALINKS;
    EXPECT_EQ(dl.build(&agent, {SQLV_TYPE_DATALINK, 16, 0, 0, url.data()}), SQLD_TABLE_STATE_REFUSED);

    HandTable notNull(SQLV_TYPE_DATALINK, SQLD_COLUMN_NOT_NULL);
    EXPECT_EQ(notNull.build(&agent, {SQLV_TYPE_DATALINK, 0, SQLZ_VALUE_NULL, 0, nullptr}), SQLD_NULL_NOT_ALLOWED);
    EXPECT_EQ(std::string(agent.ca.sqlerrp, 8), "sqldFmtD");

    HandTable st(SQLV_TYPE_STRUCTURED, SQLD_COLUMN_NOT_NULL);
    // The bytes of url are mere filler here. A null gets the null refusal instead, so that check
    // comes before the one for the disabled type.
    EXPECT_EQ(st.build(&agent, {SQLV_TYPE_STRUCTURED, 16, 0, 0, url.data()}), SQLD_STRUCTURED_DISABLED);
    EXPECT_EQ(st.build(&agent, {SQLV_TYPE_STRUCTURED, 0, SQLZ_VALUE_NULL, 0, nullptr}), SQLD_NULL_NOT_ALLOWED);
    EXPECT_EQ(std::string(agent.ca.sqlerrp, 8), "sqldFmtA");
}

TEST(FieldDefault, NullKindsAndTheTablesDefaults) {
    HandTable t(SQLV_TYPE_CHAR, SQLD_COLUMN_NOT_NULL);
    for (uint8_t kind : {uint8_t(SQLU_DEFAULT_NULL), uint8_t(SQLU_DEFAULT_NULL2)}) {
        SQLU_FIELD_DESC field{SQLV_TYPE_CHAR, 40, kind, {}};
        sqlz_value v{};
        ASSERT_EQ(sqluGetFieldDefault(&t.tcb, nullptr, nullptr, &field, &v, 1), 0);
        EXPECT_EQ(v.flags, SQLZ_VALUE_NULL);
        EXPECT_EQ(v.length, 40) << "a fixed type keeps its length";
        // v still has length 40 from the call before, so the 0 expected next proves that the
        // length is set for a varying type and not just left alone.
        field.type = SQLV_TYPE_VARCHAR;
        ASSERT_EQ(sqluGetFieldDefault(&t.tcb, nullptr, nullptr, &field, &v, 1), 0);
        EXPECT_EQ(v.length, 0);
    }
    SQLU_FIELD_DESC field{SQLV_TYPE_CHAR, 40, 0, {}};
    sqlz_value v{};
    ASSERT_EQ(sqluGetFieldDefault(&t.tcb, nullptr, nullptr, &field, &v, 1), 0);
    EXPECT_EQ(v.flags & SQLZ_VALUE_NULL, 0);
    EXPECT_EQ(memcmp(v.data, std::string(40, ' ').data(), 40), 0) << "CHAR's system default: blanks";
}

TEST(FieldDefaultDeathTest, MissingDefaultSetStopsTheEngine) {
    // This style starts the test program afresh for the dying statement instead of only forking,
    // which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HandTable t(SQLV_TYPE_CHAR, SQLD_COLUMN_NOT_NULL);
    // The field asks for a default from a set while the call passes null pointers and so supplies
    // none. The engine is expected to end the process here, not to return a code.
    SQLU_FIELD_DESC field{SQLV_TYPE_CHAR, 40, SQLU_DEFAULT_FROM_SET, {}};
    sqlz_value v{};
    EXPECT_DEATH((void)sqluGetFieldDefault(&t.tcb, nullptr, nullptr, &field, &v, 1), "");
}

}  // namespace
