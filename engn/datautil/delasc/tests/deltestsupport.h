// The text readers' tests: input cut into transfer buffers and fed through
// real queues (fuzz/ixffeed.h), a real message file read back, and the
// delimited reader's state set up as the reader's build does.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "ixffeed.h"
#include "sqluFileTMod.h"
#include "sqluDelState.h"

namespace deltest {

struct FreeState {
    void operator()(sqluDelState* s) const { std::free(s); }
};

// One scan of delimited input with its message file.
class DelInput {
public:
    DelInput() : folder_("delscan"), state_(static_cast<sqluDelState*>(std::calloc(1, sizeof(sqluDelState)))) {
        EXPECT_TRUE(feed.openMessageFile(folder_.file("load.msg")));
        feed.options->rowWarnings = 1;
        s = state_.get();
        s->common.loadCommon = &feed.cb;
        s->common.formatter = &feed.formatter;
        s->common.sqlca = &feed.ca;
        s->stringDelimiter = '"';
        s->columnDelimiter = ',';
        sqluFillTextCodes(&s->codes, translate_, 0);
        s->translate = translate_;
    }
    ~DelInput() { release(); }

    // Takes the first buffer as the reader's build does.
    void start() {
        feed.end();
        SQLU_TBUF* b = nullptr;
        const int rc = sqlulGetBuff(&feed.cb, &b, feed.formatter.inputQueue, &feed.ca);
        if (rc != 0 || !b || b->usedSize <= 0) {
            s->inputEnded = 1;
            if (b) (void)sqlulPutBuff(&feed.cb, b, feed.formatter.returnQueue, nullptr);
            return;
        }
        s->buffer = b;
        s->bufferPos = b->ptrBuffer;
    }
    void feedText(const std::string& text, size_t size) { feed.addInput(text, size); }

    // The next record's fields (with each field's result), scanned into an
    // area of `room` bytes; doubled delimiters allowed when `doubling`.
    struct Field {
        std::string text;
        int rc = 0;
    };
    std::vector<Field> record(size_t room = SQLU_DEL_FIELD_BUFFER - 1, bool doubling = true, bool keepBlanks = false) {
        std::vector<Field> out;
        s->recordStarted = s->recordEnded = s->fieldNumber = 0;
        s->recordStart = s->bufferPos;
        if (s->inputEnded) return out;
        ++s->common.rowNumber;
        while (!s->recordEnded) {
            s->doubleDelimiterAllowed = doubling ? 1 : 0;
            const int rc = sqluicgf(s->fieldBuffer, s->fieldBuffer + room - 1, s, keepBlanks ? 1 : 0);
            s->doubleDelimiterAllowed = 0;
            EXPECT_EQ(s->fieldEnd, s->outputPos);
            EXPECT_EQ(*s->outputPos, s->codes.blank) << "the blank behind the field";
            out.push_back({std::string(reinterpret_cast<char*>(s->fieldBuffer), size_t(s->fieldEnd - s->fieldBuffer)),
                           rc});
            if (rc < 0) break;
        }
        if (s->inputEnded && out.size() == 1 && out[0].text.empty() && !s->recordStarted) {
            --s->common.rowNumber;
            out.clear();
        }
        return out;
    }
    // Every record's field texts until the input ends.
    std::vector<std::vector<std::string>> all(bool doubling = true, bool keepBlanks = false) {
        std::vector<std::vector<std::string>> out;
        for (int guard = 0; guard < 100000; ++guard) {
            const auto fields = record(SQLU_DEL_FIELD_BUFFER - 1, doubling, keepBlanks);
            if (fields.empty()) break;
            std::vector<std::string> texts;
            for (const auto& f : fields) texts.push_back(f.text);
            out.push_back(texts);
        }
        return out;
    }

    std::vector<int32_t> codes() const {
        std::vector<int32_t> out;
        for (const sqlca& m : feed.messages()) out.push_back(m.sqlcode);
        return out;
    }
    // The tokens of the first message with `code`, split at 0xFF.
    std::vector<std::string> tokens(int32_t code) const {
        for (const sqlca& m : feed.messages()) {
            if (m.sqlcode != code) continue;
            std::vector<std::string> out(1);
            for (int i = 0; i < m.sqlerrml; ++i) {
                if (m.sqlerrmc[i] == char(0xFF)) out.emplace_back();
                else out.back() += m.sqlerrmc[i];
            }
            return out;
        }
        return {};
    }
    // Hands back what the formatter would: the kept buffer and the current one.
    void releaseKept() {
        if (feed.formatter.keptBuffer) {
            (void)sqlulPutBuff(&feed.cb, feed.formatter.keptBuffer, feed.formatter.returnQueue, nullptr);
            feed.formatter.keptBuffer = nullptr;
        }
    }
    void release() {
        releaseKept();
        if (s->buffer) (void)sqlulPutBuff(&feed.cb, s->buffer, feed.formatter.returnQueue, nullptr);
        s->buffer = nullptr;
    }

    zqtest::IxfFeed feed;
    sqluDelState* s = nullptr;

private:
    zqtest::ScratchFolder folder_;
    std::unique_ptr<sqluDelState, FreeState> state_;
    unsigned char translate_[256] = {};
};

}  // namespace deltest
