/*
 * Turns the client's status vectors into exceptions and sorts their error codes. IBCheck builds an
 * EIB_ISCError from a failing vector, while IBLinkLost walks the same vector to tell a dead link
 * from an ordinary error, and IBRaiseLinkLost raises the exception for that case. Nothing is kept
 * between calls.
 */
#include "IBOError.h"

#include <ombrel/dbc/DbcDriver.h>

namespace ombrel {

EIB_ISCError ISCErrorFromStatus(const ISC_STATUS* Status) {
    const auto Code = static_cast<std::int32_t>(Status[1]);
    const auto SQLCode = static_cast<std::int32_t>(isc_sqlcode(Status));
    std::string Msg = "ISC ERROR CODE:" + std::to_string(Code);
    const ISC_STATUS* Vector = Status;
    char Line[1024];
    // fb_interpret renders one message a call, moves Vector past it and returns 0 at the end;
    // Vector is a copy, so Status still points at the start.
    while (fb_interpret(Line, sizeof Line, &Vector) > 0)
        Msg += std::string("\r\n") + Line;
    return EIB_ISCError(std::move(Msg), Code, SQLCode);
}

std::string IBErrorText(const EIB_ISCError& E) {
    std::string Text(E.what());
    // The lines "ISC ERROR CODE:5", "A" and "B" come out as "A B"; a message without CR LF stays
    // whole.
    if (const auto Lines = Text.find("\r\n"); Lines != std::string::npos)
        Text.erase(0, Lines + 2);
    for (std::size_t At; (At = Text.find("\r\n")) != std::string::npos;)
        Text.replace(At, 2, " ");
    return Text;
}

void IBCheck(const ISC_STATUS* Status) {
    if (Status[0] == 1 && Status[1] != 0)
        throw ISCErrorFromStatus(Status);
}

void IBRaise(std::string Msg) { throw EIB_ISCError(std::move(Msg), 0, 0); }

namespace {

bool UnreachableCode(ISC_STATUS Code) {
    switch (Code) {
    case isc_network_error:
    case isc_net_connect_err:
    case isc_net_connect_listen_err:
    case isc_net_event_connect_err:
    case isc_net_event_listen_err:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_net_server_shutdown:
    case isc_net_event_connect_timeout:
    case isc_conn_lost:
    case isc_lost_db_connection:
        return true;
    }
    return false;
}

bool EndedCode(ISC_STATUS Code) { return UnreachableCode(Code) || Code == isc_att_shutdown || Code == isc_shutdown; }

// Whether one of the vector's error codes (the first and those it chains) is one of Codes.
template <class TCodes>
bool HoldsCode(const ISC_STATUS* Status, TCodes Codes) {
    if (Status[0] != 1 || Status[1] == 0)
        return false;
    for (const ISC_STATUS* At = Status; *At != isc_arg_end;) {
        if (At[0] == isc_arg_gds && Codes(At[1]))
            return true;
        // A counted string takes three slots (tag, length, pointer), other arguments two; a wrong
        // step would read a value as a tag.
        At += At[0] == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

} // namespace

bool IBUnreachableCode(std::int32_t Code) { return UnreachableCode(Code) || Code == isc_login_error; }

bool IBLinkLost(const ISC_STATUS* Status) { return HoldsCode(Status, EndedCode); }

void IBRaiseLinkLost(std::int32_t Code) { throw EDbcUnreachable(std::string(cDatabaseUnreachableMessage), Code); }

} // namespace ombrel
