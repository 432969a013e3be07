#pragma once
// The suppliers the update manager registered while it loaded the supplier plug-ins: a GUID and
// a name each, in the order they were added. The list owns its suppliers. It is written by the
// thread that builds or frees the manager and read by request threads afterwards.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class TSupplier {
public:
    TSupplier(std::string_view AGUID, std::string_view AName) : GUID(AGUID), Name(AName) {}
    std::string GUID;
    std::string Name;
};

class TSupplierList {
public:
    // Appends a new supplier and returns it.
    TSupplier* Add(std::string_view GUID, std::string_view Name);
    // The first supplier of exactly that name (letter case counts), or null.
    TSupplier* Get_SupplierByName(std::string_view Name) const;
    void Clear() { FList.clear(); }
    std::size_t Count() const { return FList.size(); }

private:
    std::vector<std::unique_ptr<TSupplier>> FList;
};

} // namespace ombrel
