#pragma once
// A host options manager that keeps everything in memory, as the test host gives it out. Values
// are kept as texts per server, section and key; ReadInteger parses them (decimal, else the
// default). Every call answers FailWith when it is set to a failure. Test thread only.

#include <map>
#include <string>

#include "tessaly/HostOptions.h"

namespace fakehost {

class TMemoryOptions : public ole::ComObject<tessaly::IHostOptionsManager> {
public:
    using TSection = std::map<std::u16string, std::u16string>;
    using TStore = std::map<std::u16string, TSection>; // by section

    HRESULT GetOptionsReader(const char16_t* serverName, const char16_t* fileName,
                             tessaly::IHostOptionsReader** reader) override;
    HRESULT GetOptionsWriter(const char16_t* serverName, tessaly::IHostOptionsWriter** writer) override;
    HRESULT OptionsExist(const char16_t* serverName, const char16_t* fileName, int16_t* exists) override;

    std::map<std::u16string, TStore> Servers;
    std::u16string LastReaderFile; // the file name the last reader was asked for
    HRESULT FailWith = S_OK;
};

} // namespace fakehost
