/*
 * Serves option reads and writes from nested maps, so tests can look at or prepare the stored
 * texts directly. The manager hands out a reader or a writer for one server; a reader works on a
 * copy of that server's store, while a writer changes the store itself. Both keep a reference to
 * the manager and look at its FailWith on each call, so a failure set later also reaches objects
 * already handed out, and the manager must outlive them.
 */
#include "MemoryOptions.h"

#include <charconv>

namespace fakehost {

namespace {

class TReader : public ole::ComObject<tessaly::IHostOptionsReader> {
public:
    // The store comes in by value, so writes made after the reader was handed out do not show in
    // it.
    TReader(TMemoryOptions& owner, TMemoryOptions::TStore store) : FOwner(owner), FStore(std::move(store)) {}

    // The value is filled in even when the answer is a failure, first with the default and then
    // with the parsed number.
    HRESULT ReadInteger(const char16_t* section, const char16_t* key, int32_t defaultValue, int32_t* value) override {
        *value = defaultValue;
        const std::u16string* text = Find(section, key);
        if (text != nullptr) {
            std::string narrow(text->begin(), text->end());
            int32_t parsed = 0;
            auto [end, ec] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), parsed);
            // The number must take up the whole text. For "12x" parsing stops before the x, so the
            // default stays; an empty text or one out of the 32-bit range keeps it as well.
            if (ec == std::errc() && end == narrow.data() + narrow.size() && !narrow.empty())
                *value = parsed;
        }
        return FOwner.FailWith;
    }
    HRESULT ReadString(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                       BSTR* value) override {
        const std::u16string* text = Find(section, key);
        *value = text != nullptr ? SysAllocStringLen(text->data(), static_cast<uint32_t>(text->size()))
                                 : SysAllocString(defaultValue);
        return FOwner.FailWith;
    }

private:
    // Uses find at both levels, so a lookup adds no empty section. The result points into FStore
    // and is valid only as long as the reader.
    const std::u16string* Find(const char16_t* section, const char16_t* key) const {
        auto s = FStore.find(section);
        if (s == FStore.end())
            return nullptr;
        auto k = s->second.find(key);
        return k != s->second.end() ? &k->second : nullptr;
    }
    TMemoryOptions& FOwner;
    TMemoryOptions::TStore FStore;
};

class TWriter : public ole::ComObject<tessaly::IHostOptionsWriter> {
public:
    // The reference stays good when further servers are added, because a std::map does not move
    // its elements; erasing the server from Servers would leave it dangling.
    TWriter(TMemoryOptions& owner, TMemoryOptions::TStore& store) : FOwner(owner), FStore(store) {}

    HRESULT EraseSection(const char16_t* section) override {
        FStore.erase(section);
        return FOwner.FailWith;
    }
    HRESULT WriteInteger(const char16_t* section, const char16_t* key, int32_t value) override {
        std::string text = std::to_string(value);
        // Stored as decimal text, the form ReadInteger parses: -5 is kept as "-5". Missing
        // sections and keys are created on the way.
        FStore[section][key] = std::u16string(text.begin(), text.end());
        return FOwner.FailWith;
    }
    HRESULT WriteString(const char16_t* section, const char16_t* key, const char16_t* value) override {
        FStore[section][key] = value;
        return FOwner.FailWith;
    }

private:
    TMemoryOptions& FOwner;
    TMemoryOptions::TStore& FStore;
};

} // namespace

HRESULT TMemoryOptions::GetOptionsReader(const char16_t* serverName, const char16_t* fileName,
                                         tessaly::IHostOptionsReader** reader) {
    *reader = nullptr;
    if (FAILED(FailWith))
        return FailWith;
    // Recorded only once the failure check has passed, so a refused request leaves the previous
    // name in place.
    LastReaderFile = fileName;
    *reader = new TReader(*this, Servers[serverName]);
    return S_OK;
}

HRESULT TMemoryOptions::GetOptionsWriter(const char16_t* serverName, tessaly::IHostOptionsWriter** writer) {
    *writer = nullptr;
    if (FAILED(FailWith))
        return FailWith;
    *writer = new TWriter(*this, Servers[serverName]);
    return S_OK;
}

HRESULT TMemoryOptions::OptionsExist(const char16_t* serverName, const char16_t*, int16_t* exists) {
    // Asking for a reader or writer already creates an empty store for the server, so being in the
    // map is not enough; it must hold a section. True is -1, as in a COM boolean.
    auto found = Servers.find(serverName);
    *exists = found != Servers.end() && !found->second.empty() ? -1 : 0;
    return FailWith;
}

} // namespace fakehost
