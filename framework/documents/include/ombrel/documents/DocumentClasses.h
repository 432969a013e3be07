// The registry of document classes by name, and the loader the documents' start installs for
// the catalogue's form and report templates. Classes are registered during module start, before
// the catalogue loads; afterwards the registry is only read, by any thread.
#pragma once

#include <ombrel/runtime/ClassDescriptor.h>

#include <string_view>

namespace ombrel {

class TWebDocumentData;

// Registers Class (a TWebDocument class) under Name (ASCII case ignored); a later registration
// of the same name replaces the earlier one.
void RegisterDocumentClass(std::string_view Name, TClass Class);
// The class registered under Name, or null.
TClass FindDocumentClass(std::string_view Name);
// The class of a catalogued document: the one its XML object type names when registered, else
// the one registered as "Form" (form data) or "Report" (report data), else TWebDocument.
TClass DocumentClassOf(const TWebDocumentData& Data);

// The catalogue's template loader: a document of DocumentClassOf(Data), named DocumentName,
// with the catalogue's image bundle of that name, read from TemplateText; Data's DocumentClass
// becomes that class.
TOwned<TObject> LoadDocumentTemplate(TWebDocumentData& Data, std::string_view DocumentName,
                                     std::string_view TemplateText);

} // namespace ombrel
