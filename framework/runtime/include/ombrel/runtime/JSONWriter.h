#pragma once
// TJSONWriter: the framework's one JSON text writer. It appends JSON text to a string as the
// values come, putting the commas between them itself: JSON::Stringify writes Boost.JSON values
// through it, and serialisable objects and typed lists write their fields straight through it
// from their class's field table, with no value tree in between. Both give the same text.
//
// Text form: no blanks; strings escaped (control characters, quote, slash, backslash, and "<",
// ">", "&" as \u escapes), the nil string as the characters U+00FF "NIL" U+00FF; numbers in the
// facade's integer and float texts (a float that is not finite as null).
//
// Ownership: borrows the string it appends to. One thread at a time.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <ombrel/runtime/Serializable.h>

namespace ombrel {

class TAbstractList;
class TStringList;

// Appends S as the inside of a JSON string, escaped as above (the nil string is not changed
// here); the one JSON string escaping of the framework.
void AppendJSONEscaped(std::string& Out, std::string_view S);

class TJSONWriter {
public:
    explicit TJSONWriter(std::string& Out) : FOut(Out) {}

    void BeginObject();
    void EndObject();
    void BeginList();
    void EndList();
    // The name of the member whose value follows.
    void Key(std::string_view Name);
    // The same from its text as Key writes it (quotes and colon included), made before.
    void KeyText(std::string_view QuotedKey) {
        Separate();
        FOut.append(QuotedKey.data(), QuotedKey.size());
    }
    // A member whose key text was made before (as KeyText) and whose value is S, as KeyText and
    // String write it; a text with nothing to escape goes in one step with its key.
    void StringMember(std::string_view QuotedKey, std::string_view S);

    // A stored published field and its key text with the comma that goes before it when it
    // follows another member (",\"Name\":").
    struct TMemberKey {
        const TFieldInfo* Field;
        std::string Text;
        // The key text as KeyText takes it.
        std::string_view Key() const { return std::string_view(Text).substr(1); }
    };
    // Class's stored published fields, its ancestors' first, as ForEachPublishedField gives them:
    // made once per writer and class, so the records of a list do not escape their field names
    // again.
    std::span<const TMemberKey> Members(TClass Class);
    // Whether S goes between quotes as it is: nothing to escape, and not the nil string.
    static bool IsPlain(std::string_view S) { return S.empty() || IsPlainText(S); }
    // A member whose value is a text that IsPlain: its key text as TMemberKey::Text. Plain
    // pointers and sizes, so that a room for many is not filled before use.
    struct TPlainMember {
        const char* KeyText;
        std::size_t KeySize;
        const char* Text;
        std::size_t TextSize;
    };
    // Such members in a row, as StringMember writes each, with one growth of the text.
    void PlainMembers(std::span<const TPlainMember> Members);

    void String(std::string_view S);
    void Integer(std::int64_t I);
    void Unsigned(std::uint64_t I);
    void Double(double D);
    void Boolean(bool B);
    void Null();
    // A Boost.JSON value, whole.
    void Value(const TJSONValue& V);
    void Value(const TJSONObject& O);

    // A value whose JSON text a writer made before, as it is.
    void Verbatim(std::string_view JSONText);

    // The JSON object of Obj: its fields as TSerializable::WriteJSON gives them ("{}" for null
    // or an object that is not serialisable).
    void Object(TObject* Obj);
    // The same for an object whose class is known to be serialisable, without the run-time cast.
    void Object(TSerializable* Obj);
    // The JSON list of Lst's items ("[]" for null).
    void List(TAbstractList* Lst);
    // The same for a list of objects of a registered class hierarchy, as CreateJSONPolyList.
    void PolyList(TAbstractList* Lst);
    // A JSON list of the lines of Strings ("[]" for null).
    void Strings(const TStringList* Strings);

private:
    static bool IsPlainText(std::string_view S);
    // S escaped between quotes, and After when not 0.
    void Quoted(std::string_view S, char After);
    // The comma before a value or member that follows another.
    void Separate() {
        if (FFollows)
            FOut += ',';
        FFollows = false;
    }

    std::string& FOut;
    // A value was written at the current level since its start.
    bool FFollows = false;
    // The member key texts of the classes written so far.
    std::vector<std::pair<TClass, std::unique_ptr<const std::vector<TMemberKey>>>> FMembers;
};

} // namespace ombrel
