#pragma once
// The one form in which a web method, and each base of one, declares itself: its name, its base
// and the table of its own fields, each field beside the member it is, with its meaning and, where
// it has one worth telling, its default. The entries of the catalogue and of the identity client
// read the request and write the reply from the joined table, and the reference of the web
// methods is written from the same table.
//
//   class GetCAT_Statistics : public AbstractGetMethod {
//   public:
//       OMBREL_WEB_METHOD(GetCAT_Statistics, AbstractGetMethod);
//       void DoExecuteWebMethod() override;
//
//       std::int32_t CountMItems = 0;
//       OMBREL_WEB_FIELDS(OMBREL_OUT(CountMItems, "The number of manufactured items."));
//   };
//
// A field is published under its member's name (OMBREL_IN and the others); one published under
// another name is written TWebField<&TWebSelf::Member, Way>("Name", "Meaning"). A base that
// lists fields in OMBREL_WEB_FIELDS gives them to every method derived from it; a group of fields
// that only some methods read (the paging of a get) is a static table of the base that those
// methods name among their own. The joined table of a method (AllWebFields) is its own fields
// in their order, then its base's, and so on up the chain: the order the entries read and write.
//
// Threads: the tables are constants.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace ombrel {

// Where a field travels: a header string of the request, read from the request, written to the
// reply, both, or (when not empty) written as the reply's error text in its place.
enum class TFieldWay : std::uint8_t { Header, In, Out, InOut, Error };

// What a field does when a call sends more records than a request may hold: nothing (read as
// always), Counted (its entries count against the limit and it is left unread over it; every
// list of records sent is so) or Held (left unread over it).
enum class TFieldLimit : std::uint8_t { None, Counted, Held };

// One field of a method: the member Member, published as Name.
template <auto Member, TFieldWay Way>
struct TWebField {
    static constexpr auto cMember = Member;
    static constexpr TFieldWay cWay = Way;
    static constexpr bool cIsInput = Way == TFieldWay::Header || Way == TFieldWay::In || Way == TFieldWay::InOut;
    static constexpr bool cIsOutput = Way == TFieldWay::Out || Way == TFieldWay::InOut;

    constexpr TWebField(std::string_view FieldName, std::string_view FieldMeaning)
        : Name(FieldName), Meaning(FieldMeaning) {}
    // The same field with the default an absent input reads as, told in words.
    constexpr TWebField DefaultIs(std::string_view Text) const {
        TWebField Field = *this;
        Field.Default = Text;
        return Field;
    }
    // The same field of a list of records, whose entries' lists Nested count as records too.
    constexpr TWebField NestedRecords(std::string_view List) const {
        TWebField Field = *this;
        Field.Nested = List;
        return Field;
    }
    constexpr TWebField OverLimit(TFieldLimit How) const {
        TWebField Field = *this;
        Field.Limit = How;
        return Field;
    }

    std::string_view Name;
    std::string_view Meaning;
    std::string_view Default;
    std::string_view Nested;
    TFieldLimit Limit = TFieldLimit::None;
};

// What the reference tells of one field.
struct TWebFieldNote {
    std::string_view Name;
    TFieldWay Way;
    std::string_view Meaning;
    std::string_view Default;
};

namespace WebDeclaration {

template <class T>
constexpr auto AsTuple(const T& Field) {
    return std::tuple{Field};
}
template <class... T>
constexpr auto AsTuple(const std::tuple<T...>& Group) {
    return Group;
}

// The fields and groups of fields given, as one table.
template <class... T>
constexpr auto Table(const T&... Entries) {
    return std::tuple_cat(AsTuple(Entries)...);
}

template <class T>
concept Declared = requires {
    typename T::TWebSelf;
};

// Whether T lists fields of its own (not only inherited ones).
template <class T>
concept ListsFields = requires {
    typename T::TWebFieldsOf;
}
&&std::is_same_v<typename T::TWebFieldsOf, T>;

} // namespace WebDeclaration

// The joined table of T: the fields of the nearest class that declares itself (T or a base) and
// of the bases it names, nearest first.
template <class T>
constexpr auto AllWebFields() {
    if constexpr (!WebDeclaration::Declared<T>) {
        return std::tuple<>();
    } else {
        using TSelf = typename T::TWebSelf;
        if constexpr (WebDeclaration::ListsFields<TSelf>)
            return std::tuple_cat(TSelf::WebFields(), AllWebFields<typename TSelf::TWebBase>());
        else
            return AllWebFields<typename TSelf::TWebBase>();
    }
}

// The notes of T's joined table, in its order.
template <class T>
inline constexpr auto cWebFieldNotes = std::apply(
    [](const auto&... Field) {
        return std::array<TWebFieldNote, sizeof...(Field)>{
            TWebFieldNote{Field.Name, Field.cWay, Field.Meaning, Field.Default}...};
    },
    AllWebFields<T>());

} // namespace ombrel

// Declares the class Class, derived from the base that follows, as a web method class or a base
// of one: its base's constructors, and the names the field tables use.
#define OMBREL_WEB_CLASS(Class, ...)                                                                                   \
    using __VA_ARGS__::__VA_ARGS__;                                                                                    \
    using TWebSelf = Class;                                                                                            \
    using TWebBase = __VA_ARGS__

// Declares the published web method Class, derived from the base that follows: as
// OMBREL_WEB_CLASS, with its class name in the log and its name as published.
#define OMBREL_WEB_METHOD(Class, ...)                                                                                  \
    OMBREL_WEB_CLASS(Class, __VA_ARGS__);                                                                              \
    const char* ClassName() const override { return #Class; }                                                          \
    static constexpr std::string_view cWebName = #Class

// The table of the class's own fields: fields and groups of fields, in wire order.
#define OMBREL_WEB_FIELDS(...)                                                                                         \
    using TWebFieldsOf = TWebSelf;                                                                                     \
    static constexpr auto WebFields() { return ::ombrel::WebDeclaration::Table(__VA_ARGS__); }

// A field published under its member's name, with its meaning.
#define OMBREL_WEB_FIELD(Way, Member, Meaning)                                                                         \
    ::ombrel::TWebField<&TWebSelf::Member, ::ombrel::TFieldWay::Way>(#Member, Meaning)
#define OMBREL_HEADER(Member, Meaning) OMBREL_WEB_FIELD(Header, Member, Meaning)
#define OMBREL_IN(Member, Meaning) OMBREL_WEB_FIELD(In, Member, Meaning)
#define OMBREL_OUT(Member, Meaning) OMBREL_WEB_FIELD(Out, Member, Meaning)
#define OMBREL_INOUT(Member, Meaning) OMBREL_WEB_FIELD(InOut, Member, Meaning)
#define OMBREL_ERROR(Member, Meaning) OMBREL_WEB_FIELD(Error, Member, Meaning)
