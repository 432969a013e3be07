// The process's connection manager and the kinds of data source and file storage it makes.
#include <ombrel/_jrv_ConnectionManager.h>

#include <atomic>
#include <mutex>

#include <ombrel/_jrv_DataSource_Firebird.h>
#include <ombrel/_jrv_DataSource_MSSQL.h>
#include <ombrel/_jrv_DataSource_MySql.h>
#include <ombrel/_jrv_DataSource_Oracle.h>

namespace ombrel {

namespace {

std::atomic<TConnectionManager*> GManager{nullptr};
std::mutex GManagerLock;

} // namespace

// The four database kinds. No file storage kind is built yet: every "FileStorageType" gives none.
TDataProviderKinds BuiltInDataProviderKinds() {
    TDataProviderKinds Kinds;
    Kinds.DataSources = {
        {"MySQL", [] { return std::make_unique<TDataSource_MySql>(); }},
        {"Firebird", [] { return std::make_unique<TDataSource_Firebird>(); }},
        {"Oracle", [] { return std::make_unique<TDataSource_Oracle>(); }},
        {"MSSQL", [] { return std::make_unique<TDataSource_MSSQL>(); }},
    };
    return Kinds;
}

TConnectionManager& GetConnectionManager() {
    if (TConnectionManager* Made = GManager.load(std::memory_order_acquire))
        return *Made;
    std::lock_guard Lock(GManagerLock);
    if (!GManager.load(std::memory_order_relaxed))
        GManager.store(new TConnectionManager(BuiltInDataProviderKinds()), std::memory_order_release);
    return *GManager.load(std::memory_order_relaxed);
}

void FreeConnectionManager() {
    std::lock_guard Lock(GManagerLock);
    delete GManager.exchange(nullptr, std::memory_order_acq_rel);
}

} // namespace ombrel
