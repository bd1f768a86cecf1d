#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "namedobjects.h"

namespace {

std::shared_ptr<void> open(win::NamedKind kind, const char* name, int& made, int& error) {
    return win::openNamedObject(kind, name, [&] {
        ++made;
        return std::make_shared<int>(0);
    }, error);
}

TEST(NamedObjects, OneNameOneStateWhileAnyHolderKeepsIt) {
    int made = 0, error = -1;
    auto first = open(win::NamedKind::Event, "zq.named.a", made, error);
    auto second = open(win::NamedKind::Event, "zq.named.a", made, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(first, second);
    EXPECT_NE(open(win::NamedKind::Event, "zq.named.b", made, error), first);
    EXPECT_EQ(made, 2);
    first.reset();
    second.reset();
    open(win::NamedKind::Event, "zq.named.a", made, error);  // made anew
    EXPECT_EQ(made, 3);
}

TEST(NamedObjects, NameHeldByAnotherKindIsRefused) {
    int made = 0, error = 0;
    auto mutex = open(win::NamedKind::Mutex, "zq.named.c", made, error);
    EXPECT_EQ(open(win::NamedKind::Event, "zq.named.c", made, error), nullptr);
    EXPECT_EQ(error, EEXIST);
    mutex.reset();
    EXPECT_NE(open(win::NamedKind::Event, "zq.named.c", made, error), nullptr);
    EXPECT_EQ(error, 0);
}

}  // namespace
