#pragma once
// TActionRequest: the context of one API call or background job. It carries the caller's
// options and makes the data connection and the access-control object on first use, so a call
// that never touches the database opens no connection. It owns both (and keeps the data source
// that made the connection alive as long as the connection); it keeps the web request being
// served without owning it. A request context belongs to one thread.

#include <memory>
#include <string>
#include <string_view>

#include <ombrel/runtime/ClassDescriptor.h>
#include <ombrel/api/_jrv_AccessControl_Abstract.h>
#include <ombrel/api/_jrv_DataSource_Abstract.h>
#include <ombrel/api/_jrv_Options.h>

namespace ombrel {

class THttpRequest;

class TActionRequest : public TObject {
public:
    TActionRequest();
    // Frees the data connection, the access control and the options.
    ~TActionRequest() override;

    TOptionList& Options() { return FOptions; }
    // The data connection, made on first call by the connection manager's data source; raises
    // "Invalid connection to data source." (or the kind's connection error) when none can be had.
    TDataConnection_Abstract& Connection();
    // The access control, made on first call by the connection manager's access-control
    // manager unless one was installed.
    TAccessControl_Abstract& AccessControl();
    // Installs an access control (owned from then on), replacing any earlier one.
    void SetAccessControl(std::unique_ptr<TAccessControl_Abstract> Value);
    // The access control's current user GUID.
    std::string GetCurrentUserGUID();
    // True when the data source and the access-control manager can be had; otherwise false
    // with the reason in Error.
    bool CheckConnection(std::string& Error);

    const std::string& SessionHandle() const { return FSessionHandle; }
    void SetSessionHandle(std::string_view Value) { FSessionHandle = Value; }
    // The web request being served, or null (background jobs); not owned.
    THttpRequest* HttpRequest() const { return FHttpRequest; }
    void SetHttpRequest(THttpRequest* Value) { FHttpRequest = Value; }

private:
    TOptionList FOptions;
    std::shared_ptr<TDataSource_Abstract> FDataSource;
    std::unique_ptr<TDataConnection_Abstract> FConnection;
    std::unique_ptr<TAccessControl_Abstract> FAccessControl;
    std::string FSessionHandle;
    THttpRequest* FHttpRequest = nullptr;
};

} // namespace ombrel
