#pragma once
// Wire types of the settings service: a response with an instance id and name/value tags. Each
// element travels with its xsi:type attribute; "SettingsResponse" is the registered name of
// TSettingsResponse (RegisterSettingsService). Objects own what they hold; one thread uses an
// object at a time.

#include <cstdint>
#include <string>

#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/Serializable.h>

namespace ombrel {

class _TTagList;

class TBaseResponse : public TSerializable {
    OMBREL_DECLARE_CLASS(TBaseResponse, TSerializable)
public:
    std::string ErrorMessage{NilString};
    std::uint8_t Success = 0;

    void Serialize(TSerializer& Serializer) override;
    void DeSerialize(TSerializer& Serializer) override;
};

class TTag : public TSerializable {
    OMBREL_DECLARE_CLASS(TTag, TSerializable)
public:
    std::string Name{NilString};
    std::string Value{NilString};

    void Serialize(TSerializer& Serializer) override;
    void DeSerialize(TSerializer& Serializer) override;
};

// The tags of a response, as the elements "Tag".
class TArrayOfTag : public TSerializable {
    OMBREL_DECLARE_CLASS(TArrayOfTag, TSerializable)
public:
    TArrayOfTag();
    ~TArrayOfTag() override;

    TOwned<_TTagList> Tag;

    void Serialize(TSerializer& Serializer) override;
    void DeSerialize(TSerializer& Serializer) override;
};

class TSettingsResponse : public TBaseResponse {
    OMBREL_DECLARE_CLASS(TSettingsResponse, TBaseResponse)
public:
    TSettingsResponse();
    ~TSettingsResponse() override;

    std::string InstanceId{NilString};
    TOwned<TArrayOfTag> Tags;

    void Serialize(TSerializer& Serializer) override;
    void DeSerialize(TSerializer& Serializer) override;
};

// Registers TSettingsResponse as "SettingsResponse" (start-up only).
void RegisterSettingsService();

} // namespace ombrel

#include <ombrel/api/_TTagListUnit.h>
