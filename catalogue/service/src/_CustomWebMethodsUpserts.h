#pragma once
// The single-record web methods of the catalogue: the upserts of supplier-side records by their
// natural keys, setting and clearing a supplier's options, and the check of a database
// connection text. Each method takes one record, Item, and answers its edit results; the
// upserts also answer Item as stored (with its GUID).
//
// Ownership: the endpoint makes Item (an empty record of its class) and reads it from the request;
// the method owns it while it runs, and the endpoint frees it after writing the reply. Threads: one method object per call,
// on the request thread; UpsertCAT_SupplierOption writes the shared supplier cache under the
// cache's own lock.

#include <string>
#include <tuple>

#include <ombrel/catalogue/CAT_Records.h>
#include "_API_WebMethodEndpoints.h"
#include <ombrel/api/_jrv_API_AbstractWebMethods.h>

namespace ombrel {

// An update method over one record Item of class Record; the reply carries Item before
// MethodResult when EchoItem.
template <class Record, bool EchoItem>
class TItemMethod : public AbstractUpdateMethod {
public:
    using AbstractUpdateMethod::AbstractUpdateMethod;

    TOwned<Record> Item;
    static constexpr auto WebFields() {
        if constexpr (EchoItem)
            return std::tuple{WebInOut<&TItemMethod::Item>("Item")};
        else
            return std::tuple{WebInput<&TItemMethod::Item>("Item")};
    }
};

class UpsertCAT_SItemCategory : public TItemMethod<CAT_SItemCategory, true> {
public:
    using TItemMethod::TItemMethod;
    OMBREL_WEB_METHOD(UpsertCAT_SItemCategory);
    void DoExecuteWebMethod() override;
};

class UpsertCAT_SItem : public TItemMethod<CAT_SItem, true> {
public:
    using TItemMethod::TItemMethod;
    OMBREL_WEB_METHOD(UpsertCAT_SItem);
    void DoExecuteWebMethod() override;
};

// Refuses every call: supplier snapshots are written by the price refresh only.
class UpsertCAT_SItemHistory : public TItemMethod<CAT_SItemHistory, true> {
public:
    using TItemMethod::TItemMethod;
    OMBREL_WEB_METHOD(UpsertCAT_SItemHistory);
    void DoExecuteWebMethod() override;
};

class UpsertCAT_SItemPricing : public TItemMethod<CAT_SItemPricing, true> {
public:
    using TItemMethod::TItemMethod;
    OMBREL_WEB_METHOD(UpsertCAT_SItemPricing);
    void DoExecuteWebMethod() override;
};

// Updates an organisation of the same HRID to the sent values.
class UpsertCAT_SOrganization : public TItemMethod<CAT_SOrganization, true> {
public:
    using TItemMethod::TItemMethod;
    OMBREL_WEB_METHOD(UpsertCAT_SOrganization);
    void DoExecuteWebMethod() override;
};

// Stores a supplier's options (checking the database link first when a file name is given) and,
// once stored, hands the stored row to the supplier cache. Passwords left masked keep their
// stored values. For administrators.
class UpsertCAT_SupplierOption : public TItemMethod<CAT_SupplierOptions, false> {
public:
    using TItemMethod::TItemMethod;
    OMBREL_WEB_METHOD(UpsertCAT_SupplierOption);
    static constexpr bool cForAdministrators = true;
    void DoExecuteWebMethod() override;
};

// Empties a supplier's stored file name and options text; the supplier cache is left alone. For
// administrators.
class ClearCAT_SupplierOptions : public TItemMethod<CAT_SupplierOptions, false> {
public:
    using TItemMethod::TItemMethod;
    OMBREL_WEB_METHOD(ClearCAT_SupplierOptions);
    static constexpr bool cForAdministrators = true;
    void DoExecuteWebMethod() override;
};

// Whether ConnStr opens a database connection; Message holds the driver's text when not. For
// administrators; a refused caller gets false and the refusal (as the other methods answer it).
class ValidateDBConnection : public AuthenticatedMethod {
public:
    using AuthenticatedMethod::AuthenticatedMethod;
    OMBREL_WEB_METHOD(ValidateDBConnection);
    static constexpr bool cForAdministrators = true;
    // The run of JRV_Method; a refusal or failure it reported becomes Success false and Message.
    void Execute() override;
    void DoExecuteWebMethod() override;
    JRV_Result* GetOutputResultField() override { return &Refusal; }

    std::string ConnStr;
    bool Success = false;
    std::string Message;
    static constexpr auto WebFields() {
        return std::tuple{WebInput<&ValidateDBConnection::ConnStr>("ConnStr"),
                          WebOutput<&ValidateDBConnection::Success>("Success"),
                          WebOutput<&ValidateDBConnection::Message>("Message")};
    }

private:
    // What the session check or the method's run refused with; never written to the reply.
    JRV_Result Refusal;
};

} // namespace ombrel
