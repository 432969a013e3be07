#pragma once
// The text of the refusal (EActionFailed) a call raises, for tests of the request road's steps.

#include <string>

#include <gtest/gtest.h>

#include <ombrel/api/ActionFailed.h>

namespace ombrel::test {

// The message of the EActionFailed that Call raises; "(passed)" when it raises none, and any
// other exception rises to the test.
template <class TCall>
std::string RefusalOf(TCall&& Call) {
    try {
        Call();
    } catch (const EActionFailed& E) {
        return E.Message();
    }
    return "(passed)";
}

} // namespace ombrel::test
