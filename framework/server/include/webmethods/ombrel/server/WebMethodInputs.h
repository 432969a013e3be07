#pragma once
// Where a web method's entry reads a call's inputs: TSoapWebMethodInputs reads the SOAP request
// (header strings from the header, the rest from the operation element), TJSONWebMethodInputs the
// top-level keys of the JSON request object. The entries of the catalogue and identity web
// methods read through these, so both transports read alike.
//
// Ownership: an inputs object borrows the server handling the call and lives for one call on its
// request thread. Inputs over SOAP: a missing element reads as the empty text or an empty list.
// A missing Boolean reads as false and a record is read only when its element is present.
// Over JSON: a missing or null string reads as the empty text (or, when asked, as the nil
// string), a missing Boolean as the nil Boolean, a missing list stays empty, a record is read
// only when its key is present; a list or record key of another kind (or a list entry that is no
// object) raises EInvalidCast, and a string, Boolean or integer key holding a list or an object
// raises EConvertError, as a record's single-valued field does.
// A missing integer is 0 over SOAP and the nil integer over JSON; a JSON text that is no number
// raises EConvertError. Of a JSON request of more values than a request may hold, the lists were
// only counted: Entries answers their lengths, and reading one raises the refusal of the request.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <ombrel/server/HttpServer.h>
#include <ombrel/runtime/JSON.h>
#include <ombrel/server/JSONServer.h>
#include <ombrel/runtime/_StringListUnit.h>

namespace ombrel {

class TAbstractList;
class TSerializable;

class TWebMethodInputs {
public:
    virtual ~TWebMethodInputs() = default;
    // A string of the call's header (SessionID, APIVersion).
    virtual std::string HeaderString(std::string_view Name) = 0;
    virtual std::string String(std::string_view Name) = 0;
    // Fills List (emptied first) with the entries of the list input Name.
    virtual void Strings(std::string_view Name, _StringList& List) = 0;
    // How many entries the list input Name holds (0 when it is absent or no list), and with
    // Nested given, the entries of the list Nested inside each of them too; counted without
    // making any, so that a call can refuse a list too long before reading it.
    virtual std::size_t Entries(std::string_view Name, std::string_view Nested = {}) = 0;
    virtual void Objects(std::string_view Name, TAbstractList& List) = 0;
    virtual std::uint8_t Boolean(std::string_view Name) = 0;
    // Record reads itself from the input Name when it is present.
    virtual void Object(std::string_view Name, TSerializable& Record) = 0;
    virtual std::int32_t Integer(std::string_view Name) = 0;
};

class TSoapWebMethodInputs : public TWebMethodInputs {
public:
    explicit TSoapWebMethodInputs(TCustomObjectServer& Server) : FServer(Server) {}
    std::string HeaderString(std::string_view Name) override;
    std::string String(std::string_view Name) override;
    void Strings(std::string_view Name, _StringList& List) override;
    std::size_t Entries(std::string_view Name, std::string_view Nested = {}) override;
    void Objects(std::string_view Name, TAbstractList& List) override;
    std::uint8_t Boolean(std::string_view Name) override;
    void Object(std::string_view Name, TSerializable& Record) override;
    std::int32_t Integer(std::string_view Name) override;

private:
    TCustomObjectServer& FServer;
};

class TJSONWebMethodInputs : public TWebMethodInputs {
public:
    // What an absent or null string key reads as.
    enum class TAbsent { Empty, Nil };

    explicit TJSONWebMethodInputs(TJSONServer& Server, TAbsent Absent = TAbsent::Empty)
        : FRequest(*Server.JSONRequest), FCounted(Server.CountedLists), FAbsent(Absent) {}
    std::string HeaderString(std::string_view Name) override { return String(Name); }
    std::string String(std::string_view Name) override;
    void Strings(std::string_view Name, _StringList& List) override;
    std::size_t Entries(std::string_view Name, std::string_view Nested = {}) override;
    void Objects(std::string_view Name, TAbstractList& List) override;
    std::uint8_t Boolean(std::string_view Name) override;
    void Object(std::string_view Name, TSerializable& Record) override;
    std::int32_t Integer(std::string_view Name) override;

private:
    // The length of the list Name when it was counted, not made; null otherwise.
    const std::size_t* Counted(std::string_view Name) const;

    const TJSONObject& FRequest;
    const JSON::TListCounts& FCounted;
    TAbsent FAbsent;
};

} // namespace ombrel
