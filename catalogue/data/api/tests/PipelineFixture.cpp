/*
 * Gives each pipeline test its own store, handlers and request context, and takes them down again
 * afterwards. The configuration is freed at both ends, so a test neither inherits nor leaves
 * behind a data source or counters.
 */
#include "PipelineFixture.h"

#include <cstdio>

#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_GlobalConfig.h>

#include "TestHandlers.h"

namespace ombrel::test {

void PipelineTest::SetUp() {
    FreeGlobalConfig();
    RegisterTestHandlers();
    TTestPartHandler::Reset();
    Store = std::make_shared<TMemoryStore>();
    // The data source shares ownership of the store, so what a test puts in through Store is what
    // the requests read.
    GetConnectionManager().SetDataSource(std::make_unique<TMemoryDataSource>(Store));
    Request = New<TActionRequest>();
    auto Control = std::make_unique<TTestAccessControl>();
    // The plain pointer is taken before the move, which leaves Control empty. It is valid only as
    // long as Request lives.
    Access = Control.get();
    Request->SetAccessControl(std::move(Control));
}

void PipelineTest::TearDown() {
    Request.reset();
    TTestPartHandler::Reset();
    FreeGlobalConfig();
}

TOwned<TTestPart> PipelineTest::Part(std::string_view GUID, std::string_view FamilyGUID) {
    TOwned<TTestPart> P = New<TTestPart>();
    P->GUID = GUID;
    P->HRID = "P-" + std::string(GUID);
    P->FamilyGUID = FamilyGUID;
    P->Name = "Part";
    return P;
}

void PipelineTest::StorePart(std::string_view GUID, std::string_view FamilyGUID) {
    Store->Put(*Part(GUID, FamilyGUID));
}

void PipelineTest::StoreFamily(std::string_view GUID) {
    TOwned<TTestFamily> F = New<TTestFamily>();
    F->GUID = GUID;
    F->Name = "Family";
    Store->Put(*F);
}

std::string TestGUID(int N) {
    char Text[40];
    // The number fills the first and last groups in hex: 255 gives
    // 000000FF-0000-4000-8000-0000000000FF. The 36 characters and the terminator fit the buffer.
    std::snprintf(Text, sizeof Text, "%08X-0000-4000-8000-%012X", N, N);
    return Text;
}

} // namespace ombrel::test
