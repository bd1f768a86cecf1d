// Transfer rows formatted from fetched values: the 23-byte row of the
// format's example, rejected rows naming their column, LOBs inline or by
// locator with the locator chain, CHAR padding of a CLOB, the row's room,
// and the locator wait when the engine has no locator left.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sqloque.h"
#include "sqlr.h"
#include "sqlulxld.h"
#include "sqlulxldrow.h"
#include "xldtable.h"

namespace {

using namespace sqlulxrow;
using xldtest::Table;
using xldtest::Values;

// Without `rc` a failure fails the test; with it the code goes to the caller. A failed call gives
// an empty vector, while a rejected row is a success of six bytes, so the two can be told apart by
// size.
std::vector<uint8_t> format(Table& t, const Values& v, int* rc = nullptr) {
    std::vector<uint8_t> row(size_t(t.cb.rowLength));
    int32_t length = 0;
    const int r = sqlulxldFormatRow(&t.cb, v.data(), row.data(), &length);
    if (rc) *rc = r;
    else EXPECT_EQ(r, 0);
    row.resize(r == 0 ? size_t(length) : 0);
    return row;
}

// Locators in a formatted row stay taken until someone frees them. No parser runs in these tests,
// and the engine's limit is process-wide, so one left behind would be missing in a later test.
void freeLocators(Table& t, const std::vector<uint32_t>& handles) {
    for (uint32_t h : handles) EXPECT_EQ(sqlrh_free_handle(&t.agent, h, 0, nullptr, 0), 0);
}

TEST(TransferRow, IntegerVarcharAndANullCharMakeThe23ByteRow) {
    Table t({{SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_VARCHAR, 10}, {SQLV_TYPE_CHAR, 5}});
    t.copy = {1, 0, 0};
    Values v;
    v.integer(42);
    v.add(SQLV_TYPE_VARCHAR, "abc");
    v.null(SQLV_TYPE_CHAR);
    const std::vector<uint8_t> row = format(t, v);
    // Header 6, INTEGER 2 + 4, VARCHAR 2 + 4 + 3, and 2 for the null CHAR, which has flags but no
    // data.
    ASSERT_EQ(row.size(), 23u);
    EXPECT_EQ(get16(row.data()), SQLU_XROW_FORMATTED);
    EXPECT_EQ(get32(row.data() + 2), 23u);
    EXPECT_EQ(get16(row.data() + 6), 0);
    EXPECT_EQ(int32_t(get32(row.data() + 8)), 42);
    EXPECT_EQ(get16(row.data() + 12), 0);
    EXPECT_EQ(get32(row.data() + 14), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row.data() + 18), 3), "abc");
    // A null's flags are the row's last two bytes: 21 + 2 = 23.
    EXPECT_EQ(get16(row.data() + 21), SQLU_XCOL_NULL);
}

TEST(TransferRow, AValueThatDoesNotFitItsTargetRejectsTheRowNamingItsColumn) {
    const struct {
        xldtest::Column target;
        uint16_t sourceType;
        std::string bytes;
    } cases[] = {
        {{SQLV_TYPE_CHAR, 4}, SQLV_TYPE_VARCHAR, "abcdef"},           // longer than CHAR(4)
        {{SQLV_TYPE_VARCHAR, 3}, SQLV_TYPE_CHAR, "abcd"},             // CHAR(4) into VARCHAR(3)
        {{SQLV_TYPE_INTEGER, 4}, SQLV_TYPE_VARCHAR, "not a number"},  // the engine cannot convert it
    };
    for (const auto& c : cases) {
        Table t({{SQLV_TYPE_INTEGER, 4}, c.target});
        Values v;
        v.integer(1);
        v.add(c.sourceType, c.bytes);
        const std::vector<uint8_t> row = format(t, v);
        // The INTEGER before the bad value had converted, yet nothing of it remains: a rejected
        // row is the header alone.
        ASSERT_EQ(row.size(), 6u) << c.bytes;
        EXPECT_EQ(get16(row.data()), SQLU_XROW_REJECTED);
        // The field that holds the length in a formatted row holds the column here, counted from
        // one. The parser's message repeats this number.
        EXPECT_EQ(get32(row.data() + 2), 2u);
    }
}

TEST(TransferRow, LobsUpTo32703BytesTravelInlineAndLongerOnesByLocator) {
    Table t({{SQLV_TYPE_BLOB, 0, 1 << 20}, {SQLV_TYPE_BLOB, 0, 1 << 20}});
    Values v;
    v.lob(SQLV_TYPE_BLOB, std::string(30000, 'a'));
    v.lob(SQLV_TYPE_BLOB, std::string(40000, 'b'));
    const std::vector<uint8_t> row = format(t, v);
    // Header 6, the inline LOB with flags 2, length 4 and its 30,000 bytes, then a locator entry
    // of 18, whatever the size of the value behind it.
    ASSERT_EQ(row.size(), 6u + 6 + 30000 + 18);
    EXPECT_EQ(get16(row.data()), SQLU_XROW_FORMATTED | SQLU_XROW_LOCATORS);
    EXPECT_EQ(get32(row.data() + 8), 30000u);
    const uint8_t* entry = row.data() + 6 + 6 + 30000;
    EXPECT_EQ(get16(entry), SQLU_XCOL_LOCATOR);
    // The row's one locator is both first and last, so it carries the last flag and no distance.
    const Locator l = getLocator(entry + 2);
    EXPECT_EQ(l.flags, SQLU_XLOC_LAST);
    EXPECT_EQ(l.distance, 0u);
    sqlz_value back{};
    uint32_t length = 0;
    // The value is read back through the engine by its handle, as the row itself holds none of its
    // bytes.
    ASSERT_EQ(sqlrh_return_value(&t.agent, l.handle(), &back, &length, nullptr, 0), 0);
    EXPECT_EQ(length, 40000u);
    EXPECT_EQ(std::string(static_cast<const char*>(back.data), 40000), std::string(40000, 'b'));
    // Freed after the comparison, since `back` points at data reached through the locator.
    freeLocators(t, {l.handle()});
}

TEST(TransferRow, LocatorEntriesChainFromTheFirstToTheLast) {
    Table t({{SQLV_TYPE_CLOB, 0, 1 << 20}, {SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_VARCHAR, 20}, {SQLV_TYPE_CLOB, 0, 1 << 20}});
    Values v;
    v.lob(SQLV_TYPE_CLOB, std::string(50000, 'x'));
    v.integer(7);
    v.add(SQLV_TYPE_VARCHAR, "hello");
    v.lob(SQLV_TYPE_CLOB, std::string(33000, 'y'));
    const std::vector<uint8_t> row = format(t, v);
    EXPECT_EQ(get16(row.data()), SQLU_XROW_FORMATTED | SQLU_XROW_LOCATORS);
    const uint8_t* first = row.data() + 6;
    ASSERT_EQ(get16(first), SQLU_XCOL_LOCATOR);
    const Locator a = getLocator(first + 2);
    // Columns 2 and 3 lie between: (2 + 4) + (2 + 4 + 5) bytes.
    EXPECT_EQ(a.distance, 17u);
    // Counted from zero, so 3 is the fourth column, unlike the column number of a rejected row.
    EXPECT_EQ(a.nextColumn, 3u);
    EXPECT_EQ(a.flags, 0);
    // The distance runs from the end of one entry to the start of the next, so the entry's own
    // size has to be added. Here that is 6 + 18 + 17 = 41.
    const uint8_t* second = first + SQLU_XLOC_ENTRY + a.distance;
    ASSERT_EQ(get16(second), SQLU_XCOL_LOCATOR);
    const Locator b = getLocator(second + 2);
    EXPECT_EQ(b.flags, SQLU_XLOC_LAST);
    EXPECT_EQ(b.distance, 0u);
    EXPECT_EQ(second + SQLU_XLOC_ENTRY, row.data() + row.size());
    freeLocators(t, {a.handle(), b.handle()});
}

TEST(TransferRow, AClobIntoCharIsPaddedWithBlanksAndNumbersConvert) {
    // A DECIMAL's length has the precision in the low byte and the scale in the high byte: 5 and 2
    // make 0x0205.
    Table t({{SQLV_TYPE_CHAR, 10}, {SQLV_TYPE_DECIMAL, uint16_t(5 | 2 << 8)}, {SQLV_TYPE_CHAR, 10}});
    Values v;
    v.lob(SQLV_TYPE_CLOB, "short");
    int16_t small = 123;
    v.add(SQLV_TYPE_SMALLINT, std::string(reinterpret_cast<char*>(&small), 2));
    // A DATE is four bytes of packed digits, 20 24 02 29. Written out it has ten characters and
    // just fills CHAR(10).
    v.add(SQLV_TYPE_DATE, std::string("\x20\x24\x02\x29", 4));
    const std::vector<uint8_t> row = format(t, v);
    // A CHAR entry has no length field, as its size is fixed: 2 + 10 bytes, and 2 + 3 for the
    // DECIMAL.
    ASSERT_EQ(row.size(), 6u + 12 + 5 + 12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row.data() + 8), 10), "short     ");
    // 123 as DECIMAL(5,2): 123.00 packed in three bytes.
    EXPECT_EQ(get16(row.data() + 18), 0);
    // Two digits to a byte, 1 2 3 0 0, with the plus sign C in the last half byte.
    EXPECT_EQ(std::vector<uint8_t>(row.data() + 20, row.data() + 23), (std::vector<uint8_t>{0x12, 0x30, 0x0C}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row.data() + 25), 10), "2024-02-29");
}

TEST(TransferRow, ARowLongerThanItsRoomEndsWithCorruptTransferNotPastIt) {
    Table t({{SQLV_TYPE_VARCHAR, 100}});
    // The value "fits" would make a row of 6 + 2 + 4 + 4 = 16 bytes and is refused all the same,
    // so a short value does not make up for too small a row length. format() sizes its buffer by
    // this field too.
    t.cb.rowLength = 20;  // smaller than a VARCHAR(100) row needs
    Values v;
    v.add(SQLV_TYPE_VARCHAR, "fits");
    int rc = 0;
    (void)format(t, v, &rc);
    EXPECT_EQ(rc, SQLU_SQLCODE_BAD_TRANSFER);
}

TEST(TransferRow, TheFormatterWaitsForFreedLocatorsAndAnInterruptEndsTheWait) {
    // The engine's locator limit is process-wide: take every locator the
    // formatter's agent may have but one, and let the formatter wait.
    Table t({{SQLV_TYPE_BLOB, 0, 1 << 20}});
    SQLU_XLD_LOCATOR_WAIT wait{};
    ASSERT_EQ(sqloique(&wait.queue, wait.name, 1), 0);
    wait.created = 1;
    t.cb.locatorWait = &wait;
    std::vector<uint32_t> held;
    const sqlz_value filler{SQLV_TYPE_BLOB, 1, 0, 0, const_cast<char*>("z")};
    // One-byte values will do, because the limit is on the number of locators and not on their
    // size. The loop ends when the engine refuses another.
    for (uint32_t h = 0; sqlrh_create_handle(&t.agent, &filler, &h, SQLV_TYPE_BLOB) == 0;) held.push_back(h);
    ASSERT_FALSE(held.empty());
    Values v;
    v.lob(SQLV_TYPE_BLOB, std::string(40000, 'q'));
    // The thread changes `held`, so the test does not touch it again before the join.
    std::thread parser([&] {
        while (!__atomic_load_n(&wait.waiting, __ATOMIC_ACQUIRE)) std::this_thread::yield();
        // The locator is freed before the message is sent. The other way round, the formatter
        // could wake, try again and still find none.
        EXPECT_EQ(sqlrh_free_handle(&t.agent, held.back(), 0, nullptr, 0), 0);
        held.pop_back();
        const uint32_t freed[5] = {16, SQLU_XLD_LOCATORS_FREED, 2, 0, 0};
        SQLO_QUE_DESC writer{};
        ASSERT_EQ(sqloOpenQue(0, &writer, wait.name, SQLO_QUE_OPEN_WRITE), 0);
        EXPECT_EQ(sqlowque(&writer, freed, 15), 0);
        (void)sqlocque(&writer);
    });
    // Blocks in the formatter until the thread above has freed a locator and written to the queue.
    const std::vector<uint8_t> row = format(t, v);
    parser.join();
    ASSERT_EQ(row.size(), 6u + 18);
    const uint32_t made = getLocator(row.data() + 8).handle();
    // Now none is left and the application is interrupted: -3005.
    sqle_appcb app{};
    // The freed locator went into the row just made, so none is left again. No thread will send a
    // message this time, and the interrupt alone can end the call.
    app.interrupted = 1;
    t.agent.application = &app;
    int rc = 0;
    (void)format(t, v, &rc);
    EXPECT_EQ(rc, SQLU_SQLCODE_INTERRUPTED);
    // `app` is destroyed before the table that holds the agent, and the agent is still used to
    // free the locators.
    t.agent.application = nullptr;
    // The row's locator joins the others so that all of them go back to the engine.
    held.push_back(made);
    freeLocators(t, held);
    (void)sqlodque(&wait.queue);
}

}  // namespace
