#pragma once
// The fixture of the request pipeline's tests over the in-memory data source: a fresh global
// configuration with the test handlers registered, a store installed as the data source, and a
// request context whose access control is the test double.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ombrel/api/_jrv_ActionRequests.h>

#include "MemoryDataSource.h"
#include "TestAccessControl.h"
#include "TestEntities.h"

namespace ombrel::test {

class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A part with that GUID (and HRID "P-" + the GUID), stored or not.
    static TOwned<TTestPart> Part(std::string_view GUID, std::string_view FamilyGUID = "");
    // Stores parts (and a family) directly in the store.
    void StorePart(std::string_view GUID, std::string_view FamilyGUID = "");
    void StoreFamily(std::string_view GUID);

    std::shared_ptr<TMemoryStore> Store;
    TOwned<TActionRequest> Request;
    // Owned by Request.
    TTestAccessControl* Access = nullptr;
};

// A GUID of the valid form made from a number.
std::string TestGUID(int N);

} // namespace ombrel::test
