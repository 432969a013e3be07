#pragma once
// The entity base of every catalogue record (JRV_Object) and the result objects that every API
// operation fills instead of raising (JRV_Result and its subclasses). All travel as XML and
// JSON through their field tables. A batch or nested result owns its lists and their items and
// frees them on Clear and on destruction. One thread uses an object at a time.
//
// Class-level answers (caption, plural caption, ACL support, parent class) come from the entity
// descriptor attached to an entity class; a class without one answers as its nearest ancestor
// that has one:
//
//   constexpr TEntityDescriptor TPartEntity{"Part", "Parts", "part", "parts", "TParts", true,
//                                           &TFamily::StaticClass};
//   OMBREL_DEFINE_CLASS_DATA(TPart, &TPartEntity, Field<&TPart::Name>("Name"))

#include <cstdint>
#include <string>
#include <string_view>

#include <ombrel/runtime/Serializable.h>

namespace ombrel {

// What an entity class says of itself, asked of the class reference alone.
struct TEntityDescriptor : TClassData {
    constexpr TEntityDescriptor(std::string_view aCaption, std::string_view aPluralCaption,
                                std::string_view aObjectName, std::string_view aPluralObjectName,
                                std::string_view aPluralClassName, bool aSupportsACL = false,
                                TClass (*aParentClass)() = nullptr)
        : Caption(aCaption), PluralCaption(aPluralCaption), ObjectName(aObjectName),
          PluralObjectName(aPluralObjectName), PluralClassName(aPluralClassName), SupportsACL(aSupportsACL),
          ParentClass(aParentClass) {}

    std::string_view Caption, PluralCaption, ObjectName, PluralObjectName, PluralClassName;
    // Whether the kind takes part in access-list checks.
    bool SupportsACL;
    // The entity class of the parent kind; null for none. A function, so that no order of
    // static initialisation matters.
    TClass (*ParentClass)();
};

// The API entity: identity, human-readable id, and who made and changed it when (UTC).
class JRV_Object : public TSerializable {
    OMBREL_DECLARE_CLASS(JRV_Object, TSerializable)
public:
    std::string GUID;
    std::string HRID;
    TDateTime CreatedAt = 0;
    TDateTime LastModifiedAt = 0;
    std::string CreatedByGUID;
    std::string LastModifiedByGUID;
    std::string CreatedByName;
    std::string LastModifiedByName;

    // Copies GUID and HRID into Target; nothing for null. Subclasses add their fields.
    virtual void CopyTo(JRV_Object* Target) const;
    // The GUID of the parent entity; empty in the base.
    virtual std::string ParentGUID() const;
    // True when GUID and HRID are equal (case counts); false for null.
    virtual bool EqualTo(const JRV_Object* Other) const;

    // The descriptor of Class or of its nearest ancestor that has one (JRV_Object's for a class
    // outside the entity tree).
    static const TEntityDescriptor& EntityDescriptor(TClass Class);
    static std::string Caption(TClass Class);
    static std::string PluralCaption(TClass Class);
    static bool SupportsACL(TClass Class);
    static TClass ParentClass(TClass Class);

    // The same answers for this object's class.
    std::string Caption() const { return Caption(ClassType()); }
    std::string PluralCaption() const { return PluralCaption(ClassType()); }
    std::string ObjectName() const;
    std::string PluralObjectName() const;
    std::string PluralClassName() const;
    bool SupportsACL() const { return SupportsACL(ClassType()); }
    TClass ParentClass() const { return ParentClass(ClassType()); }
};

// The outcome of one API operation: a new result has failed with no message.
class JRV_Result : public TSerializable {
    OMBREL_DECLARE_CLASS(JRV_Result, TSerializable)
public:
    std::string Message;
    std::uint8_t Success = 0;

    // Copies Success and Message into Target; nothing for null.
    virtual void CopyTo(JRV_Result* Target) const;
    // Empty message, Success false.
    virtual void Clear();
    // Success false and Message the text (empty resets a result before work starts).
    void SetError(std::string_view aMessage = {});
};

// A page of a get: whether more follows and the decimal offset of the next page.
class JRV_GetResult : public JRV_Result {
    OMBREL_DECLARE_CLASS(JRV_GetResult, JRV_Result)
public:
    std::uint8_t MoreDataAvailable = 0;
    std::string OutputCursor;

    void Clear() override;
};

// The outcome for one entity, named by its GUID.
class JRV_EditResult : public JRV_Result {
    OMBREL_DECLARE_CLASS(JRV_EditResult, JRV_Result)
public:
    std::string GUID;

    // Also copies GUID when Target is an edit result.
    void CopyTo(JRV_Result* Target) const override;
    void Clear() override;
};

class _JRV_EditResultList;
class _JRV_EditResultListList;
class _JRV_NestedResultList;

// The outcome of a batch: one edit result per entity, owned.
class JRV_EditResultList : public JRV_Result {
    OMBREL_DECLARE_CLASS(JRV_EditResultList, JRV_Result)
public:
    JRV_EditResultList();
    ~JRV_EditResultList() override;

    TOwned<_JRV_EditResultList> Results;

    // Also frees every item of Results.
    void Clear() override;
    // Appends a failed edit result with that message and GUID; the list owns it.
    JRV_EditResult* AddError(std::string_view aMessage, std::string_view aGUID);
};

// The outcome of a nested edit: batch results and the results of child edits, all owned.
class JRV_NestedResult : public JRV_Result {
    OMBREL_DECLARE_CLASS(JRV_NestedResult, JRV_Result)
public:
    JRV_NestedResult();
    ~JRV_NestedResult() override;

    TOwned<_JRV_EditResultListList> Results;
    TOwned<_JRV_NestedResultList> ChildrenResults;

    // Also frees every item of both lists.
    void Clear() override;
    // Appends to Results a failed batch result with that message and no items.
    JRV_EditResultList* AddError(std::string_view aMessage);
};

// A result with a download address; only Message and Success travel.
class JRV_URLResult : public JRV_Result {
    OMBREL_DECLARE_CLASS(JRV_URLResult, JRV_Result)
public:
    std::string URL;
};

} // namespace ombrel

#include <ombrel/api/_JRV_EditResultListListUnit.h>
#include <ombrel/api/_JRV_EditResultListUnit.h>
#include <ombrel/api/_JRV_NestedResultListUnit.h>
#include <ombrel/api/_JRV_ObjectListUnit.h>
#include <ombrel/api/_JRV_ResultListUnit.h>
