/*
 * Describes the test entities to the runtime and copies them. The class data publishes the fields
 * that generic code can walk, while CopyTo names its fields by hand, so a new field has to be
 * added in both places.
 */
#include "TestEntities.h"

namespace ombrel::test {

namespace {
constexpr TEntityDescriptor FamilyEntity{"Family", "Families", "family", "families", "TTestFamilies", true};
// Holds the address of the family's class function and not its result, which lets the descriptor
// stay a compile-time constant.
constexpr TEntityDescriptor PartEntity{"Part", "Parts", "part", "parts", "TTestParts", true, &TTestFamily::StaticClass};
constexpr TEntityDescriptor OrphanEntity{"Orphan", "Orphans", "orphan", "orphans", "TTestOrphans"};
} // namespace

OMBREL_DEFINE_CLASS_DATA(TTestFamily, &FamilyEntity, Field<&TTestFamily::Name>("Name"))
OMBREL_DEFINE_CLASS_DATA(TTestPart, &PartEntity, Field<&TTestPart::FamilyGUID>("FamilyGUID"),
                         Field<&TTestPart::Name>("Name"), Field<&TTestPart::Description>("Description"),
                         Field<&TTestPart::Quantity>("Quantity"))
OMBREL_DEFINE_CLASS_DATA(TTestOrphan, &OrphanEntity)

void TTestFamily::CopyTo(JRV_Object* Target) const {
    inherited::CopyTo(Target);
    // A target of another kind gets only what the base copies; the cast gives null and the name is
    // skipped.
    if (auto* Family = dynamic_cast<TTestFamily*>(Target))
        Family->Name = Name;
}

void TTestPart::CopyTo(JRV_Object* Target) const {
    inherited::CopyTo(Target);
    if (auto* Part = dynamic_cast<TTestPart*>(Target)) {
        Part->FamilyGUID = FamilyGUID;
        Part->Name = Name;
        Part->Description = Description;
        Part->Quantity = Quantity;
    }
}

} // namespace ombrel::test
