// Image buffers handed to a restore buffer manipulator's full-buffer queue
// as its media readers would: each transfer buffer of the image (several
// packed into one of the restore's buffers when asked) with its used bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "imagefixture.h"
#include "sqlubufman.h"
#include "utilqueues.h"

namespace restoretest {

struct BufferFeed {
    std::vector<imagefixture::Bytes> areas;
    std::vector<std::unique_ptr<SQLU_XFER_BUFFER>> buffers;

    void feed(SQLU_BUFMAN_CB& bm, const std::vector<imagefixture::Bytes>& image, uint32_t transferSize,
              uint32_t perBuffer = 1) {
        bm.rst.imageTransferSize = transferSize;
        const uint32_t size = transferSize * perBuffer;
        for (size_t i = 0; i < image.size(); i += perBuffer) {
            auto& area = areas.emplace_back(size, 0);
            uint32_t used = 0;
            for (size_t k = i; k < image.size() && k < i + perBuffer; ++k) {
                std::memcpy(area.data() + used, image[k].data(), image[k].size());
                used += transferSize;
            }
            auto& buffer = buffers.emplace_back(std::make_unique<SQLU_XFER_BUFFER>());
            buffer->size = size;
            buffer->used = used;
            buffer->data = area.data();
            SQLU_BUF_ADDR_MSG record{};
            record.head.length = sizeof record;
            record.head.kind = sqluKind::SQLU_BUFADDR_MSG;
            record.buffer = buffer.get();
            ASSERT_EQ(sqluWriteBufAddr(&bm.fullQ, &record, nullptr), 0);
        }
    }
};

}  // namespace restoretest
