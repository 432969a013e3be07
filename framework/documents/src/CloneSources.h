// The data sources resolved while one control tree is cloned. Every control of a document asks
// for the field information of the same one or few data sources; while a clone runs on a
// thread, each source is looked up in the catalogue once (the catalogue's lock taken once) and
// the result reused by the clone's later controls. One per cloning thread, on its stack.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class TQueryData;
class TTableData;

class TCloneSources {
public:
    // Opens the scope on this thread unless one is open already (nested clones share it).
    TCloneSources();
    ~TCloneSources();
    TCloneSources(const TCloneSources&) = delete;
    TCloneSources& operator=(const TCloneSources&) = delete;

    struct TSource {
        std::string Name;
        TQueryData* Query = nullptr;
        TTableData* Table = nullptr; // the table named by Name when no query is
    };
    // The open scope's resolution of DataSource, made on first use; null without an open scope.
    static const TSource* Find(std::string_view DataSource);

private:
    bool FOwner = false;
    std::vector<TSource> FSources;
};

} // namespace ombrel
