/*
 * Answers requests for static resources and browser scripts. The constructors look up the resource
 * and leave ResourceData null when there is none; Execute then answers 304 for a matching ETag,
 * raises for a missing resource, or sends the bytes. ResourceData points either into the catalogue
 * or at the disk file held by FResourceFile, and this decides whether the bytes may be sent by
 * reference. Scripts take the same path, but their debug module can come first and statements are
 * written around their text.
 */
#include "ResourceServer.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/Facade.h>
#include <ombrel/server/HostName.h>
#include <ombrel/server/Languages.h>
#include <ombrel/server/ScriptCallback.h>
#include <ombrel/server/ScriptManager.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/server/ServerSettings.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace ombrel {

namespace {

constexpr double cUnixEpoch = 25569.0; // 1 January 1970 as a TDateTime

bool ReadWholeFile(const std::string& Path, std::string& Bytes, TDateTime& Modified) {
    struct stat Info {};
    std::ifstream In(Path, std::ios::binary);
    if (!In || stat(Path.c_str(), &Info) != 0)
        return false;
    Bytes.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    // Whole days since 1970 plus the fraction of the day: an st_mtime of 129600 gives 25569 + 1.5
    // = 25570.5.
    Modified = cUnixEpoch + static_cast<double>(Info.st_mtime) / 86400.0;
    return !In.bad();
}

// Guards the uses of Catalog().Languages in TScriptServer, as the pointer may be null.
bool IsLoadedLanguage(std::string_view Code) {
    auto& Languages = Catalog().Languages;
    return Languages && Languages->IsLanguageAvailable(Code);
}

} // namespace

TAbstractResourceServer::TAbstractResourceServer(THttpRequest& ARequest, THttpResponse& AResponse)
    : THttpServer(ARequest, AResponse) {
    std::string Ext = ExtractFileExt(Request.UrlFileName());
    if (!Ext.empty())
        Ext.erase(0, 1);
    // "/img/logo.png" is looked up as "img\logo.png".
    FLookupName = ReplaceString(Request.UrlFileName(), "/", "\\");
    if (!FLookupName.empty() && FLookupName[0] == '\\')
        FLookupName.erase(0, 1);
    auto& Cat = Catalog();
    ResourceData = Cat.GetProperty_ResourceData(FLookupName);
    // A name without an extension may stand for an image: "img/logo" is tried as "img\logo.gif"
    // and then as "img\logo.jpg".
    if (!ResourceData && Ext.empty()) {
        ResourceData = Cat.GetProperty_ResourceData(FLookupName + ".gif");
        if (!ResourceData)
            ResourceData = Cat.GetProperty_ResourceData(FLookupName + ".jpg");
    }
    MIMEtype = Cat.GetMIMEType(Ext);
    // These image formats are compressed already, so compressing the answer again would cost time
    // and gain next to nothing.
    if (StringsEqual(Ext, "PNG") || StringsEqual(Ext, "JPG") || StringsEqual(Ext, "GIF"))
        Response.BlockCompression = true;
}

// Defined here because the header only declares TResourceData, and destroying the unique_ptr needs
// the complete type.
TAbstractResourceServer::~TAbstractResourceServer() = default;

void TAbstractResourceServer::LoadResourceFile(std::string_view Name) {
    // The listing is asked before a path is built, so a name from the request reaches the disk
    // only when it is listed. When this or the read fails, ResourceData keeps its value, and a
    // null one makes Execute raise.
    if (Name.empty() || !Catalog().ResourceFileExists(Name))
        return;
    std::string Path = ServerSettings().GetYarquenResourceFolder() + PathDelim + ReplaceString(Name, "\\", "/");
    std::string Bytes;
    TDateTime Modified = 0;
    if (!ReadWholeFile(Path, Bytes, Modified))
        return;
    // FResourceFile owns the object and ResourceData only points at it; ResourceIsOwnFile compares
    // the two.
    FResourceFile =
        std::make_unique<TResourceData>(Name, ExtractFileExt(Path), Bytes.data(), Bytes.size(), false, Modified);
    ResourceData = FResourceFile.get();
}

void TAbstractResourceServer::Execute() {
    if (!ResourceData)
        throw EUnavailableResource("Resource File \"" + Request.UrlFileName() + "\" does not exist!");
    Response.ContentType = MIMEtype;
    std::string ETag = GetResourceETag();
    if (!ETag.empty())
        Response.AddHeader("ETag", ETag);
}

void TAbstractResourceServer::HandleException(const std::exception&) {
    // Whatever was raised, the answer is an empty 404; the exception's text is not sent.
    Response.StatusCode = 404;
    Response.ClearContent();
}

TDateTime TAbstractResourceServer::GetProperty_LastModifiedDate() {
    // Without a resource the current time stands in, so the caller always gets a date.
    return ResourceData ? ResourceData->LastModified : UTCNow();
}

std::string TAbstractResourceServer::GetResourceETag() const { return ResourceData ? ResourceData->ETag() : ""; }

bool TAbstractResourceServer::BrowserHasValidCopy() {
    std::string Match = Request.GetFieldByName("HTTP_IF_NONE_MATCH");
    // The test for an empty field matters: without a resource the ETag is empty too, and a request
    // without the field would count as a valid copy of something missing.
    return !Match.empty() && Match == GetResourceETag();
}

TResourceServer::TResourceServer(THttpRequest& ARequest, THttpResponse& AResponse)
    : TAbstractResourceServer(ARequest, AResponse) {
    if (!ResourceData)
        LoadResourceFile(LookupName());
}

void TResourceServer::Execute() {
    if (BrowserHasValidCopy()) {
        Send304NotModifiedResponse();
        Response.ContentType = MIMEtype;
        return;
    }
    TAbstractResourceServer::Execute();
    // Archive bytes stay mapped for the catalogue's life; a file's bytes go with this handler.
    if (ResourceIsOwnFile())
        Response.Content.assign(ResourceData->Bytes());
    else
        Response.SetContentReference(ResourceData->Bytes());
}

TScriptServer::TScriptServer(THttpRequest& ARequest, THttpResponse& AResponse)
    : TAbstractResourceServer(ARequest, AResponse) {
    auto& Cat = Catalog();
    // The base constructor has already searched, but its find is dropped so that a debug module
    // can take precedence. The order is debug module, catalogue resource, then listed disk file.
    ResourceData = nullptr;
    if (ServerSettings().GetProperty_ServerMode() == TRunMode::rmDebug ||
        StringsEqual(Request.GetURLParameterValue("dbg"), "true"))
        ResourceData = Cat.GetProperty_BrowserDebugModule(LookupName());
    if (!ResourceData)
        ResourceData = Cat.GetProperty_ResourceData(LookupName());
    if (!ResourceData)
        LoadResourceFile(LookupName());
}

std::string TScriptServer::ServiceURL() {
    std::string Host = Request.GetFieldByName("HTTP_HOST");
    if (!IsWellFormedHost(Host))
        return Catalog().GetProperty_BaseURL();
    // The last colon starts a port only if no "]" follows it: "[::1]:81" becomes "[::1]", while
    // "[::1]" keeps its colons.
    if (auto Colon = Host.rfind(':'); Colon != std::string::npos && Host.find(']', Colon) == std::string::npos)
        Host.erase(Colon);
    std::string Base = Catalog().GetProperty_BaseURL();
    if (!Base.empty() && Base.front() == '/')
        Base.erase(0, 1);
    // A base URL of "/" is empty by now, so emptiness is tested again before back() is called.
    if (!Base.empty() && Base.back() == '/')
        Base.pop_back();
    return Base.empty() ? Host : Host + "/" + Base;
}

bool TScriptServer::ValidateRequest() { return AcceptCallbackParameter(Request, Response); }

std::string TScriptServer::CallbackStatement() const {
    std::string Callback = Request.GetURLParameterValue("cbf");
    // A browser runs a string given to setTimeout as script code, so the name is checked here as
    // well and does not depend on ValidateRequest having run.
    if (!IsClientCallbackName(Callback))
        return {};
    return "window.setTimeout(" + ScriptStringLiteral(Callback) + ",1);";
}

void TScriptServer::WriteConstantsDeclaration(std::string_view ScriptName) {
    // Both this pointer and Catalog().Languages are used without a test: Execute calls this method
    // only after it has found the constants and a loaded language.
    const TBrowserLocalizableConstsInfo& Info = *Catalog().JScriptManager->GetBrowserLocalizableConstsInfo(ScriptName);
    std::string& Out = Response.Content;
    Out += "var ";
    bool First = true;
    std::string Value;
    for (std::size_t i = 0; i < Info.OriginalNames.size() && i < Info.UsedNames.size(); ++i) {
        if (!Catalog().Languages->GetLocalizedBrowserString(Request.Language(), ScriptName, Value,
                                                            Info.OriginalNames[i]))
            continue;
        // The comma depends on First and not on i, because leading constants without a translation
        // are skipped.
        if (!First)
            Out += ",";
        First = false;
        Out += Info.UsedNames[i] + "=\"" + Value + "\"";
    }
    Out += ";\r\n";
}

void TScriptServer::Execute() {
    if (BrowserHasValidCopy()) {
        Send304NotModifiedResponse();
        return;
    }
    // This must come before the script is written: it raises when ResourceData is null, and
    // ResourceData is dereferenced below.
    TAbstractResourceServer::Execute();
    std::string& Out = Response.Content;
    if (Request.RequestKind() == rkExtScript)
        Out += "$gv_.currentprovider=" + ScriptStringLiteral(ServiceURL()) + ";";
    else
        Out += "$gv_.currentprovider=\"\";";

    std::string ScriptName = Request.UrlDocumentName();
    const TBrowserLocalizableConstsInfo* Info = nullptr;
    if (IsLoadedLanguage(Request.Language()) && Catalog().JScriptManager)
        Info = Catalog().JScriptManager->GetBrowserLocalizableConstsInfo(ScriptName);
    std::string_view Bytes = ResourceData->Bytes();
    // The signs are tested before the casts, since a negative number would turn into a huge size.
    // With StartPos 40 and Length 60, bytes 0 to 39 go out, then the translated declaration, then
    // the bytes from 100 on. A range that does not fit sends the script untranslated.
    if (Info && Info->StartPos >= 0 && Info->Length >= 0 &&
        static_cast<std::size_t>(Info->StartPos) + static_cast<std::size_t>(Info->Length) <= Bytes.size()) {
        Out.append(Bytes.substr(0, Info->StartPos));
        WriteConstantsDeclaration(ScriptName);
        Out.append(Bytes.substr(Info->StartPos + Info->Length));
    } else {
        Out.append(Bytes);
    }
    if (std::string Callback = CallbackStatement(); !Callback.empty())
        Out += Callback + "\r\n";
    Out += "$gv_.serverexception=\"\";\r\n";
    // Replaces the MIME type that the base class's Execute set from the extension.
    SetScriptContentType();
}

void TScriptServer::SetScriptContentType() {
    Response.ContentType = "application/x-javascript; charset=\"" + Catalog().XAppBrowserCharSet + "\"";
}

void TScriptServer::HandleException(const std::exception& E) {
    // The message may repeat the request's text: it stays a script string, served as script.
    std::string Text = ReplaceString(FormatErrorTextForClient(E), "\"", "'");
    // The callback statement is added on failure too, so the browser side is called back and can
    // read the exception text.
    Response.Content += "$gv_.serverexception=" + ScriptStringLiteral(Text) + ";" + CallbackStatement();
    SetScriptContentType();
}

} // namespace ombrel
