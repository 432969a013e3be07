#pragma once
// Copy and comparison of a record's own fields from one list of members per class: CopyTo
// assigns the listed members onto a record of the same class (or a subclass) after the base
// fields, EqualTo compares them after the base comparison and the class check.

#include <ombrel/api/_jrv_API_AbstractObjects.h>

namespace ombrel::CatalogueMembers {

template <class Record, auto... Members>
struct TMemberList {
    static void Copy(const Record& From, Record& To) { ((To.*Members = From.*Members), ...); }
    static bool Equal(const Record& A, const Record& B) { return ((A.*Members == B.*Members) && ...); }
};

template <class Record, class Members>
void CopyTo(const Record& From, JRV_Object* Target) {
    From.JRV_Object::CopyTo(Target);
    if (auto* To = dynamic_cast<Record*>(Target))
        Members::Copy(From, *To);
}

template <class Record, class Members>
bool EqualTo(const Record& A, const JRV_Object* Other) {
    if (!A.JRV_Object::EqualTo(Other))
        return false;
    const auto* B = dynamic_cast<const Record*>(Other);
    return B && Members::Equal(A, *B);
}

} // namespace ombrel::CatalogueMembers
