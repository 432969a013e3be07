// What the server core uses of the document renderer: the loader of form and report templates
// and the image bundles the documents' start installs, image kinds, themed values and resource
// URLs.
#pragma once

#include <ombrel/runtime/ClassDescriptor.h>

#include <memory>
#include <string>
#include <string_view>

namespace ombrel {

class TWebDocumentData;

// An image bundle: the sliced theme images of a bundle file (the documents define it).
class TImageBundle;

// Makes the bundle of a name from the catalogue's resources, or null. Installed by the
// documents' start; start-up only (not synchronised), before the catalogue loads.
using TImageBundleFactory = std::shared_ptr<TImageBundle> (*)(std::string_view Name);
void SetImageBundleFactory(TImageBundleFactory Factory);

// The bundle read from the catalogue resource "ImageBundle_" + Name with its extension
// replaced by ".dat"; null when there is no such resource, when it is damaged, or when no
// factory is installed (a server without the documents).
std::shared_ptr<TImageBundle> CreateImageBundle(std::string_view Name);

// Makes the template document of a catalogued form or report from its template text (the whole
// resource, declaration line included) and gives Data its document class; null when the
// document cannot be made. Failures inside the template are the documents' to swallow.
using TDocumentTemplateLoader = TOwned<TObject> (*)(TWebDocumentData& Data, std::string_view DocumentName,
                                                    std::string_view TemplateText);
// Installed by the documents' start (start-up only, not synchronised), before the catalogue
// loads; without it the catalogue's documents get no templates.
void SetDocumentTemplateLoader(TDocumentTemplateLoader Loader);
TDocumentTemplateLoader DocumentTemplateLoader();

// "bmp", "jpg", "gif" or "png" by the first bytes; empty otherwise.
std::string GetImageType(std::string_view Bytes);

// True for a text beginning "#THEME#" in any case.
bool Theme_IsThemedValue(std::string_view Value);

// The value of a themed property ("#THEME#" and the property name) in the theme of that name,
// else in the default theme: the line after the first line equal to the name (any case) among
// the theme's lines at even positions. False when the theme or the property is missing.
bool Theme_GetThemedValue(std::string_view ThemeName, std::string_view Property, std::string& Value);

// An absolute URL unchanged; otherwise the current base URL, the name, "?cls=res&xid=" and the
// application's build identifier.
std::string ComposeResourceURL(std::string_view ResourceName);

// The character set of PDF text, "utf-8" until the catalogue sets it from the global record. (An accessor:
// start-up runs while the library loads, before namespace-scope objects are made.)
std::string& PDFTextCharset();

} // namespace ombrel
