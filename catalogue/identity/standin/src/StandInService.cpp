// The identity stand-in's operations: read by the operation table, run against the store,
// answered by the table.

#include "StandInService.h"

#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/identity/IdentityOperations.h>
#include <ombrel/server/SoapServer.h>
#include <ombrel/runtime/SystemExceptions.h>

#include <atomic>

namespace ombrel::standin {

namespace {

using Id = TIdentityOperationId;

// Set by SetIdentityStandInStore and not owned here. Serve loads it once per request, so a request
// stays with one store from the check for null to the reply.
std::atomic<TIdentityStore*> gvStore{nullptr};

// The request's values in table order, and the header.
struct TCall {
    // Refers to the entry that FindIdentityOperation returned. Args holds one value for each of
    // its request elements, at the same index.
    const TIdentityOperation& Op;
    std::vector<TIdentityValue> Args;
    std::string SessionId;

    // The index is not checked, so it must be below the operation's RequestCount. Run takes it
    // from the position of the element in the operation table.
    const std::string& Text(std::size_t i) const { return Args[i].Text; }
    template <class T>
    const T& Object(std::size_t i) const {
        // The cast is unchecked: T must be the type that the table's element i is read into, and
        // that element must have an object.
        return static_cast<const T&>(*Args[i].Object);
    }
};

TIdentityValue TextResult(std::string S) {
    TIdentityValue V;
    V.Text = std::move(S);
    return V;
}

TIdentityValue ObjectResult(TOwned<TSerializable> O) {
    TIdentityValue V;
    // The plain pointer is taken before O hands over ownership. Owned then keeps the object alive
    // for as long as the value that points to it.
    V.Object = O.get();
    V.Owned = std::move(O);
    return V;
}

// Turns the values, which Serve has already read, into one call of the store. A refusal passes
// through as an exception. An operation without a result returns an empty value, which Serve still
// writes as the reply.
TIdentityValue Run(TIdentityStore& Store, const TCall& C) {
    switch (C.Op.Id) {
    case Id::Login:
        // Only a value of exactly 1 marks the password as a digest. Any other value makes the
        // store hash it as plain text.
        return ObjectResult(Store.Login(C.Text(0), C.Text(1), C.Args[2].Boolean == 1));
    case Id::GetSessionInfo:
        return ObjectResult(Store.GetSessionInfo(C.SessionId));
    case Id::Logout:
        Store.Logout(C.SessionId);
        return {};
    case Id::TestConnection: {
        // Answers from the clock without touching the store, but Serve has still required a store
        // and the right API version by then.
        TIdentityValue V;
        V.DateTime = UTCNow();
        return V;
    }
    case Id::ResetPassword:
        return TextResult(Store.ResetPassword(C.Text(0)));
    case Id::UpdatePassword:
        Store.UpdatePassword(C.SessionId, C.Text(0));
        return {};
    case Id::GetUserInfo:
        return ObjectResult(Store.GetUserInfo(C.SessionId));
    case Id::CreateNewUser:
        return TextResult(Store.CreateNewUser(C.Object<TIDS_CreateUser>(0)));
    case Id::AddUser:
        // The store looks at the object's dynamic type to find a password, so it must be passed by
        // reference and not copied into a plain TIDS_User.
        return TextResult(Store.AddUser(C.SessionId, C.Object<TIDS_User>(0)));
    case Id::GetAccountInfo:
        return ObjectResult(Store.GetAccountInfo(C.SessionId));
    case Id::GetUserSpaces:
        return ObjectResult(Store.GetUserSpaces(C.SessionId));
    case Id::CreateGroup:
        return TextResult(Store.CreateGroup(C.SessionId, C.Text(0)));
    case Id::DeleteGroup:
        Store.DeleteGroup(C.SessionId, C.Text(0));
        return {};
    case Id::QueryUsersDetails:
        return ObjectResult(
            Store.QueryUsersDetails(C.SessionId, C.Object<TIDS_UserFilter>(0), C.Args[1].Integer, C.Text(2)));
    case Id::UpdateUser:
        Store.UpdateUser(C.SessionId, C.Object<TIDS_User>(0));
        return {};
    case Id::DeleteUser:
        Store.DeleteUser(C.SessionId, C.Text(0));
        return {};
    case Id::LogoutUser:
        Store.LogoutUser(C.SessionId, C.Text(0));
        return {};
    case Id::UpdateAccount:
        Store.UpdateAccount(C.SessionId, C.Object<TIDS_Account>(0));
        return {};
    default:
        // Reached by operations that are in the table, and therefore published, but have no case
        // above.
        throw EYRQException("", "\"" + std::string(C.Op.Name) + "\" is not supported.", 501, llDebug);
    }
}

void Serve(TUnitStub&, TCustomObjectServer& Server) {
    // The reference form of the cast throws std::bad_cast when the server is not a SOAP server.
    auto& Soap = dynamic_cast<TSoapServer&>(Server);
    const TIdentityOperation* Op = FindIdentityOperation(Soap.WebMethodName);
    TIdentityStore* Store = gvStore.load();
    if (!Op || !Store)
        throw EYRQException("", "\"" + Soap.WebMethodName + "\" is not supported.", 501, llDebug);
    auto* Header = dynamic_cast<TXMLElement*>(Server.GetRequestHeaderSerializer());
    auto* Request = dynamic_cast<TXMLElement*>(Server.GetRequestSerializer());
    std::string Version;
    Header->ReadString("APIVersion", Version);
    // The message quotes at most 20 characters of the version sent: one of 50 characters comes
    // back as its first 20.
    if (Version != "3.0")
        throw EYRQException("", "API version \"" + Version.substr(0, 20) + "\" is not supported.", 400, llDebug);
    // Args gets its full size first, so that each element can be read in place at its table index.
    TCall Call{*Op, std::vector<TIdentityValue>(Op->RequestCount), {}};
    for (std::size_t i = 0; i < Op->RequestCount; ++i)
        ReadIdentityElement(*Request, Op->Request[i], Call.Args[i]);
    // Read only for operations that the table marks as needing a session. For the others SessionId
    // stays empty.
    if (Op->Session)
        Header->ReadString("SessionID", Call.SessionId);
    // Runs before the response is filled in, so a refused operation leaves here by exception with
    // no partial reply.
    TIdentityValue Result = Run(*Store, Call);
    Soap.XMLSoapResponse.Encoded = true;
    Soap.XMLSoapResponse.SoapBody()->SetProperty_Attribute("xmlns", cIdentityServiceNamespace);
    auto* Response = dynamic_cast<TXMLElement*>(Server.GetResponseSerializer());
    Response->SetProperty_Attribute("xmlns", cIdentityServiceNamespace);
    WriteIdentityElement(*Response, Op->Reply, Result);
}

} // namespace

// A request that has already loaded the former store finishes on that one; later requests see the
// new one.
void SetIdentityStandInStore(TIdentityStore* Store) { gvStore = Store; }

void RegisterIdentityStandInService() {
    // A repeated call leaves the registered stub as it is.
    if (StubManager().StubByName("IdentityManagerService"))
        return;
    auto Stub = std::make_unique<TUnitStub>("IdentityManagerService");
    // One handler serves every name, and Serve finds the operation again by WebMethodName.
    // Operations that Run refuses are published too, so they get the same version check before
    // their 501.
    for (const TIdentityOperation& Op : IdentityOperations())
        Stub->Publish(Op.Name, Serve);
    StubManager().RegisterUnitStub(std::move(Stub));
}

} // namespace ombrel::standin
