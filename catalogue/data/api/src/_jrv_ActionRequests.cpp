/*
 * Holds what one request needs: a data connection and an access control, each created on first use
 * through the connection manager and then reused, unless SetAccessControl puts in another access
 * control.
 */
#include <ombrel/api/_jrv_ActionRequests.h>

#include <ombrel/api/_jrv_ConnectionManager.h>

namespace ombrel {

TActionRequest::TActionRequest() = default;

TActionRequest::~TActionRequest() {
    // The connection is released before the data source that created it.
    FConnection.reset();
    FDataSource.reset();
    FAccessControl.reset();
}

TDataConnection_Abstract& TActionRequest::Connection() {
    if (!FConnection) {
        std::shared_ptr<TDataSource_Abstract> Source = GetConnectionManager().DataSource();
        // FDataSource keeps the source alive for this connection even if the manager installs
        // another one meanwhile. Nothing is stored when CreateConnection throws.
        FConnection = Source->CreateConnection();
        FDataSource = std::move(Source);
    }
    return *FConnection;
}

TAccessControl_Abstract& TActionRequest::AccessControl() {
    if (!FAccessControl)
        FAccessControl = GetConnectionManager().AccessControlManager()->CreateInstance(this);
    return *FAccessControl;
}

void TActionRequest::SetAccessControl(std::unique_ptr<TAccessControl_Abstract> Value) {
    FAccessControl = std::move(Value);
}

std::string TActionRequest::GetCurrentUserGUID() { return AccessControl().GetCurrentUserGUID(); }

bool TActionRequest::CheckConnection(std::string& Error) { return GetConnectionManager().CheckConnection(Error); }

} // namespace ombrel
