// The update manager's loading: every brand of every plug-in file becomes a catalogue supplier
// with its path in the supplier cache and its refresh threads.

#include <ombrel/_UpdateThread.h>

#include <ombrel/ContextStack.h>
#include <ombrel/Log.h>
#include <ombrel/SupplierPriceUpdateThread.h>
#include <ombrel/SupplierSystemOwners.h>
#include <ombrel/_CatalogueDatabase.h>
#include <ombrel/_SupplierCache.h>
#include <ombrel/_jrv_AccessControl_None.h>
#include <ombrel/_jrv_ActionRequests.h>

#include <ole/bstr.h>

namespace ombrel {

void TUpdateThreadManager::LoadSupplierPlugins(const std::string& SuppliersFolder) {
    for (const std::string& Path : CollectSupplierPlugins(SuppliersFolder)) {
        Logger().Trace("Loading supplier %s", {Path});
        TSupplierManagerOwner Manager = TSupplierManagerOwner::Single(SupplierSystem(), Path, "");
        TSupplierInfoListOwner Infos(SupplierSystem(), Manager.Handle());
        TActionRequest Request;
        Request.SetAccessControl(std::make_unique<TAccessControl_None>());
        // Every brand, a disabled one too, is registered and refreshed.
        while (const TSupplierInfo* Info = Infos.Next()) {
            const std::string Name = ole::Utf16ToUtf8(std::u16string_view(Info->Name, ::SysStringLen(Info->Name)));
            const std::string GUID = UpsertSupplier(Request, Name);
            if (GUID.empty()) {
                Logger().Error("Supplier %s could not be registered", {Name});
                continue;
            }
            SupplierCache().UpSertPath(GUID, Path);
            InitializePriceReceiveThread(GUID, Name, Path);
            FSupplierList.Add(GUID, Name);
        }
        Infos.Finalize();
        Manager.Finalize();
    }
}

void TUpdateThreadManager::InitializePriceReceiveThread(std::string_view SupplierGUID, std::string_view SupplierName,
                                                        std::string_view Path) {
    for (std::int32_t Number = 0; Number < FSettings.ThreadsCount; ++Number) {
        auto Thread = std::make_unique<TSupplierPriceUpdateThread>(SupplierGUID, Path, SupplierName, FSettings);
        Thread->SetThreadNumber(Number);
        Thread->Resume();
        FThreadList.push_back(std::move(Thread));
    }
}

} // namespace ombrel
