// The recording sink's contract checks and its reference audit.
#include <gtest/gtest.h>

#include "sinkrecorder.h"
#include "wbemtesting.h"

using namespace wbemtest;

namespace {

class SinkContract : public ::testing::Test {
protected:
    Ref<kvt::wbem::Namespace> ns_ = openTestNamespace();
    Ref<kvt::wbem::SinkRecorder> sink_;
    void SetUp() override { ASSERT_EQ(kvtWbemCreateSinkRecorder(TRUE, sink_.out()), S_OK); }

};

TEST_F(SinkContract, AWellBehavedCallHasNoViolations) {
    Ref<IWbemClassObject> object = instanceOf(ns_.get(), u"Test_Part");
    IWbemClassObject* one = object.get();
    EXPECT_EQ(sink_->Indicate(1, &one), WBEM_S_NO_ERROR);
    object.reset();  // the provider releases its own reference
    EXPECT_EQ(sink_->SetStatus(WBEM_STATUS_COMPLETE, WBEM_S_NO_ERROR, nullptr, nullptr), WBEM_S_NO_ERROR);
    EXPECT_EQ(sink_->Objects().size(), 1u);
    EXPECT_TRUE(sink_->Status().set);
    EXPECT_EQ(sink_->Close(), std::vector<std::string>{});
}

TEST_F(SinkContract, FlagsEveryDepartureFromTheContract) {
    Ref<IWbemClassObject> a = instanceOf(ns_.get(), u"Test_Part"), b = instanceOf(ns_.get(), u"Test_Part");
    IWbemClassObject* two[] = {a.get(), b.get()};
    sink_->Indicate(2, two);
    sink_->SetStatus(WBEM_STATUS_PROGRESS, S_OK, nullptr, nullptr);
    sink_->SetStatus(WBEM_STATUS_COMPLETE, WBEM_E_FAILED, nullptr, nullptr);
    sink_->SetStatus(WBEM_STATUS_COMPLETE, WBEM_S_NO_ERROR, nullptr, nullptr);
    sink_->Indicate(1, two);
    a.reset();
    b.reset();
    std::vector<std::string> v = sink_->Close();
    ASSERT_EQ(v.size(), 4u) << testing::PrintToString(v);
    EXPECT_NE(v[0].find("count of 2"), std::string::npos);
    EXPECT_NE(v[1].find("flags 2"), std::string::npos);
    EXPECT_NE(v[2].find("second SetStatus"), std::string::npos);
    EXPECT_NE(v[3].find("after the final SetStatus"), std::string::npos);
    EXPECT_EQ(sink_->Status().result, WBEM_E_FAILED);  // the first status stands
}

TEST_F(SinkContract, FlagsAMissingStatusAndAnObjectTheProviderKept) {
    Ref<IWbemClassObject> leaked = instanceOf(ns_.get(), u"Test_Part");
    IWbemClassObject* one = leaked.get();
    sink_->Indicate(1, &one);
    std::vector<std::string> v = sink_->Close();  // the provider never released its reference
    ASSERT_EQ(v.size(), 2u) << testing::PrintToString(v);
    EXPECT_NE(v[0].find("without SetStatus"), std::string::npos);
    EXPECT_NE(v[1].find("still has 1 reference"), std::string::npos);
}

TEST_F(SinkContract, InitSinkRecordsTheOneInitialisedStatus) {
    Ref<kvt::wbem::InitSinkRecorder> init;
    ASSERT_EQ(kvtWbemCreateInitSinkRecorder(init.out()), S_OK);
    EXPECT_EQ(init->SetStatus(WBEM_S_INITIALIZED, 0), WBEM_S_NO_ERROR);
    EXPECT_EQ(init->StatusCount(), 1);
    EXPECT_TRUE(init->Violations().empty());
    init->SetStatus(WBEM_E_FAILED, 0);
    EXPECT_EQ(init->Violations().size(), 2u);
}

TEST_F(SinkContract, ReferenceCountsChangeSafelyFromSeveralThreads) {
    Ref<IWbemClassObject> object = instanceOf(ns_.get(), u"Test_Part");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int k = 0; k < 2000; ++k) {
                IWbemClassObject* one = object.get();
                one->AddRef();
                sink_->Indicate(1, &one);
                one->Release();
            }
        });
    for (std::thread& t : threads) t.join();
    sink_->SetStatus(WBEM_STATUS_COMPLETE, S_OK, nullptr, nullptr);
    IWbemClassObject* raw = object.get();
    EXPECT_EQ(refCount(raw), 8001u);
    EXPECT_EQ(sink_->Objects().size(), 8000u);
    object.reset();  // the provider's own reference: only the recorder's are left
    EXPECT_EQ(sink_->Close(), std::vector<std::string>{});
}

}  // namespace
