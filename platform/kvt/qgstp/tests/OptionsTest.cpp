// Options of catalog records: lookups, refusals and the packed form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sqlqg.h"
#include "sqlqgcatalog.h"

namespace {

// Drives the option list of Catalog_Info through adding, lookup, merging, dropping and packing.
// Tests fill records with add() and then compare return codes, stored values and the option count.
// packed() turns a record into bytes, which the round trip and damage tests hand to
// unpack_options() on another record. The raised error lives outside the records, so the fixture
// clears it around a test, and loops that inspect it clear it again for each case.
class QgstpOptions : public ::testing::Test {
protected:
    void SetUp() override { sqlqgErrorreset(); }
    void TearDown() override { sqlqgErrorreset(); }
    // Passes the string's own size instead of measuring to a terminator, so a name or value with a
    // zero byte inside reaches add_option at its full length.
    static int add(Catalog_Info& info, const std::string& name, const std::string& value) {
        return info.add_option(name.data(), static_cast<int>(name.size()), value.data(),
                               static_cast<int>(value.size()), 0, "");
    }
    static std::vector<char> packed(const Catalog_Info& info) {
        std::vector<char> bytes(static_cast<size_t>(info.get_packed_length()));
        // EXPECT rather than ASSERT, because the fatal gtest checks can't be used in a function
        // that returns a value. The buffer has exactly the reported length, so a
        // get_packed_length() that is too small shows up here as a failed pack.
        EXPECT_EQ(info.pack(bytes.data(), static_cast<int>(bytes.size())), 0);
        return bytes;
    }
};

TEST_F(QgstpOptions, GetOptionFoundAbsentAndFailing) {
    Catalog_Info info;
    ASSERT_EQ(add(info, "DBNAME", "remotedb"), 0);
    ASSERT_EQ(add(info, "FOLD_ID", "U"), 0);
    struct Case {
        const char* name;
        int length;
        // When false, the lookup gets a null out pointer and must answer -901 even though DBNAME
        // is defined.
        bool outPointer;
        int expected;
        const char* value;
    } cases[] = {
        {"DBNAME", 6, true, 0, "remotedb"},
        {"FOLD_ID", 7, true, 0, "U"},
        {"DBNAM", 5, true, SQLQG_NOT_PRESENT, nullptr},    // a prefix is another name
        {"DBNAMEX", 6, true, 0, "remotedb"},               // the length decides
        {"dbname", 6, true, SQLQG_NOT_PRESENT, nullptr},   // names compare exactly
        {"PASSWORD", 8, true, SQLQG_NOT_PRESENT, nullptr},
        {nullptr, 4, true, -901, nullptr},
        {"DBNAME", -1, true, -901, nullptr},
        {"DBNAME", 6, false, -901, nullptr},
    };
    for (const Case& c : cases) {
        // Without this reset, an error raised by an earlier case would still be set and spoil the
        // check at the end of the loop.
        sqlqgErrorreset();
        Catalog_Option* option = nullptr;
        EXPECT_EQ(info.get_option(c.name, c.length, c.outPointer ? &option : nullptr), c.expected)
            << (c.name ? c.name : "(null)") << " " << c.length;
        if (c.expected == 0) {
            // Stops the test before the pointer is dereferenced below.
            ASSERT_NE(option, nullptr);
            EXPECT_STREQ(option->get_value(), c.value);
            EXPECT_EQ(option->get_value_length(), static_cast<int>(std::strlen(c.value)));
        }
        // Absence is an ordinary answer: SQLQG_NOT_PRESENT must leave the error state clear, while
        // -901 must set it.
        EXPECT_EQ(sqlqgErrortest() != 0, c.expected < 0) << "only a failing lookup raises";
    }
}

TEST_F(QgstpOptions, AddOptionRefusesWhatTheRecordCannotHoldAndAddsNothing) {
    Catalog_Info info;
    ASSERT_EQ(add(info, "KEEP", "1"), 0);
    // The explicit count of 3 is needed: built from the literal alone, the string would end at the
    // zero byte and become "A", an acceptable name.
    const std::string nameWithZero("A\0B", 3), valueWithZero("x\0y", 3);
    struct Case {
        std::string name, value;
    } cases[] = {
        {nameWithZero, "v"},
        {"NAME", valueWithZero},
        {"", "v"},
        {std::string(SQLQG_MAX_OPTION_NAME + 1, 'N'), "v"},
        {"NAME", std::string(SQLQG_MAX_OPTION_VALUE + 1, 'v')},
        {"KEEP", "again"},  // defined already
    };
    for (const Case& c : cases) {
        sqlqgErrorreset();
        EXPECT_EQ(add(info, c.name, c.value), -901) << c.name.size() << "/" << c.value.size();
        EXPECT_NE(sqlqgErrortest(), 0);
        // KEEP is the one option added before the loop, so a count other than 1 means a refused
        // call still changed the list.
        EXPECT_EQ(info.get_number_of_options(), 1);
    }
    // Called directly because add() takes a std::string, which can't carry a null name.
    EXPECT_EQ(info.add_option(nullptr, 1, "v", 1, 0, ""), -901);
    // The limits themselves are accepted.
    EXPECT_EQ(add(info, std::string(SQLQG_MAX_OPTION_NAME, 'N'), std::string(SQLQG_MAX_OPTION_VALUE, 'v')), 0);
    // An empty value is accepted, unlike the empty name refused above.
    EXPECT_EQ(add(info, "EMPTY", ""), 0);
}

TEST_F(QgstpOptions, DropAndMergeOptions) {
    Catalog_Info a, b;
    add(a, "ONE", "1");
    add(a, "TWO", "2");
    add(b, "TWO", "zwei");
    add(b, "THREE", "3");
    // a holds ONE and TWO, b holds TWO and THREE. The shared name is replaced by b's value and not
    // added twice, which gives three options with TWO as "zwei".
    EXPECT_EQ(a.merge_options(&b), 0);
    Catalog_Option* option = nullptr;
    ASSERT_EQ(a.get_option("TWO", 3, &option), 0);
    EXPECT_STREQ(option->get_value(), "zwei");
    EXPECT_EQ(a.get_number_of_options(), 3);
    EXPECT_EQ(a.drop_option("ONE", 3), 0);
    // Dropping a name that is already gone reports absence, not a failure.
    EXPECT_EQ(a.drop_option("ONE", 3), SQLQG_NOT_PRESENT);
    EXPECT_EQ(a.get_option("ONE", 3, &option), SQLQG_NOT_PRESENT);
}

TEST_F(QgstpOptions, PackAndUnpackRoundTrip) {
    // The sets cover an empty list, a single option, and a mix with an empty value and a 128-byte
    // name with a 2048-byte value.
    const std::vector<std::pair<std::string, std::string>> sets[] = {
        {},
        {{"DBNAME", "remote"}},
        {{"DBNAME", "remote"}, {"EMPTY", ""}, {"FOLD_PW", "N"}, {std::string(128, 'K'), std::string(2048, 'v')}},
    };
    for (const auto& set : sets) {
        Catalog_Info source;
        for (const auto& [name, value] : set) ASSERT_EQ(add(source, name, value), 0);
        const std::vector<char> bytes = packed(source);
        Catalog_Info copy;
        ASSERT_EQ(copy.unpack_options(bytes.data(), static_cast<int>(bytes.size())), 0);
        EXPECT_EQ(copy.get_number_of_options(), static_cast<int>(set.size()));
        // Comparing the bytes also catches a changed order of options, which the lookups by name
        // below would not notice.
        EXPECT_EQ(packed(copy), bytes);
        for (const auto& [name, value] : set) {
            Catalog_Option* option = nullptr;
            ASSERT_EQ(copy.get_option(name.data(), static_cast<int>(name.size()), &option), 0);
            EXPECT_EQ(std::string(option->get_value(), static_cast<size_t>(option->get_value_length())), value);
        }
    }
    Catalog_Info small;
    add(small, "A", "B");
    // Four bytes have room for the count at the front of the packed form but not for the option
    // after it.
    char tiny[4];
    EXPECT_EQ(small.pack(tiny, sizeof tiny), -901);
}

TEST_F(QgstpOptions, UnpackOfACutOrLyingListFailsAndLeavesTheRecordEmpty) {
    Catalog_Info source;
    add(source, "DBNAME", "remote");
    add(source, "NODE", "n1");
    const std::vector<char> bytes = packed(source);
    // Every cut, and bytes after the last option.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        Catalog_Info target;
        // The earlier option shows that a failed unpack also discards what the record held before.
        add(target, "OLD", "x");
        EXPECT_EQ(target.unpack_options(bytes.data(), static_cast<int>(cut)), -901) << cut;
        EXPECT_EQ(target.get_number_of_options(), 0) << cut;
    }
    std::vector<char> longer = bytes;
    longer.push_back('\0');
    Catalog_Info target;
    EXPECT_EQ(target.unpack_options(longer.data(), static_cast<int>(longer.size())), -901);
    // A count or lengths that run past the end.
    std::vector<char> lying = bytes;
    // Byte 0 is the low byte of the count, so 2 becomes 3 and the list ends before the third
    // option.
    lying[0] = 3;
    EXPECT_EQ(target.unpack_options(lying.data(), static_cast<int>(lying.size())), -901);
    lying = bytes;
    lying[4] = 0x7F;  // the first name's length
    EXPECT_EQ(target.unpack_options(lying.data(), static_cast<int>(lying.size())), -901);
    lying = bytes;
    // Byte 3 is the high byte, so the count becomes 0x7F000002, or 2130706434. It is still
    // positive as a signed int, so a test for negative counts would not catch it.
    lying[3] = 0x7F;  // a huge count
    EXPECT_EQ(target.unpack_options(lying.data(), static_cast<int>(lying.size())), -901);
    EXPECT_EQ(target.get_number_of_options(), 0);
    EXPECT_EQ(target.unpack_options(nullptr, 4), -901);
}

TEST_F(QgstpOptions, FrameworkOwnOptions) {
    Catalog_Info info;
    Catalog_Option* option = nullptr;
    // Asked before the option exists, the special getter reports absence just as get_option does.
    EXPECT_EQ(info.get_timestamp_option(&option), SQLQG_NOT_PRESENT);
    // Both are stored by the ordinary add path; the dedicated getters then find them under these
    // names.
    add(info, "TIMESTAMP", "2026-12-28-07.00.00.000000");
    add(info, "DROP_PENDING", "Y");
    ASSERT_EQ(info.get_timestamp_option(&option), 0);
    EXPECT_STREQ(option->get_value(), "2026-12-28-07.00.00.000000");
    ASSERT_EQ(info.get_drop_pending_option(&option), 0);
    EXPECT_STREQ(option->get_value(), "Y");
}

}  // namespace
