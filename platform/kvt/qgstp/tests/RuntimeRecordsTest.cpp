// The run-time records the engine hands a wrapper: refused when malformed,
// never read through; the descriptor list; the framework's LOB loop,
// savepoint names and nickname checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "QgTestObjects.h"
#include "sqlqg.h"
#include "sqlqgclasses.h"

namespace {

class QgstpHarnessRecords : public ::testing::Test {
protected:
    void SetUp() override {
        sqlqgErrorreset();
        // The eye is a four-byte tag copied without a terminator, so it must be compared by length
        // and not as a string.
        for (sqlri_rcol& c : columns) std::memcpy(c.eye, SQLRI_RCOL_EYE, 4);
        for (sqlri_rcol& c : columns) pointers.push_back(&c);
        std::memcpy(list.eye, SQLRI_RCOLLIST_EYE, 4);
        list.count = 2;
        // Taken after the vector is filled, since push_back may move its storage and leave an
        // earlier data() pointer dangling.
        list.columns = pointers.data();
        query.statement = "SELECT 1";
        query.input = &list;
    }
    void TearDown() override { sqlqgErrorreset(); }
    // The code of a lookup of entry `index`, and that it raised when it failed.
    int entry(int index, sqlri_rcol** out) {
        sqlqgErrorreset();
        const int rc = VX_Wrapper_Utilities::get_runtime_column_info(&list, index, out);
        // Ties the two ways of reporting together: a nonzero code must come with a raised error,
        // and success must raise none.
        EXPECT_EQ(sqlqgErrortest() != 0, rc != 0);
        return rc;
    }
    sqlri_rcol columns[2]{};
    std::vector<sqlri_rcol*> pointers;
    sqlri_rcollist list{};
    sqlri_rquery query{};
};

TEST_F(QgstpHarnessRecords, MalformedListsAndColumnsAreRefusedNeverRead) {
    int rc = 0;
    Runtime_Operation op(&rc, &query);
    sqlri_rcollist* found = nullptr;
    ASSERT_EQ(VX_Wrapper_Utilities::get_runtime_input_column_list(&op, &found), 0);
    EXPECT_EQ(found, &list);
    ASSERT_EQ(VX_Wrapper_Utilities::get_runtime_output_column_list(&op, &found), 0);
    // A missing output list is a valid state: the call succeeds and hands back null, so callers
    // must test the pointer as well as the code.
    EXPECT_EQ(found, nullptr);  // the statement has none

    sqlri_rcol* column = nullptr;
    EXPECT_EQ(entry(1, &column), 0);
    EXPECT_EQ(column, &columns[1]);
    EXPECT_EQ(entry(2, &column), -901);  // a marker beyond the value list
    // column still pointed at columns[1] from the lookup before, so null here shows that a failed
    // lookup clears the out pointer.
    EXPECT_EQ(column, nullptr);
    EXPECT_EQ(entry(-1, &column), -901);
    std::memcpy(columns[0].eye, "RCOX", 4);
    EXPECT_EQ(entry(0, &column), -901);
    // Replaces the pointer to the column with the bad eye, so this failure comes from the null
    // entry itself.
    pointers[0] = nullptr;
    EXPECT_EQ(entry(0, &column), -901);

    std::memcpy(list.eye, "RCLX", 4);
    sqlqgErrorreset();
    EXPECT_EQ(VX_Wrapper_Utilities::get_runtime_input_column_list(&op, &found), -901);
    EXPECT_EQ(found, nullptr);
    // Entry 1 is still intact and was found earlier; it is now refused because the list's own eye
    // is wrong.
    EXPECT_EQ(entry(1, &column), -901);
    std::memcpy(list.eye, SQLRI_RCOLLIST_EYE, 4);
    list.count = -1;
    sqlqgErrorreset();
    EXPECT_EQ(VX_Wrapper_Utilities::get_runtime_input_column_list(&op, &found), -901);
    list.count = 2;
    // A count of 2 without a column array must be refused, or a lookup would read through null.
    list.columns = nullptr;
    sqlqgErrorreset();
    EXPECT_EQ(VX_Wrapper_Utilities::get_runtime_input_column_list(&op, &found), -901);
    // Without an operation there is no list to check, so the answer is success with a null list.
    EXPECT_EQ(VX_Wrapper_Utilities::get_runtime_input_column_list(nullptr, &found), 0);
    EXPECT_EQ(found, nullptr);
}

TEST_F(QgstpHarnessRecords, DescriptorListOwnsWhatItHolds) {
    // Taken before the first allocation, so the comparison at the end covers both the list and the
    // descriptor.
    const long before = Sqlqg_Base_Class::live_objects();
    int rc = 0;
    // Hides the fixture member of the same name for the rest of this test.
    auto* list = new (&rc) Runtime_Data_Desc_List(&rc);
    EXPECT_EQ(list->set_number_of_values(-1), -901);
    sqlqgErrorreset();
    EXPECT_EQ(list->set_number_of_values(SQLQG_MAX_DESCRIBED + 1), -901);
    sqlqgErrorreset();
    ASSERT_EQ(list->set_number_of_values(2), 0);
    const std::string name(200, 'N');  // kept up to 128 bytes
    auto* desc = new (&rc) Runtime_Data_Desc(&rc, 484, 31, 0, 1, 31, 2, name.c_str(), 200, 0);
    EXPECT_EQ(desc->name_length, 128);
    // With two values the valid indexes are 0 and 1. The refused call does not take the descriptor
    // over, which is why it can be stored at index 1 afterwards.
    EXPECT_EQ(list->set_ith_value(desc, 2), -901);
    sqlqgErrorreset();
    EXPECT_EQ(list->set_ith_value(nullptr, 0), -901);
    sqlqgErrorreset();
    ASSERT_EQ(list->set_ith_value(desc, 1), 0);
    EXPECT_EQ(list->get_ith_value(1)->precision, 31);
    // An unset slot and an index out of range both give null, so a caller can't tell them apart by
    // the result.
    EXPECT_EQ(list->get_ith_value(0), nullptr);
    EXPECT_EQ(list->get_ith_value(5), nullptr);
    // Also frees the descriptor stored in it; the test must not delete desc itself.
    delete list;
    EXPECT_EQ(Sqlqg_Base_Class::live_objects(), before);
}

// A query whose LOB comes in pieces of `piece` bytes.
class PieceQuery : public Remote_Query {
public:
    PieceQuery(std::string lob, int32_t piece, int* rc) : Remote_Query(nullptr, nullptr, rc), m_lob(std::move(lob)), m_piece(piece) {}
    int open_query() override { return 0; }
    int reopen_query(int16_t) override { return 0; }
    int fetch_row() override { return SQLQG_END_OF_DATA; }
    int close_query(int32_t) override { return 0; }
    int fetch_lob_piece(int32_t, char* buffer, int32_t size, int32_t* length, int32_t* more) override {
        // The smallest of the piece size, the room offered and the bytes left, so neither the
        // buffer nor the text is overrun. With 1003 bytes and pieces of 64, fifteen full pieces
        // give 960 and the last one gives 43.
        const int32_t n = std::min<int32_t>({m_piece, size, static_cast<int32_t>(m_lob.size() - m_at)});
        std::memcpy(buffer, m_lob.data() + m_at, static_cast<size_t>(n));
        m_at += static_cast<size_t>(n);
        *length = n;
        *more = m_at < m_lob.size();
        return 0;
    }
    int32_t get_lob_status() override { return 0; }
    void reset_lob_status() override {}

private:
    std::string m_lob;
    int32_t m_piece;
    // The read position moves forward across calls and is never rewound, so one object can deliver
    // its LOB once.
    size_t m_at = 0;
};

TEST_F(QgstpHarnessRecords, FetchLobJoinsThePiecesAndRefusesAValueLargerThanItsBuffer) {
    int rc = 0;
    const std::string lob(1000, 'L');
    PieceQuery query(lob + "end", 64, &rc);
    std::vector<char> buffer(2000);
    int32_t length = 0;
    ASSERT_EQ(query.fetch_lob(0, buffer.data(), static_cast<int32_t>(buffer.size()), &length), 0);
    EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(length)), lob + "end");
    // A fresh query is needed because the first has been read to its end. Its 1000 bytes can't fit
    // the 500 offered, and the answer is an error rather than a shortened value.
    PieceQuery big(lob, 64, &rc);
    EXPECT_EQ(big.fetch_lob(0, buffer.data(), 500, &length), -901);
}

TEST_F(QgstpHarnessRecords, SavepointNameComesFromTheDescriptionAndIsBounded) {
    int rc = 0;
    sqlri_rquery description{};
    description.savepoint = "SP1";
    Runtime_Operation op(&rc, &description);
    struct Svpt : Remote_SVPT {
        using Remote_SVPT::Remote_SVPT;
        int set_savepoint() override { return 0; }
        int release_savepoint() override { return 0; }
        int rollback_to_savepoint() override { return 0; }
    };
    Svpt named(nullptr, &op, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_STREQ(named.get_svpt_name(), "SP1");
    const std::string tooLong(SQLQG_MAX_NAME + 1, 'S');
    // The operation was built on this description, so changing the field here affects the next
    // savepoint made from the same operation. The string must outlive that use, as just its
    // pointer is stored.
    description.savepoint = tooLong.c_str();
    Svpt refused(nullptr, &op, &rc);
    // A constructor has no return value, so the refusal arrives through rc, which was still 0
    // after the first savepoint.
    EXPECT_EQ(rc, -901);
}

TEST_F(QgstpHarnessRecords, NicknameRequestsAreCheckedBeforeTheWrapperSeesThem) {
    int rc = 0;
    qgtest::TestServer server("NICKSRV", &rc);
    struct Nick : FencedRelational_Nickname {
        using FencedRelational_Nickname::FencedRelational_Nickname;
        // Counts the verify hooks but not the get_remote ones, so it shows whether a request got
        // as far as the wrapper.
        int calls = 0;
        int verify_my_register_nickname_info(Nickname_Info*, Nickname_Info**) override { return ++calls, 0; }
        int verify_my_create_remote_table(Nickname_Info*, Nickname_Info**) override { return ++calls, 0; }
        int verify_my_drop_remote_table(const char*, const char*) override { return ++calls, 0; }
        int verify_my_alter_remote_table(Nickname_Info*, Nickname_Info**) override { return ++calls, 0; }
        int get_remote_table_info(Nickname_Info*) override { return 0; }
        int get_remote_column_info(Nickname_Info*) override { return 0; }
        int get_remote_index_info(Nickname_Info*) override { return 0; }
        int get_remote_view_info(Nickname_Info*) override { return 0; }
    };
    Nick nickname(nullptr, "T1", &server, &rc);
    EXPECT_EQ(nickname.get_remote_schema(), nullptr);
    EXPECT_STREQ(nickname.get_remote_table(), "T1");
    Nickname_Info info(&rc);
    Nickname_Info* delta = nullptr;
    EXPECT_EQ(nickname.register_nickname(&info, nullptr), -901);
    sqlqgErrorreset();
    EXPECT_EQ(nickname.create_remote_table(nullptr, &delta), -901);
    sqlqgErrorreset();
    // Both bad requests, one without an out pointer and one without an info record, were stopped
    // before a hook ran.
    EXPECT_EQ(nickname.calls, 0);
    EXPECT_EQ(nickname.register_nickname(&info, &delta), 0);
    EXPECT_EQ(nickname.drop_remote_table(&info, &delta), 0);
    // One register and one drop, each forwarded to its hook once.
    EXPECT_EQ(nickname.calls, 2);
    // The lower-case spelling must be recognised as reserved too.
    EXPECT_NE(nickname.is_reserved_table_option("remote_schema"), 0);
    EXPECT_EQ(nickname.is_reserved_table_option("SQL_SUFFIX"), 0);
    EXPECT_NE(nickname.is_reserved_column_option("REMOTE_COLUMN_TYPE_ID"), 0);
    EXPECT_EQ(nickname.is_reserved_nickname_option(nullptr), 0);
    // A name longer than a catalog name reaches the wrapper as given, for its own check.
    const std::string longName(129, 'x');
    Nick longer(longName.c_str(), "T", &server, &rc);
    // All 129 characters are kept, one more than the 128 bytes a descriptor name is cut to above.
    EXPECT_EQ(std::strlen(longer.get_remote_schema()), 129u);
}

}  // namespace
