/*
 * Hooks into form reading to translate strings and adjust fonts through the host. HostReadData
 * sets the translation context for a form or component, HostReadProperty notes the component being
 * read, and HostReadString uses both to replace text or add a tool-tip. They share one static
 * state, so off the GUI thread the hooks only pass calls on to the replaced routines. Starting
 * installs the hooks before it fetches the translation manager, and finishing goes in reverse
 * order.
 */
#include "xpcontrols/FormReaderHooks.h"

#include <controls/Application.h>
#include <controls/FormClasses.h>
#include <controls/FormReader.h>
#include <controls/Forms.h>
#include <controls/ModelRoutines.h>
#include <ole/bstr.h>
#include <supplier/OleErrors.h>
#include <tessaly/HostExports.h>
#include <tessaly/HostTranslation.h>

#include "UnitStarts.h"
#include "xpcontrols/HostFonts.h"

namespace xpcontrols {

namespace {

struct TReadingState {
    std::u16string Context;
    controls::TComponent* CurrentInstance = nullptr;
    int ReadDepth = 0;
    ole::ComPtr<tessaly::ITranslationManager> Manager;
    controls::TModelRoutines Replaced{};
    bool Installed = false;
};

TReadingState& State() {
    static TReadingState state;
    return state;
}

bool OnGuiThread() { return controls::Application().OnMainThread(); }

// "<property>.'<text>'", the quote doubled inside the text.
std::u16string TranslationKey(const std::string& Property, const std::u16string& Text) {
    // For the property Caption and the text Don't, the key is Caption.'Don''t'.
    std::u16string Key = ole::Utf8ToUtf16(Property) + u".'";
    for (char16_t C : Text) {
        Key.push_back(C);
        if (C == u'\'')
            Key.push_back(u'\'');
    }
    return Key + u"'";
}

// The manager's translation of Text as the value of Property in the current context.
bool Translate(const std::string& Property, const std::u16string& Text, std::u16string& Translated) {
    BSTR Found = nullptr;
    int32_t IsFound = 0;
    supplier::OleCheck(
        State().Manager->Translate(State().Context.c_str(), TranslationKey(Property, Text).c_str(), &Found, &IsFound));
    // Takes over the string before the early return, so that it is freed on both paths.
    ole::Bstr Holder = ole::Bstr::Attach(Found);
    if (IsFound == 0)
        return false;
    Translated = std::u16string(Holder.View());
    return true;
}

// Gives a control the translation of Text as its tool-tip, shown, when the host knows one.
void LookUpToolTip(controls::TComponent* Instance, const std::string& Property, const std::u16string& Text) {
    // The cast also gives null for a null Instance, so callers need not check it.
    auto* Control = dynamic_cast<controls::TControl*>(Instance);
    if (Control == nullptr || !State().Manager)
        return;
    std::u16string Hint;
    if (Translate(Property, Text, Hint)) {
        Control->SetHint(Hint);
        Control->SetShowHint(true);
    }
}

void SetManagerContext(const std::u16string& Context) {
    if (State().Manager)
        supplier::OleCheck(State().Manager->SetContext(Context.c_str()));
}

void HostReadData(controls::TReader& Reader, controls::TComponent* Instance) {
    TReadingState& S = State();
    if (!OnGuiThread()) {
        S.Replaced.ReadData(Reader, Instance);
        return;
    }
    ++S.ReadDepth;
    try {
        const bool IsForm = dynamic_cast<controls::TCustomForm*>(Instance) != nullptr;
        if (IsForm) {
            // The first letter of the class name is cut off, so TMainForm gives the context
            // MainForm. The test for an empty name keeps substr in range.
            const std::string& ClassName = Reader.ComponentClass()->Name;
            S.Context = ole::Utf8ToUtf16(std::string_view(ClassName).substr(ClassName.empty() ? 0 : 1));
            SetManagerContext(S.Context);
        } else if (!Instance->Name().empty()) {
            S.Context = ole::Utf8ToUtf16(Instance->Name());
        }
        S.Replaced.ReadData(Reader, Instance);
        // The name is tested again because reading the data may have set it. The tool-tip is
        // looked up with an empty text, so the key is Hint.''.
        if (!Instance->Name().empty()) {
            LookUpToolTip(Instance, "Hint", u"");
            S.Context.clear();
        }
        if (IsForm)
            SetManagerContext(u"");
    } catch (...) {
        // The depth must come back down here too, or later reads would not reach zero and would
        // skip the font step.
        --S.ReadDepth;
        S.Context.clear();
        throw;
    }
    // Nested reads only count, so fonts are adjusted once, from the outermost component, when
    // everything below it has been read.
    if (--S.ReadDepth == 0)
        AdjustFontsAfterRead(Instance);
}

std::u16string HostReadString(controls::TReader& Reader) {
    std::u16string Text = State().Replaced.ReadString(Reader);
    if (!OnGuiThread() || Reader.Owner() == nullptr)
        return Text;
    // With localized dialogs the translation replaces the text itself; otherwise the text stays
    // and a translated caption is only shown as a tool-tip.
    if (tessaly::ClientAPI_GetUseLocalizedDialogs()) {
        std::u16string Translated;
        if (State().Manager && Translate(Reader.PropName(), Text, Translated))
            return Translated;
        return Text;
    }
    if (Reader.PropName() == "Caption")
        LookUpToolTip(State().CurrentInstance, "Caption", Text);
    return Text;
}

void HostReadProperty(controls::TReader& Reader, controls::TComponent* Instance) {
    // HostReadString is not given the component, so it takes the one noted here for the caption's
    // tool-tip.
    if (OnGuiThread())
        State().CurrentInstance = Instance;
    State().Replaced.ReadProperty(Reader, Instance);
}

void HostInsertComponent(controls::TComponent& Owner, controls::TComponent* Component) {
    State().Replaced.InsertComponent(Owner, Component);
    if (OnGuiThread())
        AdjustFontsAfterRead(Component);
}

std::int32_t UpdateFontThroughHost(tessaly::LOGFONTW* Font) { return tessaly::ClientAPI_UpdateFont(Font); }

} // namespace

void InstallFormReaderHooks() {
    TReadingState& S = State();
    // A second install would save the hooks as the replaced routines, and each would then call
    // itself.
    if (S.Installed)
        return;
    controls::TModelRoutines& R = controls::ModelRoutines();
    S.Replaced = R;
    R.ReadData = &HostReadData;
    R.ReadString = &HostReadString;
    R.ReadProperty = &HostReadProperty;
    R.InsertComponent = &HostInsertComponent;
    S.Installed = true;
}

void RemoveFormReaderHooks() {
    TReadingState& S = State();
    if (!S.Installed)
        return;
    controls::TModelRoutines& R = controls::ModelRoutines();
    // Puts back these four entries only, since other units change other entries of the same table.
    R.ReadData = S.Replaced.ReadData;
    R.ReadString = S.Replaced.ReadString;
    R.ReadProperty = S.Replaced.ReadProperty;
    R.InsertComponent = S.Replaced.InsertComponent;
    S.Installed = false;
    S.Context.clear();
    S.CurrentInstance = nullptr;
    S.ReadDepth = 0;
}

void InitHostTranslation() {
    TReadingState& S = State();
    S.Manager = tessaly::GetHostTranslationManager();
    if (!S.Manager)
        return;
    int32_t Active = 0;
    supplier::OleCheck(S.Manager->GetActive(&Active));
    THostFlags& Flags = HostFlags();
    Flags.TranslationActive = Active != 0;
    Flags.HostDialogFont = &NoHostDialogFont;
    Flags.UseSystemLocaleLanguage = tessaly::ClientAPI_GetUseSystemLocaleLanguage();
    Flags.FontAdjuster = &UpdateFontThroughHost;
}

void FinishHostTranslation() {
    State().Manager.Reset();
    HostFlags() = {};
}

const std::u16string& TranslationContext() { return State().Context; }

namespace detail {

void StartFormReaderHooks() {
    InstallFormReaderHooks();
    InitHostTranslation();
}

void FinishFormReaderHooks() {
    FinishHostTranslation();
    RemoveFormReaderHooks();
}

} // namespace detail

} // namespace xpcontrols
