// SocketCloser: a descriptor handed over is closed by the time flush or the
// destructor returns, whether the thread runs, is behind (more wait than
// it is given) or never started.
#include <gtest/gtest.h>

#include <sys/eventfd.h>

#include <optional>

#include "SocketCloser.h"
#include "loopbackpeers.h"

namespace {

TEST(SocketCloser, EveryDescriptorHandedOverIsClosedByFlushOrDestruction) {
    const struct {
        const char* what;
        bool started;
        bool flush;
    } cases[] = {
        {"thread, flush", true, true},
        {"thread, destructor", true, false},
        {"no thread", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = openDescriptors();
        std::optional<SocketCloser> closer(std::in_place);
        if (c.started) {
            ASSERT_EQ(closer->start(), 0);
        }
        // Above what the thread is given at once: the rest is closed in the caller.
        for (int i = 0; i < 600; ++i) {
            const int fd = eventfd(0, EFD_CLOEXEC);
            ASSERT_GE(fd, 0);
            closer->close(fd);
        }
        if (c.flush) {
            closer->flush();
            EXPECT_EQ(openDescriptors(), before);
        }
        closer.reset();
        EXPECT_EQ(openDescriptors(), before);
    }
}

}  // namespace
