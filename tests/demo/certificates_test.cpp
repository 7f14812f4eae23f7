#include "demo/certificates.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two certificates signed by one authority: one whose signature's r is a byte short (as one signature in
// about a hundred is), one of full length.
TEST(CertificatesTest, ASignatureWithAShortHalfIsToldApart) {
    EXPECT_FALSE(qv::demo::hasFullLengthSignature(QV_DEMO_TEST_DATA "/short-r-signature.pem"));
    EXPECT_TRUE(qv::demo::hasFullLengthSignature(QV_DEMO_TEST_DATA "/full-length-signature.pem"));
    EXPECT_FALSE(qv::demo::hasFullLengthSignature(QV_DEMO_TEST_DATA "/missing.pem"));
}

TEST(CertificatesTest, MadeCertificatesHaveFullLengthSignatures) {
    cTempDir folder;
    qv::demo::sCertificates made;
    ASSERT_TRUE(qv::demo::makeCertificates(folder.path().string(), made));
    EXPECT_TRUE(qv::demo::hasFullLengthSignature(made.caFile));
    EXPECT_TRUE(qv::demo::hasFullLengthSignature(made.certFile));
}

} // namespace
