// A row buffer's text columns without a database: what a fetch would
// write into the bound buffers is written here, and the values captured.
// Row buffers reuse the text blocks of earlier ones on their thread; each
// reads only what its own row put there.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rowcolumns.h"

namespace {

constexpr rowcol::Spec kSpecs[] = {
    {.name = "first", .form = rowcol::Form::Text, .width = 300},
    {.name = "count", .form = rowcol::Form::Integer},
    {.name = "second", .form = rowcol::Form::Text, .width = 700},
};

// A row buffer over kSpecs with its columns recorded in a select.
struct Row {
    rowcol::RowBuffer buffer{kSpecs};
    DIRSelect select{"T", ""};
    Row() { EXPECT_EQ(buffer.addTo(select), 0); }

    // What a fetch of the text into column n leaves behind.
    void fetchText(std::size_t n, const std::u16string& text) {
        const DIRSelectCol& c = select.columns.at(n);
        ASSERT_LE(static_cast<SQLLEN>((text.size() + 1) * sizeof(char16_t)), c.cbValueMax);
        std::memcpy(c.rgbValue, text.c_str(), (text.size() + 1) * sizeof(char16_t));
        *c.pcbValue = static_cast<SQLLEN>(text.size() * sizeof(char16_t));
    }
    std::string text(std::size_t n) const { return rowcol::text(buffer.capture().at(n), "NULL").toAscii(); }
};

TEST(RowBufferBlocks, ABufferReadsOnlyItsOwnRowWhateverBlockItTakes) {
    {
        Row earlier;
        earlier.fetchText(0, std::u16string(290, u'x'));
        earlier.fetchText(2, u"a long value left behind in the block");
        EXPECT_EQ(earlier.text(0), std::string(290, 'x'));
    }
    Row later;
    // Nothing fetched yet: every text column is NULL.
    EXPECT_EQ(later.text(0), "NULL");
    EXPECT_EQ(later.text(2), "NULL");
    later.fetchText(0, u"short");
    later.fetchText(2, u"");
    EXPECT_EQ(later.text(0), "short");
    EXPECT_EQ(later.text(2), "");
}

TEST(RowBufferBlocks, BuffersAliveTogetherNeverShareABlock) {
    std::vector<std::unique_ptr<Row>> rows;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 6; ++i) rows.push_back(std::make_unique<Row>());
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i]->fetchText(2, u"row " + std::u16string(i + 1, u'#'));
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i]->text(2), "row " + std::string(i + 1, '#')) << "round " << round << ", row " << i;
        rows.erase(rows.begin() + 1, rows.begin() + 5);  // some go back, the others stay
    }
}

// Threads that end give their kept blocks back (the sanitizer builds see a leak otherwise).
TEST(RowBufferBlocks, EachThreadKeepsItsOwnBlocks) {
    std::vector<std::thread> threads;
    std::vector<std::string> seen(4);
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < 50; ++i) {
                Row row;
                row.fetchText(0, u"thread " + std::u16string(t + 1, u'*'));
                seen[t] = row.text(0);
            }
        });
    for (std::thread& t : threads) t.join();
    for (std::size_t t = 0; t < seen.size(); ++t) EXPECT_EQ(seen[t], "thread " + std::string(t + 1, '*'));
}

}  // namespace
