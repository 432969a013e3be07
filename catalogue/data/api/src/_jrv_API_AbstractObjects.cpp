/*
 * Defines the base entity and the result classes of the API, with their published fields. What an
 * entity is called, its parent class and whether it supports access control come from a descriptor
 * tied to its class, which EntityDescriptor finds by climbing the class chain. The results build
 * on JRV_Result: an edit result adds a GUID, and the list and nested forms own collections of
 * further results. Each Clear calls the inherited one first and then resets what its own class
 * adds.
 */
#include <ombrel/api/_jrv_API_AbstractObjects.h>

namespace ombrel {

namespace {
// The fallback for classes without a descriptor of their own: the texts are empty, so captions
// come out empty rather than failing.
constexpr TEntityDescriptor BaseEntity{"", "", "", "", ""};
} // namespace

// A record's own GUID has no width checked before SQL: it names the row, and one that names none
// (over-long ones too) is answered where the row is looked for ("Invalid or deleted ...").
OMBREL_DEFINE_CLASS_DATA(JRV_Object, &BaseEntity, Field<&JRV_Object::GUID>("GUID"),
                         TextField<&JRV_Object::HRID>("HRID", 255), DateTimeField<&JRV_Object::CreatedAt>("CreatedAt"),
                         DateTimeField<&JRV_Object::LastModifiedAt>("LastModifiedAt"),
                         TextField<&JRV_Object::CreatedByGUID>("CreatedByGUID", 38),
                         TextField<&JRV_Object::LastModifiedByGUID>("LastModifiedByGUID", 38),
                         Field<&JRV_Object::CreatedByName>("CreatedByName"),
                         Field<&JRV_Object::LastModifiedByName>("LastModifiedByName"))

OMBREL_DEFINE_CLASS(JRV_Result, Field<&JRV_Result::Message>("Message"), Field<&JRV_Result::Success>("Success"))

OMBREL_DEFINE_CLASS(JRV_GetResult, Field<&JRV_GetResult::MoreDataAvailable>("MoreDataAvailable"),
                    Field<&JRV_GetResult::OutputCursor>("OutputCursor"))

OMBREL_DEFINE_CLASS(JRV_EditResult, Field<&JRV_EditResult::GUID>("GUID"))

OMBREL_DEFINE_CLASS(JRV_EditResultList, ListField<&JRV_EditResultList::Results>("Results", TListForm::lfEncoded))

OMBREL_DEFINE_CLASS(JRV_NestedResult, ListField<&JRV_NestedResult::Results>("Results", TListForm::lfEncoded),
                    ListField<&JRV_NestedResult::ChildrenResults>("ChildrenResults", TListForm::lfEncoded))

OMBREL_DEFINE_CLASS(JRV_URLResult)

// JRV_Object ------------------------------------------------------------------------------------

void JRV_Object::CopyTo(JRV_Object* Target) const {
    if (!Target)
        return;
    // Only the GUID and HRID are copied; dates and user fields of the target stay as they were.
    // Derived classes have to copy their own fields.
    Target->GUID = GUID;
    Target->HRID = HRID;
}

// An empty text means no parent; update validation skips the check of a new parent in that case.
std::string JRV_Object::ParentGUID() const { return {}; }

// Compares the same two fields that CopyTo copies, with case counting. A null Other is unequal.
bool JRV_Object::EqualTo(const JRV_Object* Other) const { return Other && GUID == Other->GUID && HRID == Other->HRID; }

// The nearest class with data wins, so a derived class without a descriptor takes over its
// parent's. The InheritsFrom test ends the climb above JRV_Object, because the data of an
// unrelated class need not be a TEntityDescriptor and the cast would misread it. A null class gets
// the base descriptor.
const TEntityDescriptor& JRV_Object::EntityDescriptor(TClass Class) {
    const TClass Base = JRV_Object::StaticClass();
    for (TClass C = Class; C && C->InheritsFrom(Base); C = C->Parent)
        if (C->Data)
            return *static_cast<const TEntityDescriptor*>(C->Data);
    return BaseEntity;
}

std::string JRV_Object::Caption(TClass Class) { return std::string(EntityDescriptor(Class).Caption); }

std::string JRV_Object::PluralCaption(TClass Class) { return std::string(EntityDescriptor(Class).PluralCaption); }

bool JRV_Object::SupportsACL(TClass Class) { return EntityDescriptor(Class).SupportsACL; }

// The descriptor holds a function, not the class itself, and may hold none; then the result is
// null.
TClass JRV_Object::ParentClass(TClass Class) {
    const TEntityDescriptor& D = EntityDescriptor(Class);
    return D.ParentClass ? D.ParentClass() : nullptr;
}

std::string JRV_Object::ObjectName() const { return std::string(EntityDescriptor(ClassType()).ObjectName); }

std::string JRV_Object::PluralObjectName() const { return std::string(EntityDescriptor(ClassType()).PluralObjectName); }

std::string JRV_Object::PluralClassName() const { return std::string(EntityDescriptor(ClassType()).PluralClassName); }

// Results ---------------------------------------------------------------------------------------

void JRV_Result::CopyTo(JRV_Result* Target) const {
    if (!Target)
        return;
    Target->Success = Success;
    Target->Message = Message;
}

// A cleared result counts as failed until Success is set.
void JRV_Result::Clear() {
    Message.clear();
    Success = 0;
}

void JRV_Result::SetError(std::string_view aMessage) {
    Success = 0;
    Message.assign(aMessage);
}

void JRV_GetResult::Clear() {
    inherited::Clear();
    MoreDataAvailable = 0;
    OutputCursor.clear();
}

void JRV_EditResult::CopyTo(JRV_Result* Target) const {
    inherited::CopyTo(Target);
    // A target that is a plain JRV_Result receives the message and success flag only; a null
    // target makes the cast give null and is skipped too.
    if (auto* Edit = dynamic_cast<JRV_EditResult*>(Target))
        Edit->GUID = GUID;
}

void JRV_EditResult::Clear() {
    inherited::Clear();
    GUID.clear();
}

JRV_EditResultList::JRV_EditResultList() : Results(new _JRV_EditResultList(JRV_EditResult::StaticClass())) {}

JRV_EditResultList::~JRV_EditResultList() = default;

void JRV_EditResultList::Clear() {
    inherited::Clear();
    Results->Clear();
}

// The list takes over the new item, and the pointer returned is only borrowed: it ends with the
// item, for instance at Clear. The error is set on the item alone, so the list's own Success and
// Message do not change.
JRV_EditResult* JRV_EditResultList::AddError(std::string_view aMessage, std::string_view aGUID) {
    TOwned<JRV_EditResult> Item = New<JRV_EditResult>();
    Item->GUID.assign(aGUID);
    Item->SetError(aMessage);
    return Results->GetItems(Results->Add(std::move(Item)));
}

// The children have the same class as their parent, which lets results nest to any depth.
JRV_NestedResult::JRV_NestedResult()
    : Results(new _JRV_EditResultListList(JRV_EditResultList::StaticClass())),
      ChildrenResults(new _JRV_NestedResultList(JRV_NestedResult::StaticClass())) {}

JRV_NestedResult::~JRV_NestedResult() = default;

void JRV_NestedResult::Clear() {
    inherited::Clear();
    Results->Clear();
    ChildrenResults->Clear();
}

// Adds a whole failed list to Results, which leaves ChildrenResults and this object's own Success
// untouched.
JRV_EditResultList* JRV_NestedResult::AddError(std::string_view aMessage) {
    TOwned<JRV_EditResultList> Item = New<JRV_EditResultList>();
    Item->SetError(aMessage);
    return Results->GetItems(Results->Add(std::move(Item)));
}

} // namespace ombrel
