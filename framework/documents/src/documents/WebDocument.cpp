// The web document: its published values, its creation for a request, cloning from the
// catalogued template and the checked paging parameters of the request.
#include <ombrel/documents/WebDocument.h>

#include "AbstractWebBand.h"
#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include "DocumentParameters.h"
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/server/HttpRequest.h>
#include <ombrel/server/HttpServer.h>
#include <ombrel/server/Languages.h>
#include <ombrel/server/ServiceConnector.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/runtime/TextHelpers.h>
#include <ombrel/server/XApp.h>

#include <algorithm>

namespace ombrel {

// Turns a request into a document ready to run. CreateWebDocument makes the object, Create takes
// theme, language and locale from the request or the catalogue, and Load clones the template
// before Loaded, UpdateBands and InitializeControls run. The order matters: Create stores the name
// by which the template is found, and the template's paging values must be in place before Loaded
// replaces them with those of the request or the default parameters. The remaining methods fire
// events or look up catalogue resources and record sets.
OMBREL_DEFINE_CLASS(
    TWebDocument, Field<&TWebDocument::fRowSpacing>("RowSpacing"),
    Field<&TWebDocument::fColumnSpacing>("ColumnSpacing"), Field<&TWebDocument::fColumnCount>("ColumnCount"),
    Field<&TWebDocument::fColumnWidth>("ColumnWidth"), Field<&TWebDocument::fColumnHeight>("ColumnHeight"),
    EnumField<&TWebDocument::fColumnLayout>("ColumnLayout", "clDownThenAcross|clAcrossThenDown"),
    EnumField<&TWebDocument::fContentLayout>("ContentLayout",
                                             "clHorizontal|clHorizontalFixed|clVertical|clVerticalFixed|clFlow"),
    Field<&TWebDocument::fDataSource>("DataSource"), Field<&TWebDocument::fSQLFilter>("SQLFilter"),
    Field<&TWebDocument::fPageSize>("PageSize"),
    EnumField<&TWebDocument::fViewMode>("ViewMode", "vmSingle|vmContinuous|vmContinuousEditable"))

bool TUserAgentCapabilities::IsSupported(std::string_view Name) const {
    return std::any_of(Items.begin(), Items.end(), [&](const std::string& Item) { return StringsEqual(Item, Name); });
}

// Gives the list in the form SetCommaText takes, which is how a document passes its capabilities
// on to the sub-documents it creates.
std::string TUserAgentCapabilities::CommaText() const {
    std::string Text;
    for (const std::string& Item : Items)
        Text += (Text.empty() ? "" : ",") + Item;
    return Text;
}

void TUserAgentCapabilities::SetCommaText(std::string_view Text) {
    SetDelimitedText(Items, Text, ',');
    // Trimming comes before the erasing, so entries made of blanks go too: "JavaScript, ,CSS"
    // leaves two items.
    for (std::string& Item : Items)
        Item = Trim(Item);
    std::erase(Items, std::string());
}

TWebDocument::TWebDocument() = default;

// The order is spelled out: the generator goes first, then the record sets before the connections
// they read through, and the children last. OnDestroy is not fired here; DoOnDestroy does that.
TWebDocument::~TWebDocument() {
    fGenerator.reset();
    for (auto& RecordSet : BandRecordSets)
        RecordSet.reset();
    for (auto& Connection : BandConnections)
        Connection.reset();
    ChildObjects->Clear();
}

// Has to run before Load, which relies on the DocumentName stored here. Without a server the
// catalogue's default theme and language apply and the locale is empty.
void TWebDocument::Create(THttpServer* AHttpServer, std::string_view Capabilities, std::string_view ATemplateFile,
                          std::string_view ADocumentName) {
    CanHandleEvents = true;
    HttpServer = AHttpServer;
    TemplateFile = std::string(ATemplateFile);
    DocumentName = std::string(ADocumentName);
    SetupDefaultParameters();
    if (HttpServer) {
        const THttpRequest& Request = HttpServer->Request;
        TimeZoneOffset = Request.GetTimeZoneOffset();
        ThemeName = ThemeNameValue(Request.GetThemeName());
        Language = Request.Language();
        Locale = Request.Locale();
    } else {
        ThemeName = Catalog().DefaultTheme;
        Language = Catalog().DefaultLanguage;
        Locale.clear();
    }
    fLocale = Catalog().GetProperty_LocaleInfo(Locale);
    UserAgentCapabilities.SetCommaText(Capabilities);
    // Reads the list filled on the line above, so it must follow it. Bands write their hidden
    // record fields only when this is true.
    JavaScriptSupported = UserAgentCapabilities.IsSupported("JavaScript");
}

// A null Class gives a plain TWebDocument. SubDocumentControl is set before Load because loading
// creates the embedded documents, and the check for a document that embeds itself climbs through
// this link. The caller owns the result.
TOwned<TWebDocument> CreateWebDocument(TClass Class, THttpServer* HttpServer, std::string_view Capabilities,
                                       std::string_view TemplateFile, std::string_view DocumentName,
                                       TWebControl* SubDocumentControl) {
    TOwned<TWebDocument> Document = CreateAs<TWebDocument>(Class ? Class : TWebDocument::StaticClass());
    Document->Create(HttpServer, Capabilities, TemplateFile, DocumentName);
    Document->SubDocumentControl = SubDocumentControl;
    Document->Load(DocumentName);
    return Document;
}

// Name selects only the image bundle; the template is found by DocumentName. The result is true
// even when the catalogue has no template.
bool TWebDocument::Load(std::string_view Name) {
    ImageBundle = Catalog().GetProperty_ImageBundle(Name);
    WebDocument = this;
    LoadFromTemplate();
    return true;
}

// Without a template of the right type, the later steps still run on a document that got nothing
// from the catalogue. UpdateBands looks for the bands among the children, so it has to come after
// the cloning.
void TWebDocument::LoadFromTemplate() {
    if (TWebDocumentData* Data = Catalog().GetProperty_DocumentData(DocumentName))
        if (auto* Template = dynamic_cast<TWebDocument*>(Data->Template.get()))
            InitFromTemplate(*Template);
    Loaded();
    UpdateBands();
    InitializeControls();
}

void TWebDocument::InitFromTemplate(TWebControl& Template) {
    Name = Template.Name;
    // The two lists run in parallel, pairing this clone with its template while event handlers are
    // carried over. They are needed only during the cloning.
    FEventObjects.assign(1, this);
    FEventTemplateObjects.assign(1, &Template);
    try {
        if (auto* Source = dynamic_cast<TWebDocument*>(&Template)) {
            fRowSpacing = Source->fRowSpacing;
            fColumnSpacing = Source->fColumnSpacing;
            fColumnCount = Source->fColumnCount;
            fColumnWidth = Source->fColumnWidth;
            fColumnHeight = Source->fColumnHeight;
            SetProperty_ColumnLayout(Source->GetProperty_ColumnLayout());
            fContentLayout = Source->fContentLayout;
            fDataSource = Source->fDataSource;
            fSQLFilter = Source->fSQLFilter;
            fStartingOffset = Source->fStartingOffset;
            fPageSize = Source->fPageSize;
            fInstanceName = Source->fInstanceName;
            SetProperty_ViewMode(Source->GetProperty_ViewMode());
            FIsRepeater = Source->FIsRepeater;
            Rebind(OnFirstRecord, Source->OnFirstRecord);
            Rebind(OnNextRecord, Source->OnNextRecord);
            Rebind(OnBeforeExecute, Source->OnBeforeExecute);
            Rebind(OnAfterExecute, Source->OnAfterExecute);
            Rebind(OnCreate, Source->OnCreate);
            Rebind(OnDestroy, Source->OnDestroy);
        }
        TControlDocument::InitFromTemplate(Template);
    } catch (...) {
        // Emptied on failure as well, so that no pointers to the template outlast the call.
        FEventObjects.clear();
        FEventTemplateObjects.clear();
        throw;
    }
    FEventObjects.clear();
    FEventTemplateObjects.clear();
}

// Each entry is split at its first equals sign, so "SQLFilter=A=1" gives "A=1". Entries without
// one are skipped and the first match wins. An absent name and an empty value look the same to the
// caller.
std::string TWebDocument::DefaultParameter(std::string_view Name) const {
    for (const std::string& Entry : DefaultParameters) {
        const std::size_t Equals = Entry.find('=');
        if (Equals != std::string::npos && StringsEqual(std::string_view(Entry).substr(0, Equals), Name))
            return Entry.substr(Equals + 1);
    }
    return {};
}

// Each paging value comes from the request if the parameter is present, else from the default
// parameters, else from the template. With a page size of 20 in the template and 50 as the
// default, a request without PageSize gets what PageSizeValue makes of 50.
void TWebDocument::Loaded() {
    TControlDocument::Loaded();
    const THttpRequest* Request = HttpServer ? &HttpServer->Request : nullptr;
    const TURLParameter* Filter = Request ? Request->GetURLParameterByName("SQLFilter") : nullptr;
    const TURLParameter* Offset = Request ? Request->GetURLParameterByName("StartingOffset") : nullptr;
    const TURLParameter* PageSize = Request ? Request->GetURLParameterByName("PageSize") : nullptr;
    if (Request)
        fInstanceName = InstanceNameValue(Request->GetURLParameterValue("ins"), Name);
    if (Filter) {
        // The request's text reaches SQL only as a plain condition over the data's own columns,
        // its literals as parameters.
        const TDatabaseServiceConnector* Connector = GetDBConnector(true);
        // The check comes before the assignment, so a refused filter raises the error while
        // fSQLFilter still holds the template's value.
        const TSqlFilterCheck Check = CheckDocumentFilter(Filter->Value, fDataSource, Connector);
        if (!Check.Accepted)
            RaiseClientError("Invalid filter. " + Check.Reason, 0, llWarn);
        fSQLFilter = Filter->Value;
        // Only a connector that supports SQL gets a bound form; for others the accepted text
        // stands alone. FBoundFrom records the text that the bound form was made from.
        if (Connector && (Connector->Capabilities() & CapabilityBit(dcSupportsSQL))) {
            FBoundFilter = BindSqlFilterLiterals(fSQLFilter, Check, BandSQLSources(), FilterLiteralForm(*Connector));
            FBoundFrom = fSQLFilter;
        }
    } else if (std::string Default = DefaultParameter("SQLFilter"); !Default.empty()) {
        fSQLFilter = Default;
    }
    if (Offset)
        fStartingOffset = StartingOffsetValue(Offset->Value);
    else if (std::string Default = DefaultParameter("StartingOffset"); !Default.empty())
        fStartingOffset = StartingOffsetValue(Default);
    if (PageSize)
        fPageSize = PageSizeValue(PageSize->Value);
    else if (std::string Default = DefaultParameter("PageSize"); !Default.empty())
        fPageSize = PageSizeValue(Default);
    // Covers documents that have no request as well as templates without an instance name.
    if (fInstanceName.empty())
        fInstanceName = Name;
    UpdateControlsWithCurrentLanguage();
}

namespace {

// Children before their parent; controls bound to a data field keep their texts.
void Translate(TWebControl& Control, std::string_view Language) {
    // Recursion comes before the test for a data field, so the children of a bound control are
    // still translated. The control passed in at the top is not.
    for (std::int32_t i = 0; i < Control.ChildObjects->Count(); ++i) {
        TWebControl* Child = Control.ChildObjects->GetItems(i);
        Translate(*Child, Language);
        if (Child->Design().fDataField.empty())
            Child->UpdateWithCurrentLanguage(Language);
    }
}

} // namespace

// When there are no language tables, or none for this language, the template's texts stay as they
// are.
void TWebDocument::UpdateControlsWithCurrentLanguage() {
    TYarquenLanguages* Languages = XApp().GetLanguages();
    if (Languages && Languages->IsLanguageAvailable(Language))
        Translate(*this, Language);
}

TRect TWebDocument::GetDocumentBounds() { return TRect{0, 0, fWidth, fHeight}; }

bool TWebDocument::IsMultiColumn() { return fColumnCount > 1; }

void TWebDocument::GenerateContent(TWebCanvas& Canvas) {
    if (TContentGenerator* Generator = GetProperty_Generator())
        Generator->Run(Canvas);
}

void TWebDocument::DoOnCreate() {
    if (OnCreate)
        OnCreate(this);
}

void TWebDocument::DoOnDestroy() {
    if (OnDestroy)
        OnDestroy(this);
}

// Continue is set whatever the caller passed in, so execution goes ahead unless a handler clears
// it.
void TWebDocument::BeforeExecute(bool& Continue) {
    Continue = true;
    if (OnBeforeExecute)
        OnBeforeExecute(this, Continue);
}

void TWebDocument::AfterExecute() {
    if (OnAfterExecute)
        OnAfterExecute(this);
}

// Appends, so whatever Stream already holds is kept. When the resource is unknown, Stream is left
// untouched.
bool TWebDocument::GetResourceData(std::string_view ResourceName, std::string& Stream) const {
    const TResourceData* Resource = Catalog().GetProperty_ResourceData(ResourceName);
    if (!Resource)
        return false;
    Stream.append(Resource->Bytes());
    return true;
}

std::string TWebDocument::GetResourceFileExt(std::string_view ResourceName) const {
    const TResourceData* Resource = Catalog().GetProperty_ResourceData(ResourceName);
    return Resource ? Resource->FileExt : std::string();
}

// The sets are stored from btDetail on, so btDetail itself is index 0. Types outside the range
// give null, as does a band with no set. The document keeps ownership.
TAnyDBRecordset* TWebDocument::BandRecordSet(std::int32_t BandType) const {
    return BandType >= btDetail && BandType <= btGroupFooter9 ? BandRecordSets[BandType - btDetail].get() : nullptr;
}

} // namespace ombrel
