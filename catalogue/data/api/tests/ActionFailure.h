#pragma once
// The text of an action's EActionFailed, for tests that compare what its caller answers.

#include <optional>
#include <string>

#include <ombrel/api/ActionFailed.h>

namespace ombrel::test {

// The message of the EActionFailed that Action raises; none when it returns normally.
template <class TAction>
std::optional<std::string> ActionFailure(TAction&& Action) {
    try {
        Action();
    } catch (const EActionFailed& E) {
        return E.Message();
    }
    return std::nullopt;
}

} // namespace ombrel::test
