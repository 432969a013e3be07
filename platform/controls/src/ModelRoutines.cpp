/*
 * Holds the table of replaceable routines for reading, inserting and form scaling that callers
 * such as TWinControl::InsertControl go through.
 */
#include "controls/ModelRoutines.h"

#include "controls/FormReader.h"
#include "controls/WinControl.h"

namespace controls {

namespace {

bool NoFormScaling() { return false; }

} // namespace

const TModelRoutines& DefaultModelRoutines() {
    static const TModelRoutines defaults{&TReader::DefaultReadData,          &TReader::DefaultReadString,
                                         &TReader::DefaultReadProperty,      &TComponent::DefaultInsertComponent,
                                         &TWinControl::DefaultInsertControl, &NoFormScaling};
    return defaults;
}

TModelRoutines& ModelRoutines() {
    // A copy, so replacing an entry here leaves the table from DefaultModelRoutines intact.
    static TModelRoutines routines = DefaultModelRoutines();
    return routines;
}

} // namespace controls
