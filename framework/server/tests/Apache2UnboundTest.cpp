/*
 * Checks that building the binding without Apache's functions throws an exception naming a missing
 * one, on the second try as on the first, and that ApacheCallbacksOK stays false.
 */
#include "Apache2ServerImplementation.h"
#include <ombrel/runtime/Exception.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

TEST(Apache2Unbound, MissingFunctionsFailEveryTryWithTheName) {
    for (int Try = 0; Try < 2; ++Try) {
        try {
            TApache2ServerImplementation b(nullptr);
            FAIL() << "bound without Apache";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), "No address defined for apr_pstrdup");
        }
        EXPECT_FALSE(ApacheCallbacksOK());
    }
}

} // namespace
} // namespace ombrel
