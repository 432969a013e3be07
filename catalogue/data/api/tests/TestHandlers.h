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
    // Raises to refuse the write, as CommitChildren does.
    using TChildrenHook = std::function<void(TActionRequest&, JRV_Object&, TActionKind)>;

    static std::atomic<int> Adds, Updates, Deletes;
    static TChildrenHook OnCommitChildren;
    // Counters to 0, no hook.
    static void Reset();

    TClass GetAPIClass() const override;
    void CommitChildren(TActionRequest& Request, JRV_Object& Object, TActionKind Kind) const override;
    std::string AddObject(TActionRequest& Request, JRV_Object& Object) const override;
    void UpdateObject(TActionRequest& Request, JRV_Object& Object) const override;
    void DeleteObject(TActionRequest& Request, std::string_view GUID) const override;
};

// Registers both handlers in the global configuration's registry.
void RegisterTestHandlers();

} // namespace ombrel::test
