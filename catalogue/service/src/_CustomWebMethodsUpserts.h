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

#include <ombrel/catalogue/CAT_Records.h>
#include "_API_WebMethodEndpoints.h"
#include <ombrel/api/_jrv_API_AbstractWebMethods.h>

namespace ombrel {

// An update method over one record Item of class Record; the reply carries Item before
// MethodResult when EchoItem.
template <class Record, bool EchoItem>
class TItemMethod : public AbstractUpdateMethod {
public:
    OMBREL_WEB_CLASS(TItemMethod, AbstractUpdateMethod);

    TOwned<Record> Item;
    // The field's way depends on EchoItem, so the table is written out.
    using TWebFieldsOf = TItemMethod;
    static constexpr auto WebFields() {
        if constexpr (EchoItem)
            return WebDeclaration::Table(
                OMBREL_INOUT(Item, "The record, found by its natural key; answered as stored, with its GUID."));
        else
            return WebDeclaration::Table(
                OMBREL_IN(Item, "The options of the supplier its `SupplierGUID` names; an `Interval` (the seconds "
                                "before a part's price is due again) of 0 keeps the stored one."));
    }
};

class UpsertCAT_SItemCategory : public TItemMethod<CAT_SItemCategory, true> {
public:
    OMBREL_WEB_METHOD(UpsertCAT_SItemCategory, TItemMethod);
    void DoExecuteWebMethod() override;
};

class UpsertCAT_SItem : public TItemMethod<CAT_SItem, true> {
public:
    OMBREL_WEB_METHOD(UpsertCAT_SItem, TItemMethod);
    void DoExecuteWebMethod() override;
};

// Refuses every call: supplier snapshots are written by the price refresh only.
class UpsertCAT_SItemHistory : public TItemMethod<CAT_SItemHistory, true> {
public:
    OMBREL_WEB_METHOD(UpsertCAT_SItemHistory, TItemMethod);
    void DoExecuteWebMethod() override;
};

class UpsertCAT_SItemPricing : public TItemMethod<CAT_SItemPricing, true> {
public:
    OMBREL_WEB_METHOD(UpsertCAT_SItemPricing, TItemMethod);
    void DoExecuteWebMethod() override;
};

// Updates an organisation of the same HRID to the sent values.
class UpsertCAT_SOrganization : public TItemMethod<CAT_SOrganization, true> {
public:
    OMBREL_WEB_METHOD(UpsertCAT_SOrganization, TItemMethod);
    void DoExecuteWebMethod() override;
};

// Stores a supplier's options (checking the database link first when a file name is given) and,
// once stored, hands the stored row to the supplier cache. Passwords left masked keep their
// stored values. For administrators.
class UpsertCAT_SupplierOption : public TItemMethod<CAT_SupplierOptions, false> {
public:
    OMBREL_WEB_METHOD(UpsertCAT_SupplierOption, TItemMethod);
    static constexpr bool cForAdministrators = true;
    void DoExecuteWebMethod() override;
};

// Empties a supplier's stored file name and options text; the supplier cache is left alone. For
// administrators.
class ClearCAT_SupplierOptions : public TItemMethod<CAT_SupplierOptions, false> {
public:
    OMBREL_WEB_METHOD(ClearCAT_SupplierOptions, TItemMethod);
    static constexpr bool cForAdministrators = true;
    void DoExecuteWebMethod() override;
};

// Whether ConnStr opens a database connection; Message holds the driver's text when not. For
// administrators; a refused caller gets false and the refusal (as the other methods answer it).
class ValidateDBConnection : public AuthenticatedMethod {
public:
    OMBREL_WEB_METHOD(ValidateDBConnection, AuthenticatedMethod);
    static constexpr bool cForAdministrators = true;
    // The run of JRV_Method; a refusal or failure it reported becomes Success false and Message.
    void Execute() override;
    void DoExecuteWebMethod() override;
    JRV_Result* GetOutputResultField() override { return &Refusal; }

    std::string ConnStr;
    bool Success = false;
    std::string Message;
    OMBREL_WEB_FIELDS(OMBREL_IN(ConnStr, "The ODBC connection text to try."),
                      OMBREL_OUT(Success, "Whether a connection opened with it."),
                      OMBREL_OUT(Message, "The driver's text, or the refusal, when it did not."));

private:
    // What the session check or the method's run refused with; never written to the reply.
    JRV_Result Refusal;
};

} // namespace ombrel
