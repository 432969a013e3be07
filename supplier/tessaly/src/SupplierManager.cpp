/*
 * Finds supplier plug-ins, loads them and registers their ISupplier objects in a list and in a
 * dictionary by folded name. Both constructors first check the network preference and leave the
 * manager empty when suppliers are blocked. LoadSupplierLibrary tries a file as a native library
 * with exported functions and otherwise hands it to the managed runtime. New objects pass through
 * RegisterSupplier, which refuses nil and names already present. During a folder load its answer
 * travels back to WalkFolder, which decides whether to go on.
 */
#include "SupplierManager.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <supplier/AsciiText.h>
#include <supplier/OleErrors.h>
#include <tessaly/Dialogs.h>
#include <tessaly/HostExports.h>
#include <tessaly/LibraryLoader.h>
#include <tessaly/NetworkActivity.h>

#include "DispatchDllSupport.h"
#include "ManagedRuntime.h"

namespace tessaly {

using supplier::ISupplier;
using supplier::OleCheck;

namespace {

// The plug-in side's carrier of a new supplier object.
struct TSupplierCarrier {
    IDispatch* Dispatch;
    int32_t Spare;
};

using TSupplierBrandCount = HRESULT (*)(int32_t* count);
using TSupplierSource = HRESULT (*)(int32_t brandIndex, BSTR* name);
using TSupplierFactory = HRESULT (*)(int32_t brandIndex, TSupplierCarrier* supplier);

const char* const PluginMask = "Supplier_*.so";

// The silent preference check: plug-ins load only while the suppliers' network area is allowed.
bool IsSupplierAccessBlocked() { return !NetworkActivityManager()->AllowedInPreferences(anaSuppliers, true); }

std::u16string BrandName(TSupplierSource source, int32_t index) {
    BSTR name = nullptr;
    HRESULT hr = source(index, &name);
    // Attached before the check, so a name that came with a failing result is still freed when
    // OleCheck raises.
    ole::Bstr owned = ole::Bstr::Attach(name);
    OleCheck(hr);
    return std::u16string(owned.View());
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    auto folded = [](const std::string& s) {
        std::string f(s);
        std::transform(f.begin(), f.end(), f.begin(), supplier::AsciiLower<char>);
        return f;
    };
    std::string fa = folded(a), fb = folded(b);
    // Names that differ only in case fall back to the exact comparison, which gives them a fixed
    // order: "A.so" comes before "a.so".
    return fa != fb ? fa < fb : a < b;
}

// Folder entries: matching files and (not linked) subfolders, each in case-insensitive order.
void ListFolder(const std::string& folder, const std::string& mask, std::vector<std::string>& files,
                std::vector<std::string>& folders) {
    // A folder that cannot be opened counts as empty; the walk goes on without an error.
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + name;
        struct stat own;
        // lstat describes the entry itself, so a link to a folder is not taken for a folder here
        // and cannot lead the walk into a loop.
        if (lstat(path.c_str(), &own) != 0)
            continue;
        if (S_ISDIR(own.st_mode)) {
            folders.push_back(name);
            continue;
        }
        struct stat target;
        // stat follows the link: a link to a file is kept under its own name, and a link whose
        // target is gone is dropped.
        if (stat(path.c_str(), &target) != 0 || S_ISDIR(target.st_mode))
            continue; // links to folders are skipped
        if (fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            files.push_back(name);
    }
    closedir(dir);
    // readdir promises no order; sorting makes the load order repeatable, and with it which of two
    // equally named suppliers is registered first.
    std::sort(files.begin(), files.end(), LessIgnoringCase);
    std::sort(folders.begin(), folders.end(), LessIgnoringCase);
}

bool WalkFolder(const std::string& mask, std::string folder, bool recursive, bool silent,
                const std::function<bool(const std::string&)>& callback) {
    // Paths below are made by plain joining, so the folder must end in a slash.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    std::vector<std::string> files, folders;
    ListFolder(folder, mask, files, folders);
    for (const std::string& name : files) {
        const std::string path = folder + name;
        if (callback(path))
            continue;
        // This false passes up through every level of the recursion and ends the whole walk.
        if (silent)
            return false;
        ShowErrorDialog("Error Processing File\n\n" + path);
        // Subfolders of this folder are left out as well, since they are only visited after the
        // loop.
        return true; // the rest of this folder is skipped; the folder above goes on
    }
    if (recursive)
        for (const std::string& name : folders)
            if (!WalkFolder(mask, folder + name, recursive, silent, callback))
                return false;
    return true;
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty())
        return std::filesystem::current_path().string();
    // Dots are resolved in the text alone, without looking at links: "lib/../plug" under /app
    // becomes /app/plug.
    return std::filesystem::absolute(path).lexically_normal().string();
}

// An empty filter matches nothing here, so the caller has to test for "no filter" first.
bool InFilter(const TNameFilter& filter, std::u16string_view name) {
    return std::any_of(filter.begin(), filter.end(),
                       [&](const std::u16string& line) { return SameSupplierName(line, name); });
}

} // namespace

std::u16string SupplierSourceName(const TSupplierRef& supplier) {
    BSTR name = nullptr;
    HRESULT hr = supplier->GetSourceName(&name);
    ole::Bstr owned = ole::Bstr::Attach(name);
    OleCheck(hr);
    return std::u16string(owned.View());
}

std::u16string SupplierKey(std::u16string_view name) {
    std::u16string key(name);
    for (char16_t& c : key)
        c = supplier::AsciiUpper(c);
    return key;
}

bool SameSupplierName(std::u16string_view a, std::u16string_view b) { return supplier::SameTextAscii(a, b); }

TSupplierRef TSupplierList::ByName(std::u16string_view name) const {
    // Each supplier is asked for its name at the time of the call, while the manager's dictionary
    // keeps the name read at registration.
    for (const TSupplierRef& supplier : FItems)
        if (SameSupplierName(SupplierSourceName(supplier), name))
            return supplier;
    return nullptr;
}

bool ForEachFileInFolder(const std::string& mask, const std::string& folder, bool recursive, bool silent,
                         const std::function<bool(const std::string&)>& callback) {
    return WalkFolder(mask, folder, recursive, silent, callback);
}

TSupplierManager::TSupplierManager(const std::string& folder) { LoadFromFolder(folder); }

TSupplierManager::TSupplierManager(const std::string& supplierLib, const std::u16string& brandName) {
    LoadSingleLibrary(supplierLib, brandName);
}

// Plug-in libraries are never unloaded: their objects may be referenced elsewhere.
TSupplierManager::~TSupplierManager() = default;

TSupplierRef TSupplierManager::GetSupplier(int32_t index) const {
    if (index < 0 || index >= SupplierCount())
        return nullptr;
    return FSupplierSourceList[static_cast<size_t>(index)];
}

TSupplierRef TSupplierManager::GetSupplierSourceByName(std::u16string_view name) const {
    // Keys are folded when stored, so the name must be folded the same way: "Alpha" is found under
    // "ALPHA".
    auto found = FSupplierSourceDict.find(SupplierKey(name));
    return found != FSupplierSourceDict.end() ? found->second : nullptr;
}

int32_t TSupplierManager::EnabledSupplierCount() const {
    int32_t count = 0;
    for (size_t i = 0; i < FSupplierSourceList.Count(); ++i) {
        bool enabled = false;
        // One supplier that fails to answer raises and no count is returned.
        OleCheck(FSupplierSourceList[i]->GetEnabled(&enabled));
        if (enabled)
            ++count;
    }
    return count;
}

void TSupplierManager::SetSupplier(int32_t index, TSupplierRef supplier) {
    if (index < 0 || index >= SupplierCount())
        throw std::out_of_range("List index out of bounds");
    FSupplierSourceList[static_cast<size_t>(index)] = std::move(supplier);
    // Positions follow the list index. A nil entry is passed over but keeps its place, so with
    // entry 1 nil the others get 0 and 2.
    for (size_t i = 0; i < FSupplierSourceList.Count(); ++i)
        if (FSupplierSourceList[i])
            OleCheck(FSupplierSourceList[i]->SetOrderPosition(static_cast<int32_t>(i)));
}

void TSupplierManager::ReloadPrefenrecesForAllSuppliers() {
    for (size_t i = 0; i < FSupplierSourceList.Count(); ++i)
        OleCheck(FSupplierSourceList[i]->SetOptions(u""));
}

void TSupplierManager::LoadFromFolder(const std::string& folder) {
    if (IsSupplierAccessBlocked())
        return;
    // The empty filter lets every brand in; not being silent, the walk reports a file that answers
    // false and continues with the folder above.
    ForEachFileInFolder(PluginMask, AbsolutePath(folder), true, false,
                        [this](const std::string& file) { return LoadSupplierLibrary(file, {}); });
}

void TSupplierManager::LoadSingleLibrary(const std::string& supplierLib, const std::u16string& brandName) {
    if (IsSupplierAccessBlocked())
        return;
    TNameFilter filter;
    if (!brandName.empty())
        filter.push_back(brandName);
    // The answer is not passed on: a library that yields no supplier shows only as a SupplierCount
    // of 0.
    LoadSupplierLibrary(AbsolutePath(supplierLib), filter);
}

bool TSupplierManager::LoadSupplierLibrary(const std::string& fileName, const TNameFilter& brandFilter) {
    void* module = LoadOwnLibrary(fileName);
    if (module == nullptr)
        return RegisterSupplier(CreateManagedSupplier(fileName));
    auto factory = reinterpret_cast<TSupplierFactory>(dlsym(module, "SupplierFactory"));
    // Without this export the file is no native plug-in, so it is closed before the managed
    // runtime gets it.
    if (factory == nullptr) {
        dlclose(module);
        return RegisterSupplier(CreateManagedSupplier(fileName));
    }
    auto source = reinterpret_cast<TSupplierSource>(dlsym(module, "SupplierSource"));
    if (source == nullptr)
        return RegisterSupplier(CreateManagedSupplier(fileName));
    auto brandCount = reinterpret_cast<TSupplierBrandCount>(dlsym(module, "SupplierBrandCount"));
    // Stays 0 when the library does not export a brand count; the loop then does nothing and the
    // file still counts as processed.
    int32_t count = 0;
    if (brandCount != nullptr)
        OleCheck(brandCount(&count));

    for (int32_t i = 0; i < count; ++i) {
        // A brand already present is passed over before the factory makes an object, so meeting it
        // again does not turn the load into a failure.
        if (GetSupplierSourceByName(BrandName(source, i)))
            continue;
        if (!brandFilter.empty() && !InFilter(brandFilter, BrandName(source, i)))
            continue;
        TSupplierCarrier carrier{nullptr, 0};
        HRESULT hr = factory(i, &carrier);
        // Takes over the factory's reference before the check, so an object handed out along with
        // an error is released.
        ole::ComPtr<IDispatch> dispatch = ole::ComPtr<IDispatch>::Attach(carrier.Dispatch);
        OleCheck(hr);
        // The name is checked again here, because the object's own source name decides the key,
        // not the brand name the library gave. A refusal ends the loop, but brands registered
        // earlier stay.
        if (!RegisterSupplier(SdkTypedInterface<ISupplier>(dispatch.Get())))
            return false;
    }
    return true;
}

TSupplierRef TSupplierManager::CreateManagedSupplier(const std::string& fileName) {
    ole::ComPtr<IUnknown> client = GetClientInterface();
    ole::ComPtr<IDispatch> clientDispatch;
    // The client may be nil or lack IDispatch; the plug-in is then created with a nil client.
    if (client)
        client.As(clientDispatch);
    ole::ComPtr<IDispatch> dispatch = CreateManagedSupplierObject(fileName, clientDispatch.Get());
    if (!dispatch)
        return nullptr;
    return SdkTypedInterface<ISupplier>(dispatch.Get());
}

bool TSupplierManager::RegisterSupplier(TSupplierRef supplier) {
    if (!supplier)
        return false;
    std::u16string key = SupplierKey(SupplierSourceName(supplier));
    if (FSupplierSourceDict.count(key) != 0)
        return false;
    // The list takes a copy and the dictionary then takes the original, so each holds its own
    // reference. Moving first would put nil in the list.
    FSupplierSourceList.Add(supplier);
    FSupplierSourceDict.emplace(std::move(key), std::move(supplier));
    return true;
}

} // namespace tessaly
