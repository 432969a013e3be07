// Document classes by name and the catalogue's template loader.
#include <ombrel/documents/DocumentClasses.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/documents/WebDocument.h>

#include <string>
#include <utility>
#include <vector>

namespace ombrel {

namespace {

// Picks the class of a catalogued document and builds its template object. Names lead to classes
// through one list shared by the whole process; no lock guards it, so registration must finish
// before other threads look classes up. LoadDocumentTemplate resolves the class, creates the
// document, names it and then loads its XML.
std::vector<std::pair<std::string, TClass>>& Classes() {
    static std::vector<std::pair<std::string, TClass>> Registered;
    return Registered;
}

} // namespace

void RegisterDocumentClass(std::string_view Name, TClass Class) {
    for (auto& [Known, Registered] : Classes())
        if (StringsEqual(Known, Name)) {
            // Registering a known name again replaces its class, so a name has one entry.
            Registered = Class;
            return;
        }
    Classes().emplace_back(Name, Class);
}

TClass FindDocumentClass(std::string_view Name) {
    for (const auto& [Known, Registered] : Classes())
        if (StringsEqual(Known, Name))
            return Registered;
    return nullptr;
}

TClass DocumentClassOf(const TWebDocumentData& Data) {
    if (TClass Class = Data.XMLObjectType.empty() ? nullptr : FindDocumentClass(Data.XMLObjectType))
        return Class;
    // Reached when the object type is empty or not registered; the base document class is the last
    // resort.
    if (TClass Class = FindDocumentClass(Data.IsForm() ? "Form" : "Report"))
        return Class;
    return TWebDocument::StaticClass();
}

TOwned<TObject> LoadDocumentTemplate(TWebDocumentData& Data, std::string_view DocumentName,
                                     std::string_view TemplateText) {
    Data.DocumentClass = DocumentClassOf(Data);
    TOwned<TWebDocument> Document = CreateAs<TWebDocument>(Data.DocumentClass);
    Document->Name = Document->DocumentName = std::string(DocumentName);
    Document->TemplateFile = Data.TemplateName;
    Document->ImageBundle = Catalog().GetProperty_ImageBundle(DocumentName);
    Document->LoadFromXMLDocument(&Data, TemplateText);
    // Ownership passes to the returned base-type owner.
    return TOwned<TObject>(Document.release());
}

} // namespace ombrel
