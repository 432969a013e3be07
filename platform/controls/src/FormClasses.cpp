/*
 * Maps the class and property names of a textual form description to the code that makes controls
 * and sets their properties. Tables pair a property name with its value kind and a setter, and the
 * registry holds one entry per class, linked to its parent by name. A reader finds the class with
 * FindFormClass, then the property with FindClassProperty, which climbs from that class through
 * its parents. The built-in classes are entered when the registry is first used; others come and
 * go through RegisterFormClass and UnregisterFormClass.
 */
#include "controls/FormClasses.h"

#include <limits>
#include <map>
#include <memory>
#include <stdexcept>

#include <ole/bstr.h>

#include "controls/CustomControl.h"
#include "controls/FormReader.h"
#include "controls/Forms.h"
#include "controls/GraphicControl.h"

namespace controls {

namespace {

// Folds only A to Z, independent of the locale, so that registry keys agree with what SameName
// treats as equal.
std::string Lower(std::string_view Name) {
    std::string L(Name);
    for (char& C : L)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return L;
}

// The reader delivers 64-bit integers while the setters below take 32 bits. A value outside that
// range is refused rather than cut: 2147483647 passes, 2147483648 throws.
std::int32_t Int32(const TPropertyValue& V) {
    if (V.Integer < std::numeric_limits<std::int32_t>::min() || V.Integer > std::numeric_limits<std::int32_t>::max())
        throw EReadError("Invalid property value");
    return static_cast<std::int32_t>(V.Integer);
}

// The cast is unchecked. It holds because these setters sit in the table of TControl, which is
// searched only for that class and classes registered beneath it.
TControl& AsControl(TComponent& C) { return static_cast<TControl&>(C); }

// A bounds property read while loading also names itself in the scaling flags, so that scaling
// during the load changes only what the description gave.
template <TScalingFlags Flag>
void SetBoundsPart(TComponent& Instance, const TPropertyValue& V) {
    // The three other parts are taken from the current bounds, so the properties may come in any
    // order. With bounds at 10, 20 and size 100 by 50, a Width of 80 calls SetBounds(10, 20, 80,
    // 50).
    TControl& C = AsControl(Instance);
    std::int32_t N = Int32(V);
    TRect B = C.BoundsRect();
    if constexpr (Flag == sfLeft)
        C.SetBounds(N, B.Top, B.Width(), B.Height());
    else if constexpr (Flag == sfTop)
        C.SetBounds(B.Left, N, B.Width(), B.Height());
    else if constexpr (Flag == sfWidth)
        C.SetBounds(B.Left, B.Top, N, B.Height());
    else
        C.SetBounds(B.Left, B.Top, B.Width(), N);
    // Flags are added to those already set, so after Left and Width both are marked. Outside
    // loading the bounds change without marking anything.
    if (C.Loading())
        C.SetScalingFlags(C.ScalingFlags() | Flag);
}

// Changes one attribute of the font by editing a copy and handing the whole font back. The control
// sees the change only through SetFont, and the attributes not named in the description keep their
// present values.
template <class Edit>
void SetFontPart(TComponent& Instance, Edit E) {
    TControl& C = AsControl(Instance);
    canvas::TFont F = C.Font();
    E(F);
    C.SetFont(F);
}

// Builds the member list shared by Margins and Padding. The setters are passed by position, in the
// order left, top, right, bottom; swapping two would compile and set the wrong side.
std::vector<TPropertyInfo> FourSides(TPropertySetter L, TPropertySetter T, TPropertySetter R, TPropertySetter B) {
    return {{"Left", TPropertyKind::pkInteger, L, {}, {}},
            {"Top", TPropertyKind::pkInteger, T, {}, {}},
            {"Right", TPropertyKind::pkInteger, R, {}, {}},
            {"Bottom", TPropertyKind::pkInteger, B, {}, {}}};
}

// Properties that every registered control understands. Entries of kind pkObject have no setter of
// their own and are reached only through their members, as in Font.Size. For Align the reader
// passes the position of the name in the list, which is cast to TAlign, so the list must keep the
// order of that enumeration.
std::vector<TPropertyInfo> ControlProperties() {
    using K = TPropertyKind;
    // These helpers leave the last two fields empty: the value names, used by enumerations, and
    // the members, used by objects.
    auto Integer = [](const char* Name, TPropertySetter Set) { return TPropertyInfo{Name, K::pkInteger, Set, {}, {}}; };
    auto Text = [](const char* Name, TPropertySetter Set) { return TPropertyInfo{Name, K::pkString, Set, {}, {}}; };
    auto Boolean = [](const char* Name, TPropertySetter Set) { return TPropertyInfo{Name, K::pkBoolean, Set, {}, {}}; };
    // Caption and Text share this setter, so if a description gives both, the one that comes later
    // is applied last.
    auto SetText = [](TComponent& C, const TPropertyValue& V) { AsControl(C).SetText(V.Text); };
    return {
        Integer("Left", &SetBoundsPart<sfLeft>),
        Integer("Top", &SetBoundsPart<sfTop>),
        Integer("Width", &SetBoundsPart<sfWidth>),
        Integer("Height", &SetBoundsPart<sfHeight>),
        Text("Caption", SetText),
        Text("Text", SetText),
        Text("Hint", [](TComponent& C, const TPropertyValue& V) { AsControl(C).SetHint(V.Text); }),
        Boolean("ShowHint", [](TComponent& C, const TPropertyValue& V) { AsControl(C).SetShowHint(V.Integer != 0); }),
        Boolean("Visible", [](TComponent& C, const TPropertyValue& V) { AsControl(C).SetVisible(V.Integer != 0); }),
        Boolean("Enabled", [](TComponent& C, const TPropertyValue& V) { AsControl(C).SetEnabled(V.Integer != 0); }),
        Integer("Color", [](TComponent& C, const TPropertyValue& V) { AsControl(C).SetColor(Int32(V)); }),
        Boolean("ParentColor",
                [](TComponent& C, const TPropertyValue& V) { AsControl(C).SetParentColor(V.Integer != 0); }),
        Boolean("ParentFont",
                [](TComponent& C, const TPropertyValue& V) { AsControl(C).SetParentFont(V.Integer != 0); }),
        {"Align",
         K::pkEnumeration,
         [](TComponent& C, const TPropertyValue& V) { AsControl(C).SetAlign(static_cast<TAlign>(V.Integer)); },
         {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"},
         {}},
        {"Font",
         K::pkObject,
         nullptr,
         {},
         {Text("Name",
               [](TComponent& C, const TPropertyValue& V) {
                   SetFontPart(C, [&V](canvas::TFont& F) { F.Name = ole::Utf16ToUtf8(V.Text); });
               }),
          Integer("Height",
                  [](TComponent& C, const TPropertyValue& V) {
                      SetFontPart(C, [&V](canvas::TFont& F) { F.Height = Int32(V); });
                  }),
          Integer("Size",
                  [](TComponent& C, const TPropertyValue& V) {
                      SetFontPart(C, [&V](canvas::TFont& F) { F.SetSize(Int32(V)); });
                  }),
          Integer("Color",
                  [](TComponent& C, const TPropertyValue& V) {
                      SetFontPart(C, [&V](canvas::TFont& F) { F.Color = Int32(V); });
                  })}},
        {"Constraints",
         K::pkObject,
         nullptr,
         {},
         {Integer("MinWidth",
                  [](TComponent& C, const TPropertyValue& V) { AsControl(C).Constraints().MinWidth = Int32(V); }),
          Integer("MinHeight",
                  [](TComponent& C, const TPropertyValue& V) { AsControl(C).Constraints().MinHeight = Int32(V); }),
          Integer("MaxWidth",
                  [](TComponent& C, const TPropertyValue& V) { AsControl(C).Constraints().MaxWidth = Int32(V); }),
          Integer("MaxHeight",
                  [](TComponent& C, const TPropertyValue& V) { AsControl(C).Constraints().MaxHeight = Int32(V); })}},
        {"Margins",
         K::pkObject,
         nullptr,
         {},
         FourSides([](TComponent& C, const TPropertyValue& V) { AsControl(C).Margins().Left = Int32(V); },
                   [](TComponent& C, const TPropertyValue& V) { AsControl(C).Margins().Top = Int32(V); },
                   [](TComponent& C, const TPropertyValue& V) { AsControl(C).Margins().Right = Int32(V); },
                   [](TComponent& C, const TPropertyValue& V) { AsControl(C).Margins().Bottom = Int32(V); })},
    };
}

// Holds only what windowed controls add. The TControl properties are found by climbing to the
// parent class, so they are not listed again here.
std::vector<TPropertyInfo> WinControlProperties() {
    return {
        {"TabStop",
         TPropertyKind::pkBoolean,
         [](TComponent& C, const TPropertyValue& V) { static_cast<TWinControl&>(C).SetTabStop(V.Integer != 0); },
         {},
         {}},
        {"Padding",
         TPropertyKind::pkObject,
         nullptr,
         {},
         FourSides(
             [](TComponent& C, const TPropertyValue& V) { static_cast<TWinControl&>(C).Padding().Left = Int32(V); },
             [](TComponent& C, const TPropertyValue& V) { static_cast<TWinControl&>(C).Padding().Top = Int32(V); },
             [](TComponent& C, const TPropertyValue& V) { static_cast<TWinControl&>(C).Padding().Right = Int32(V); },
             [](TComponent& C, const TPropertyValue& V) { static_cast<TWinControl&>(C).Padding().Bottom = Int32(V); })},
    };
}

std::vector<TPropertyInfo> FormProperties() {
    return {
        {"ClientWidth",
         TPropertyKind::pkInteger,
         [](TComponent& C, const TPropertyValue& V) {
             // Each of the two client properties passes the current value of the other dimension,
             // so that setting one leaves the other as it is and their order in the description is
             // free.
             auto& F = static_cast<TCustomForm&>(C);
             F.SetClientSize(Int32(V), F.ClientHeight());
         },
         {},
         {}},
        {"ClientHeight",
         TPropertyKind::pkInteger,
         [](TComponent& C, const TPropertyValue& V) {
             auto& F = static_cast<TCustomForm&>(C);
             F.SetClientSize(F.ClientWidth(), Int32(V));
         },
         {},
         {}},
        {"TextHeight",
         TPropertyKind::pkInteger,
         [](TComponent& C, const TPropertyValue& V) { static_cast<TCustomForm&>(C).DesignTextHeight() = Int32(V); },
         {},
         {}},
    };
}

// Owns the class entries. A name cannot be registered twice, so an entry is not replaced in place,
// and a pointer from FindFormClass stays good until that class is unregistered. Own has the same
// keys as Classes and is true for the built-in classes, which cannot be removed.
struct TRegistry {
    std::map<std::string, std::unique_ptr<TFormClass>> Classes; // by lower-case name
    std::map<std::string, bool> Own;

    // Parents are added before the classes derived from them, because Add rejects an unknown
    // parent. TComponent and TCustomForm have no Create function: they serve as ancestors or for a
    // root that already exists, and ReadComponent refuses to make them as nested objects.
    TRegistry() {
        Add({"TComponent", "", &IsFormClass<TComponent>, nullptr, {}}, true);
        Add({"TControl", "TComponent", &IsFormClass<TControl>, &CreateFormClass<TControl>, ControlProperties()}, true);
        Add({"TGraphicControl", "TControl", &IsFormClass<TGraphicControl>, &CreateFormClass<TGraphicControl>, {}},
            true);
        Add({"TWinControl", "TControl", &IsFormClass<TWinControl>, &CreateFormClass<TWinControl>,
             WinControlProperties()},
            true);
        Add({"TCustomControl", "TWinControl", &IsFormClass<TCustomControl>, &CreateFormClass<TCustomControl>, {}},
            true);
        Add({"TCustomForm", "TCustomControl", &IsFormClass<TCustomForm>, nullptr, FormProperties()}, true);
    }

    // Both checks come before the first write, so a rejected class leaves the registry unchanged.
    // An empty parent name marks a class at the top of the chain.
    void Add(TFormClass Class, bool IsOwn) {
        // The key is made first because Class is moved from at the end.
        std::string Key = Lower(Class.Name);
        if (Classes.count(Key) != 0)
            throw std::invalid_argument("Class " + Class.Name + " is already registered");
        if (!Class.ParentName.empty() && Classes.count(Lower(Class.ParentName)) == 0)
            throw std::invalid_argument("Class " + Class.ParentName + " not found");
        Own[Key] = IsOwn;
        Classes[Key] = std::make_unique<TFormClass>(std::move(Class));
    }
};

// Built on the first call, so a class can be registered from the initializer of a static object in
// another source file, whatever order those run in.
TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

} // namespace

// Compares without regard to ASCII case and without making copies. The letter range is tested
// before the shift by 32, so '[' (91) and '{' (123) remain different although they are 32 apart.
// Bytes outside A to Z and a to z must match exactly.
bool SameName(std::string_view A, std::string_view B) {
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I) {
        char X = A[I], Y = B[I];
        if (X != Y && !(X >= 'A' && X <= 'Z' && X - 'A' + 'a' == Y) && !(Y >= 'A' && Y <= 'Z' && Y - 'A' + 'a' == X))
            return false;
    }
    return true;
}

// Classes entered here are marked as not built in, which is what lets UnregisterFormClass remove
// them later.
void RegisterFormClass(TFormClass Class) { Registry().Add(std::move(Class), false); }

// Does nothing for an unknown name or a built-in class. After a removal, pointers to the class and
// to its properties are no longer valid.
void UnregisterFormClass(std::string_view Name) {
    std::string Key = Lower(Name);
    auto& R = Registry();
    if (R.Own.count(Key) != 0 && !R.Own[Key]) {
        R.Classes.erase(Key);
        R.Own.erase(Key);
    }
}

// Answers null for an unknown name; the registry keeps ownership of the entry.
const TFormClass* FindFormClass(std::string_view Name) {
    auto& Classes = Registry().Classes;
    auto It = Classes.find(Lower(Name));
    return It == Classes.end() ? nullptr : It->second.get();
}

// Looks at the class itself first and then at each parent, so a property declared again in a
// derived class hides the inherited one. For "left" on TCustomForm the search passes TCustomForm,
// TCustomControl and TWinControl and ends in TControl. It gives up with null at the top or at a
// parent that is no longer registered.
const TPropertyInfo* FindClassProperty(const TFormClass& Class, std::string_view Name) {
    for (const TFormClass* C = &Class; C != nullptr; C = C->ParentName.empty() ? nullptr : FindFormClass(C->ParentName))
        for (const TPropertyInfo& P : C->Properties)
            if (SameName(P.Name, Name))
                return &P;
    return nullptr;
}

} // namespace controls
