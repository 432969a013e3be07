#pragma once
// Start-up and shut-down of the API layer's modules: one step of the library's module order,
// after the data layer and before identity. Called on the library's load and unload road only
// (one thread, no request running).

#include <span>
#include <string_view>

namespace ombrel {

// One module of the layer with what it does at load and at unload (null: nothing yet).
struct TAPILayerModule {
    std::string_view Name;
    void (*Initialize)();
    void (*Finalize)();
};

// The modules in load order.
std::span<const TAPILayerModule> APILayerModules();

// Runs the modules' load steps in order.
void InitializeAPILayer();
// Runs the modules' unload steps in reverse order.
void FinalizeAPILayer();

} // namespace ombrel
