#include "IBOError.h"

namespace ombrel {

EIB_ISCError ISCErrorFromStatus(const ISC_STATUS* Status) {
    const auto Code = static_cast<std::int32_t>(Status[1]);
    const auto SQLCode = static_cast<std::int32_t>(isc_sqlcode(Status));
    std::string Msg = "ISC ERROR CODE:" + std::to_string(Code);
    const ISC_STATUS* Vector = Status;
    char Line[1024];
    while (fb_interpret(Line, sizeof Line, &Vector) > 0)
        Msg += std::string("\r\n") + Line;
    return EIB_ISCError(std::move(Msg), Code, SQLCode);
}

void IBCheck(const ISC_STATUS* Status) {
    if (Status[0] == 1 && Status[1] != 0)
        throw ISCErrorFromStatus(Status);
}

void IBRaise(std::string Msg) { throw EIB_ISCError(std::move(Msg), 0, 0); }

} // namespace ombrel
