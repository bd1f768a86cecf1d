// Tags of the metadata library's test classes (TestObjects.h) in the
// binding's handle table, for the tests that put them there: each a
// DIRBase underneath, stored by its DIRBase address as the bound classes are.
#pragma once

#include "TestObjects.h"
#include "peers.h"

namespace qmdjnitest {
inline constexpr jni::Tag kTestStepTag{"TestStep", &qmdjni::kDIRBaseTag};
inline constexpr jni::Tag kTestSiteTag{"TestSite", &qmdjni::kDIRBaseTag};
}  // namespace qmdjnitest

template <>
struct jni::TagOf<TestStep> {
    static constexpr const Tag& tag = qmdjnitest::kTestStepTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<TestSite> {
    static constexpr const Tag& tag = qmdjnitest::kTestSiteTag;
    using Stored = DIRBase;
};
