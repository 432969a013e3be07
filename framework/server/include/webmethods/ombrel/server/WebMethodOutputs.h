#pragma once
// Where a web method's entry writes a call's outputs, in the order of the calls, straight from the
// objects' field tables: TSoapWebMethodOutputs as XML text into the message element of the SOAP
// response (the text the element tree would give), TJSONWebMethodOutputs into the text of a JSON
// reply object.
// Booleans are "true"/"false" over SOAP and the numbers 1/0 over JSON. An error beside the
// outputs goes into a JSON reply as the members of the JSON error object; a SOAP response element
// has no place for it.
//
// Ownership: an outputs object borrows the server handling the call (the JSON one owns its reply
// text until the entry takes it) and lives for one call on its request thread.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <ombrel/server/HttpServer.h>
#include <ombrel/runtime/JSONWriter.h>
#include <ombrel/runtime/XMLWriter.h>

namespace ombrel {

class TWebMethodOutputs {
public:
    virtual ~TWebMethodOutputs() = default;
    virtual void String(std::string_view Name, std::string_view Value) = 0;
    virtual void Integer(std::string_view Name, std::int32_t Value) = 0;
    virtual void Boolean(std::string_view Name, bool Value) = 0;
    virtual void Object(std::string_view Name, TSerializable* Object) = 0;
    virtual void Objects(std::string_view Name, TAbstractList* List) = 0;
    // The text of a failure that still answers the outputs written.
    virtual void Error(std::string_view Message) = 0;
};

// Each name is written once per call.
class TSoapWebMethodOutputs : public TWebMethodOutputs {
public:
    // Raises when the server's response serializer is not an XML element.
    explicit TSoapWebMethodOutputs(TCustomObjectServer& Server);
    void String(std::string_view Name, std::string_view Value) override { FOut.WriteString(Name, Value); }
    void Integer(std::string_view Name, std::int32_t Value) override { FOut.WriteInteger(Name, Value); }
    void Boolean(std::string_view Name, bool Value) override { FOut.WriteBoolean(Name, Value ? 1 : 0); }
    void Object(std::string_view Name, TSerializable* Object) override { FOut.WriteObject(Name, Object); }
    void Objects(std::string_view Name, TAbstractList* List) override { FOut.WriteEncodedArray(Name, List); }
    void Error(std::string_view) override {}

private:
    TXMLWriter FOut;
};

// Each name is written once per call.
class TJSONWebMethodOutputs : public TWebMethodOutputs {
public:
    TJSONWebMethodOutputs() { FOut.BeginObject(); }
    void String(std::string_view Name, std::string_view Value) override {
        Room(cUsualRoom);
        FOut.Key(Name);
        FOut.String(Value);
    }
    void Integer(std::string_view Name, std::int32_t Value) override {
        Room(cUsualRoom);
        FOut.Key(Name);
        FOut.Integer(Value);
    }
    void Boolean(std::string_view Name, bool Value) override { Integer(Name, Value ? 1 : 0); }
    void Object(std::string_view Name, TSerializable* Object) override {
        Room(cUsualRoom);
        FOut.Key(Name);
        FOut.Object(Object);
    }
    void Objects(std::string_view Name, TAbstractList* List) override {
        Room(cUsualRoom);
        FOut.Key(Name);
        FOut.List(List);
    }
    // An object whose JSON text was written before (by Object's writer), as it is.
    void ObjectText(std::string_view Name, std::string_view JSONText) {
        // Its key, quotes, colon and the reply's closing brace besides.
        Room(Name.size() + JSONText.size() + 8);
        FOut.Key(Name);
        FOut.Verbatim(JSONText);
    }
    // The error members with the code -1 of an error that carries none.
    void Error(std::string_view Message) override {
        String("__jsonerror__", Message);
        String("__errorcode__", "-1");
    }

    // The reply text, taken once after the last output.
    std::string TakeReply() {
        FOut.EndObject();
        return std::move(FText);
    }

private:
    // Room for a usual output of unknown length.
    static constexpr std::size_t cUsualRoom = 1024;

    // At least Needed bytes free in the reply before an output is written, so that the text is
    // not copied again and again while it grows (a string grows to twice its room at least).
    void Room(std::size_t Needed) {
        if (FText.capacity() - FText.size() < Needed)
            FText.reserve(FText.size() + Needed);
    }

    std::string FText;
    TJSONWriter FOut{FText};
};

} // namespace ombrel
