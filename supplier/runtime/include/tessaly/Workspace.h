#pragma once
// Connection codes of pins, ports and sheet entries, with their three-letter texts.

#include <optional>
#include <string_view>

namespace tessaly {

enum TConnectionCode {
    eCC_PinInput,
    eCC_PinIO,
    eCC_PinOutput,
    eCC_PinOpenCollector,
    eCC_PinPassive,
    eCC_PinHiZ,
    eCC_PinOpenEmitter,
    eCC_PinPower,
    eCC_PortInput,
    eCC_PortOutput,
    eCC_PortBidirectional,
    eCC_PortUnspecified,
    eCC_SheetEntryInput,
    eCC_SheetEntryOutput,
    eCC_SheetEntryBidirectional,
    eCC_SheetEntryUnspecified,
    eCC_UnConnected
};

std::string_view ConnectionCodeText(TConnectionCode code); // "PNI" ... "UNC"
// The connection code of a three-letter text (exact case); none for an unknown text.
std::optional<TConnectionCode> ConnectionCodeFromText(std::string_view text);

} // namespace tessaly
