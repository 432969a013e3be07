// Field tables of the identity service's wire types.

#include <ombrel/_yrq_IdentityManagerService.h>

#include <ombrel/XMLDocument.h>
#include <ombrel/_TIDS_ParameterListUnit.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(TIDS_Object)

void TIDS_Object::Serialize(TSerializer& Serializer) {
    SerializeFields(*this, Serializer);
    auto* Element = dynamic_cast<TXMLElement*>(&Serializer);
    if (!Element)
        return;
    ForEachPublishedField(ClassType(), [&](const TFieldInfo& F) {
        if (F.Kind != TFieldKind::fkList || F.ListForm != TListForm::lfEncoded)
            return;
        const std::size_t Blank = F.Name.find(' ');
        if (Blank == std::string_view::npos)
            return;
        if (TXMLElement* Wrapper = Element->Children(F.Name))
            Wrapper->SetProperty_Attributes(F.Name.substr(Blank + 1));
    });
}

OMBREL_DEFINE_CLASS(TIDS_Parameter, Field<&TIDS_Parameter::Name>("Name xsi:type=\"xsd:string\""),
                    Field<&TIDS_Parameter::Value>("Value xsi:type=\"xsd:string\""))

TIDS_Parameters::TIDS_Parameters() : Records(new _TIDS_ParameterList(TIDS_Parameter::StaticClass(), true)) {}
TIDS_Parameters::~TIDS_Parameters() = default;
OMBREL_DEFINE_CLASS(TIDS_Parameters,
                    ListField<&TIDS_Parameters::Records>("Records xsi:type=\"IDS_Parameter\"", TListForm::lfEncoded))

} // namespace ombrel
