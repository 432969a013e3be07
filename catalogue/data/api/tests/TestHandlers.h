#pragma once
// Request handlers of the test entities. The part handler counts the attempts of each kind of
// write and runs a test's hook in place of CommitChildren (the deadlock tests write a second
// row there). Counters and hook are process-wide: a test sets them up and resets them.

#include <atomic>
#include <functional>

#include <ombrel/api/_jrv_API_AbstractRequestHandlers.h>

namespace ombrel::test {

class TTestFamilyHandler : public JRV_ObjectRequestHandler {
public:
    TClass GetAPIClass() const override;
};

class TTestPartHandler : public JRV_ObjectRequestHandler {
public:
    using TChildrenHook = std::function<bool(TActionRequest&, JRV_Object&, JRV_Result&, TActionKind)>;

    static std::atomic<int> Adds, Updates, Deletes;
    static TChildrenHook OnCommitChildren;
    // Counters to 0, no hook.
    static void Reset();

    TClass GetAPIClass() const override;
    bool CommitChildren(TActionRequest& Request, JRV_Object& Object, JRV_Result& Result,
                        TActionKind Kind) const override;
    bool AddObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result) const override;
    bool UpdateObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result) const override;
    bool DeleteObject(TActionRequest& Request, std::string_view GUID, JRV_EditResult& Result) const override;
};

// Registers both handlers in the global configuration's registry.
void RegisterTestHandlers();

} // namespace ombrel::test
