#include <ombrel/catalogue/_RT_Supplier_Procs.h>

#include <filesystem>

#include <ombrel/runtime/Log.h>
#include <ombrel/server/XApp.h>

namespace ombrel {

namespace {

// Names that could leave the folder or hide characters from the log are never looked up.
bool IsPlainSupplierName(std::string_view Name) {
    if (Name.empty() || Name.find("..") != std::string_view::npos)
        return false;
    for (const char C : Name)
        if (C == '/' || C == '\\' || static_cast<unsigned char>(C) < 0x20 || C == 0x7F)
            return false;
    return true;
}

} // namespace

void RaiseInvalidSupplierName(std::string_view SupplierName) {
    RaiseError("Invalid supplier name %s", {EscapeLogText(SupplierName)});
}

std::string GetSupplierLibraryPath(std::string_view SupplierName, const std::string& SuppliersFolder) {
    if (!IsPlainSupplierName(SupplierName))
        RaiseInvalidSupplierName(SupplierName);
    std::string FileName = "Supplier_";
    for (const char C : SupplierName)
        if (C != '-')
            FileName += C;
    FileName += ".so";
    // The folder's own entries decide: the name only picks one of them.
    std::error_code Error;
    for (std::filesystem::directory_iterator It(SuppliersFolder, Error), End; !Error && It != End;
         It.increment(Error)) {
        if (It->path().filename().string() == FileName && It->is_regular_file(Error))
            return It->path().string();
    }
    RaiseInvalidSupplierName(SupplierName);
}

std::string GetSupplierLibraryPath(std::string_view SupplierName) {
    return GetSupplierLibraryPath(SupplierName, XApp().GetYarquenResourceFolder() + "/Suppliers");
}

} // namespace ombrel
