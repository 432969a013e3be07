// Control classes by the names templates give them.
#include <ombrel/documents/WebControlFactory.h>

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/documents/WebControl.h>

#include <string>

namespace ombrel {

namespace {

// Names older designers wrote, and the classes they stand for today.
std::string_view CurrentName(std::string_view Name) {
    // Looked up once per name and not chained, so each Current entry has to be a name the registry
    // knows directly. Several old names may share one class: "TWebMemo" and "Edit" both give
    // "TextEdit".
    static const struct {
        std::string_view Old, Current;
    } Names[] = {
        {"TWebPageControl", "TabControl"},
        {"TWebRadioButton", "OptionButton"},
        {"TWebService", "WebService"},
        {"TWebHyperLink", "TextLabel"},
        {"HyperLink", "TextLabel"},
        {"TWebLabel", "TextLabel"},
        {"TWebPanel", "Container"},
        {"Panel", "Container"},
        {"TWebEdit", "TextEdit"},
        {"Edit", "TextEdit"},
        {"TWebMemo", "TextEdit"},
        {"Memo", "TextEdit"},
        {"TFlash", "Flash"},
    };
    for (const auto& N : Names)
        if (StringsEqual(N.Old, Name))
            return N.Current;
    // Returns the caller's own view, so the result lives no longer than the text passed in.
    return Name;
}

std::string_view ClassNameOf(const TWebControlInfo& Info) {
    return Info.CtrlClass ? std::string_view(Info.CtrlClass->Name) : std::string_view("TWebControl");
}

} // namespace

void TWebControlFactory::RegisterWebControl(TClass CtrlClass, TWebControlCategory Category) {
    CtrlList.push_back({CtrlClass, Category});
}

const TWebControlInfo* TWebControlFactory::GetWebControlInfo(std::string_view Name) const {
    Name = CurrentName(Name);
    // A class answers to its plain name and to the same name with "TWeb" in front: "Flash" is also
    // found as "TWebFlash". If two registrations match, the earlier one wins. The returned pointer
    // refers to an entry of CtrlList.
    for (const TWebControlInfo& Info : CtrlList) {
        const std::string_view Class = ClassNameOf(Info);
        if (StringsEqual(Class, Name) || StringsEqual("TWeb" + std::string(Class), Name))
            return &Info;
    }
    return nullptr;
}

TOwned<TWebControl> TWebControlFactory::CreateWebControl(std::string_view Name) const {
    const TWebControlInfo* Info = GetWebControlInfo(Name);
    if (!Info)
        return nullptr;
    // An entry without a class stands for the plain TWebControl, whereas an unknown name gives
    // null above.
    return Info->CtrlClass ? CreateAs<TWebControl>(Info->CtrlClass) : New<TWebControl>();
}

TWebControlFactory& WebControlFactory() {
    // Built on first use, so registrations running during static initialisation find it ready
    // whatever their order.
    static TWebControlFactory Factory;
    return Factory;
}

} // namespace ombrel
