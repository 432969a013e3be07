/*
 * Stands in for an access control whose answers a test sets through public fields, and records
 * name look-ups and list updates for the test to read. Operations and updates are refused by an
 * exception, while access-list checks report failure in a result for each entity and go on.
 */
#include "TestAccessControl.h"

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/api/ActionFailed.h>
#include <ombrel/api/_jrv_API_AbstractObjects.h>

namespace ombrel::test {

void TTestAccessControl::GetFullNamesForUsers(const TStringList& UserGUIDs, TStringList& Names, bool) {
    // Thrown before anything is recorded, so a failed look-up leaves no entry in NameRequests.
    if (!NamesFailure.empty())
        throw Exception(NamesFailure);
    std::string Asked;
    for (std::int32_t i = 0; i < UserGUIDs.Count(); ++i) {
        Asked += UserGUIDs.Strings(i) + ";";
        const auto It = UserNames.find(UserGUIDs.Strings(i));
        // An unknown user gets no name but stays in the record: asking for A and B with only A
        // known adds one name and records "A;B;".
        if (It != UserNames.end())
            Names.Add(It->first + "=" + It->second);
    }
    NameRequests.push_back(Asked);
}

void TTestAccessControl::ValidateOperation(std::string_view, const TStringList*, TAccessControl_ModeSet Modes) {
    if (Modes & RefusedOperations)
        throw EActionFailed("Access denied.");
}

void TTestAccessControl::ValidateAccessList(const TListItems<JRV_Object*>& Entities, TAccessControl_ModeSet Modes,
                                            _JRV_ResultList& Results) {
    for (std::int32_t i = 0; i < Entities.Count(); ++i) {
        // Every entity gets a result, passed or failed, in list order, so results match entities
        // by index.
        TOwned<JRV_Result> Check = New<JRV_Result>();
        const std::string& GUID = Entities.GetItems(i)->GUID;
        if ((Modes & FailedModes) && FailedEntities.count(GUID))
            Check->SetError("No access to " + GUID + ".");
        else
            Check->Success = 1;
        Results.Add(std::move(Check));
    }
}

void TTestAccessControl::UpdateAccessList(const JRV_Object& Entity, TAccessControl_Mode Mode) {
    // Recorded before the refusal, so a refused update shows up too.
    AccessListUpdates.push_back(std::to_string(Mode) + ":" + Entity.GUID);
    if (AccessControlModes(Mode) & RefusedUpdates)
        throw EActionFailed("Access list of " + Entity.GUID + " not updated.");
}

} // namespace ombrel::test
