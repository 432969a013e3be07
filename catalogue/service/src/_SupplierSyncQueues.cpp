#include <ombrel/_SupplierSyncQueues.h>

#include <ombrel/_API_WebMethodEndpoints.h>
#include <ombrel/_jrv_CRUDImplementations.h>

namespace ombrel {

namespace {

constexpr std::string_view cStubName = "_SupplierSyncQueues";
constexpr std::string_view cMethodName = "GetItemsForSync";
// A page query without an order has no defined row order: every page of a walk is taken in the
// order of the primary key.
constexpr std::string_view cWalkOrder = "ORDER BY GUID";

// The inputs and outputs of one call beyond those of the method's bases.
struct TSyncCall {
    explicit TSyncCall(TWebMethodInputs& In) : Data(In), SupplierGUID(In.String("SupplierGUID")) {}
    void Run(TCustomObjectServer& Server) {
        GetItemsForSync Method(Server);
        Data.Attach(Method);
        Method.SupplierGUID = SupplierGUID;
        Method.Items = Items.get();
        Method.DoExecute();
    }
    WebMethodEndpoint::TCallData<GetItemsForSync> Data;
    std::string SupplierGUID;
    TOwned<_CAT_MItemList> Items = WebMethodEndpoint::NewOwningList<_CAT_MItemList>();
};

void GetItemsForSync_Soap(TUnitStub&, TCustomObjectServer& Server) {
    TSoapWebMethodInputs In(Server);
    TSyncCall Call(In);
    Call.Run(Server);
    TSerializer& Out = *Server.GetResponseSerializer();
    Out.WriteObject("MethodResult", Call.Data.Result.get());
    Out.WriteEncodedArray("Items", Call.Items.get());
}

std::optional<std::string> GetItemsForSync_JSON(TJSONServer& Server) {
    TJSONWebMethodInputs In(Server);
    TSyncCall Call(In);
    Call.Run(Server);
    TJSONWebMethodOutputs Out;
    Out.Object("MethodResult", Call.Data.Result.get());
    Out.Objects("Items", Call.Items.get());
    return Out.TakeReply();
}

} // namespace

void TSupplierQueues::GetItems(TActionRequest& Request, JRV_GetResult& Result, _CAT_MItemList& Items,
                               std::string_view) {
    std::lock_guard Lock(FLock);
    // Whatever ends the call early starts the next walk at the first page.
    std::string Cursor = std::move(InputCursor);
    InputCursor.clear();
    GetImplementation(CAT_MItem::StaticClass(), Request, Cursor, Result, Items, cWalkOrder);
    if (Result.Success && Items.Count() > 0)
        InputCursor = Result.OutputCursor;
}

TSupplierQueues& SupplierQueues() {
    static TSupplierQueues* const Queues = new TSupplierQueues;
    return *Queues;
}

void GetItemsForSync::DoExecuteWebMethod() { SupplierQueues().GetItems(*Request, *MethodResult, *Items, SupplierGUID); }

void Initialize_SupplierSyncQueues() {
    if (StubManager().StubByName(cStubName))
        return;
    auto Stub = std::make_unique<TUnitStub>(cStubName);
    Stub->Publish(std::string(cMethodName) + "_", GetItemsForSync_Soap);
    JSONMethods().RegisterJSONWebMethod(cMethodName, GetItemsForSync_JSON);
    StubManager().RegisterUnitStub(std::move(Stub));
}

} // namespace ombrel
