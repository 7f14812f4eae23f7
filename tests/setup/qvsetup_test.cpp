/*
 * Checks which selections the global setup object reports to its sink, and that shutting down
 * twice is harmless.
 */
#include "setup/qvsetup.h"

#include "support/recording_sink.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(QvSetupTest, CurrentProductChangesAreTold) {
    cRecordingSink sink;
    gQvSetup.event = &sink;
    gQvSetup.products.push_back(std::make_unique<cProduct>());
    gQvSetup.setCurrentProduct(0);
    gQvSetup.setCurrentProduct(0);
    // With one product, index 5 selects none and is reported as null.
    gQvSetup.setCurrentProduct(5);
    EXPECT_EQ(sink.changed, (std::vector<cProduct*>{gQvSetup.products[0].get(), nullptr}));
    EXPECT_EQ(gQvSetup.getCurrentProduct(), nullptr);
    gQvSetup.shutdown();
    gQvSetup.shutdown();
    EXPECT_TRUE(gQvSetup.products.empty());
    // The global outlives this test's local sink, so the pointer must not stay behind.
    gQvSetup.event = nullptr;
    gQvSetup.current = -1;
}

} // namespace
