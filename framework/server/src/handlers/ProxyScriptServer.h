// The script proxy handler ("cpxy"): fetches a browser script from the service named by the
// URL parameter "ServiceURL" (an allowed proxy target) and answers with it. A generic script
// ("Generic=true") is fetched as a plain file and wrapped in the statements that record which
// provider loaded it.
#pragma once

#include "ResourceServer.h"

namespace ombrel {

class TProxyScriptServer : public TScriptServer {
public:
    using TScriptServer::TScriptServer;
    const char* ClassName() const override { return "TProxyScriptServer"; }
    void Execute() override;
};

} // namespace ombrel
