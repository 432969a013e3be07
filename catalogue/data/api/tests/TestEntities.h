#pragma once
// A small entity tree for the request pipeline's tests and benchmark: families, and parts below
// their family; both take part in access-list checks. A part is shaped like a catalogue item
// row: the base's GUIDs and times plus a parent GUID, two texts and a number.

#include <cstdint>
#include <string>

#include <ombrel/api/_jrv_API_AbstractObjects.h>

namespace ombrel::test {

class TTestFamily : public JRV_Object {
    OMBREL_DECLARE_CLASS(TTestFamily, JRV_Object)
public:
    std::string Name;

    void CopyTo(JRV_Object* Target) const override;
};

class TTestPart : public JRV_Object {
    OMBREL_DECLARE_CLASS(TTestPart, JRV_Object)
public:
    std::string FamilyGUID;
    std::string Name;
    std::string Description;
    std::int32_t Quantity = 0;

    std::string ParentGUID() const override { return FamilyGUID; }
    void CopyTo(JRV_Object* Target) const override;
};

// A kind without a request handler or adapter.
class TTestOrphan : public JRV_Object {
    OMBREL_DECLARE_CLASS(TTestOrphan, JRV_Object)
};

OMBREL_TYPED_LIST(_TTestPartList, TTestPart*, "TTestPart");

} // namespace ombrel::test
