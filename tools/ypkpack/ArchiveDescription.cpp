/*
 * Turns the plain-text description into a TArchiveDescription. SplitSections cuts the text into
 * sections of key and value entries, each keeping its line number for error messages.
 * ParseArchiveDescription walks the sections in file order, wraps each in a TKeys, and the branch
 * chosen by the section name takes the keys it knows; Finish then rejects whatever was left
 * untaken. Section order matters for [Field], which joins the table or query before it. Errors
 * found here go through Fail, which throws, so a caller never receives a half-filled description.
 */
#include "ArchiveDescription.h"

#include <ombrel/server/CatalogTypes.h>
#include <ombrel/runtime/Facade.h>
#include <ombrel/runtime/Format.h>

#include <functional>
#include <map>

namespace ombrel::ypkpack {

namespace {

// One Key=Value line, both sides trimmed; the value is still raw text, and its meaning is decided
// by whichever reader takes the key.
struct TEntry {
    std::string Key, Value;
    int Line;
};

// Sections with the same name are not merged: each header line starts a new one, which is how
// several tables or pages are described.
struct TSection {
    std::string Name;
    int Line;
    std::vector<TEntry> Entries;
};

// Being noreturn lets callers such as ParseBool end on a Fail without a return value after it.
[[noreturn]] void Fail(int Line, std::string_view Message) {
    throw EDescriptionError(Format("line %d: %s", {Line, Message}));
}

// Only splits lines and checks their shape; whether a section or key name is known is decided
// later. A header with no keys still yields a section with empty Entries.
std::vector<TSection> SplitSections(std::string_view Text) {
    std::vector<TSection> Sections;
    int LineNo = 0;
    while (!Text.empty()) {
        auto Eol = Text.find('\n');
        std::string Line = Trim(Text.substr(0, Eol));
        // The last line may lack a newline; the rest then becomes empty, which ends the loop.
        Text = Eol == std::string_view::npos ? std::string_view() : Text.substr(Eol + 1);
        // Counted before blank and comment lines are skipped, so the numbers match what an editor
        // shows.
        ++LineNo;
        // A comment mark counts only at the start of the trimmed line; a "#" later on stays part
        // of the value.
        if (Line.empty() || Line[0] == '#' || Line[0] == ';')
            continue;
        if (Line.front() == '[') {
            // A lone "[" fails here too, since its last character is not "]", so the length minus
            // 2 below cannot wrap around.
            if (Line.back() != ']')
                Fail(LineNo, "section name without \"]\"");
            Sections.push_back({Trim(std::string_view(Line).substr(1, Line.size() - 2)), LineNo, {}});
            continue;
        }
        // The first "=" splits the line, so later ones stay in the value: "ParamDefault=a=b" gives
        // the key "ParamDefault" and the value "a=b", which ParseNameValue splits again.
        auto Eq = Line.find('=');
        if (Eq == std::string::npos)
            Fail(LineNo, "expected Key=Value");
        if (Sections.empty())
            Fail(LineNo, "key before the first section");
        Sections.back().Entries.push_back(
            {Trim(std::string_view(Line).substr(0, Eq)), Trim(std::string_view(Line).substr(Eq + 1)), LineNo});
    }
    return Sections;
}

// Returns exactly Parts trimmed strings or fails. Only the first Parts - 1 bars split, so with
// Parts = 2 the value "x|y|z" gives "x" and "y|z"; this lets a final expression contain bars
// itself. Empty parts are accepted.
std::vector<std::string> SplitTuple(const TEntry& Entry, std::size_t Parts) {
    std::vector<std::string> Values;
    std::string_view Rest = Entry.Value;
    // Adding 1 to the size, rather than subtracting 1 from the unsigned Parts, keeps the
    // comparison from wrapping around.
    while (Values.size() + 1 < Parts) {
        auto Bar = Rest.find('|');
        if (Bar == std::string_view::npos)
            Fail(Entry.Line, Format("%s needs %d parts separated by \"|\"", {Entry.Key, int(Parts)}));
        Values.push_back(Trim(Rest.substr(0, Bar)));
        Rest = Rest.substr(Bar + 1);
    }
    Values.push_back(Trim(Rest));
    return Values;
}

// Takes the text apart from the entry because it may be just one part of a tuple; the entry
// supplies the key and line for the message.
int32_t ParseInt(const TEntry& Entry, std::string_view Text) {
    int32_t Value;
    if (!TryStrToInt_(Text, Value))
        Fail(Entry.Line, Format("%s: \"%s\" is not an integer", {Entry.Key, Text}));
    return Value;
}

bool ParseBool(const TEntry& Entry, std::string_view Text) {
    for (auto True : {"true", "yes", "1"})
        if (StringsEqual(Text, True))
            return true;
    for (auto False : {"false", "no", "0"})
        if (StringsEqual(Text, False))
            return false;
    Fail(Entry.Line, Format("%s: \"%s\" is not a flag", {Entry.Key, Text}));
}

// Either side may be empty; only a missing "=" is an error.
std::pair<std::string, std::string> ParseNameValue(const TEntry& Entry) {
    auto Eq = Entry.Value.find('=');
    if (Eq == std::string::npos)
        Fail(Entry.Line, Format("%s needs name=value", {Entry.Key}));
    return {Trim(std::string_view(Entry.Value).substr(0, Eq)), Trim(std::string_view(Entry.Value).substr(Eq + 1))};
}

// The keys of one section; every key must be taken by the record it describes.
class TKeys {
public:
    // FUsed starts with one false per entry and shares its indexes with Entries.
    explicit TKeys(const TSection& Section) : FSection(Section), FUsed(Section.Entries.size()) {}

    // Returns null when the key is absent and fails on a second occurrence, reporting the line of
    // the repeat. Marks the entry as used, which Finish depends on.
    const TEntry* One(std::string_view Key) {
        const TEntry* Found = nullptr;
        for (std::size_t i = 0; i < FSection.Entries.size(); ++i) {
            if (!StringsEqual(FSection.Entries[i].Key, Key))
                continue;
            if (Found)
                Fail(FSection.Entries[i].Line, Format("%s given twice", {Key}));
            Found = &FSection.Entries[i];
            FUsed[i] = true;
        }
        return Found;
    }
    // The counterpart of One for keys that may repeat: the matches come back in file order, and
    // none at all gives an empty list.
    std::vector<const TEntry*> Many(std::string_view Key) {
        std::vector<const TEntry*> Found;
        for (std::size_t i = 0; i < FSection.Entries.size(); ++i)
            if (StringsEqual(FSection.Entries[i].Key, Key)) {
                Found.push_back(&FSection.Entries[i]);
                FUsed[i] = true;
            }
        return Found;
    }
    // Text, Int and Bool share one contract: a missing key leaves Value as it was, so the record's
    // own default survives, and the result tells whether the key was given. A key with an empty
    // value counts as given.
    bool Text(std::string_view Key, std::string& Value) {
        auto* e = One(Key);
        if (e)
            Value = e->Value;
        return e;
    }
    bool Int(std::string_view Key, int32_t& Value) {
        auto* e = One(Key);
        if (e)
            Value = ParseInt(*e, e->Value);
        return e;
    }
    bool Bool(std::string_view Key, bool& Value) {
        auto* e = One(Key);
        if (e)
            Value = ParseBool(*e, e->Value);
        return e;
    }
    void Texts(std::string_view Key, std::vector<std::string>& Values) {
        for (auto* e : Many(Key))
            Values.push_back(e->Value);
    }
    void Pairs(std::string_view Key, TNameValuePairs& Values) {
        for (auto* e : Many(Key))
            Values.push_back(ParseNameValue(*e));
    }
    // Must run after the section's reader has asked for all its keys, because an entry counts as
    // unknown simply when nobody took it. Thus a misspelt key, or one valid only in another
    // section, is an error.
    void Finish() const {
        for (std::size_t i = 0; i < FSection.Entries.size(); ++i)
            if (!FUsed[i])
                Fail(FSection.Entries[i].Line,
                     Format("unknown key \"%s\" in [%s]", {FSection.Entries[i].Key, FSection.Name}));
    }

private:
    // A reference, so the section must outlive this object; the entry pointers handed out by One
    // and Many point into it as well.
    const TSection& FSection;
    std::vector<bool> FUsed;
};

// Without the key the image record is left untouched. The custom image has four parts; the texture
// and glare images add the transparency as a fifth.
void ReadImage(TKeys& k, std::string_view Key, TBackgroundImageRecord& Image, bool WithTransparency) {
    auto* e = k.One(Key);
    if (!e)
        return;
    auto Parts = SplitTuple(*e, WithTransparency ? 5 : 4);
    Image.FileName = Parts[0];
    Image.RepeatStyle = Parts[1];
    Image.XPosition = Parts[2];
    Image.YPosition = Parts[3];
    if (WithTransparency)
        Image.Transparency = ParseInt(*e, Parts[4]);
}

TGlobalCatalogRecord ReadGlobal(TKeys& k) {
    TGlobalCatalogRecord r;
    k.Text("Title", r.Title);
    k.Text("BrowserCharSet", r.BrowserCharSet);
    k.Int("AppType", r.AppType);
    k.Text("DBName", r.DBName);
    // Becomes true as soon as one of the database keys below is present, even with an empty value.
    // DBName is read before this and does not count.
    bool Details = false;
    // The compound |= evaluates its right side even when Details is already true. A
    // short-circuiting || would skip the later keys, and Finish would then report them as unknown.
    for (auto [Key, Value] : {std::pair{"DBDriverID", &r.DBDriverID},
                              {"DBUserID", &r.DBUserID},
                              {"DBPassword", &r.DBPassword},
                              {"DBConnectionString", &r.DBConnectionString},
                              {"DBIdentifierLeftQuote", &r.DBIdentifierLeftQuote},
                              {"DBIdentifierRightQuote", &r.DBIdentifierRightQuote},
                              {"DBParameterLeftQuote", &r.DBParameterLeftQuote},
                              {"DBParameterRightQuote", &r.DBParameterRightQuote},
                              {"DBCharSet", &r.DBCharSet}})
        Details |= k.Text(Key, *Value);
    Details |= k.Bool("DBNeedToSetDir", r.DBNeedToSetDir);
    r.HasDBDetails = Details;
    k.Text("DefaultPage", r.DefaultPageName);
    k.Text("DefaultiPhonePage", r.DefaultiPhonePage);
    k.Text("DefaultiPadPage", r.DefaultiPadPage);
    k.Text("DefaultMobilePage", r.DefaultMobilePage);
    k.Bool("UseFormAsDefaultPage", r.UseFormAsDefaultPage);
    k.Bool("UseIPhonePage", r.UseIPhonePage);
    k.Bool("UseIPadPage", r.UseIPadPage);
    k.Bool("UseMobilePage", r.UseMobilePage);
    k.Bool("EncryptDataInTransit", r.EncryptDataInTransit);
    k.Bool("LogoutIfIdle", r.LogoutIfIdle);
    k.Bool("UseCompression", r.UseCompression);
    k.Bool("ResourcesPackaged", r.ResourcesPackaged);
    k.Text("CertificateFile", r.CertificateFile);
    k.Text("CertificateKeyFile", r.CertificateKeyFile);
    k.Int("IdleTimeBeforeLogout", r.IdleTimeBeforeLogout);
    k.Int("HttpPort", r.HttpPort);
    k.Int("HttpsPort", r.HttpsPort);
    k.Text("BackgroundColor", r.Background.Color);
    k.Int("BackgroundEffectHeight", r.Background.ImageEffectHeight);
    ReadImage(k, "BackgroundCustomImage", r.Background.Custom, false);
    ReadImage(k, "BackgroundTextureImage", r.Background.Texture, true);
    ReadImage(k, "BackgroundGlareImage", r.Background.Glare, true);
    k.Int("PageAlignment", r.PageAlignment);
    k.Bool("LogStartupSteps", r.LogStartupSteps);
    k.Int("PageMarginLeft", r.PageMargins[0]);
    k.Int("PageMarginTop", r.PageMargins[1]);
    k.Int("PageMarginRight", r.PageMargins[2]);
    k.Int("PageMarginBottom", r.PageMargins[3]);
    k.Bool("IE6Support", r.IE6Support);
    for (auto* e : k.Many("MIME")) {
        auto Parts = SplitTuple(*e, 2);
        r.MIMETypes.emplace_back(Parts[0], Parts[1]);
    }
    k.Text("PublishedBaseURL", r.PublishedBaseURL);
    k.Text("DefaultTheme", r.DefaultTheme);
    k.Texts("HTMLHeader", r.HTMLHeaders);
    k.Text("CompilerVersion", r.CompilerVersion);
    k.Bool("RequiresDatabase", r.RequiresDatabase);
    if (auto* e = k.One("Version")) {
        r.VersionAvailable = true;
        std::string_view Rest = e->Value;
        for (std::size_t i = 0; i < r.Version.size(); ++i) {
            auto Dot = i + 1 < r.Version.size() ? Rest.find('.') : std::string_view::npos;
            if (i + 1 < r.Version.size() && Dot == std::string_view::npos)
                Fail(e->Line, "Version needs major.minor.release.build");
            r.Version[i] = ParseInt(*e, Rest.substr(0, Dot));
            Rest = Dot == std::string_view::npos ? std::string_view() : Rest.substr(Dot + 1);
        }
    }
    k.Bool("EnableAnimations", r.EnableAnimations);
    k.Bool("EnableScreenDimming", r.EnableScreenDimming);
    k.Text("SharedFrameworkURL", r.SharedFrameworkURL);
    return r;
}

TFieldRecord ReadField(TKeys& k) {
    TFieldRecord f;
    k.Text("Name", f.Name);
    k.Text("SysName", f.SysName);
    k.Text("OriginalName", f.OriginalName);
    k.Bool("IsKeyField", f.IsKeyField);
    // Names are tried first and the text is read as a number only if none matches. The -1 marks
    // "no name found" and replaces the record's default; the number is not checked against the
    // list of names.
    if (auto* e = k.One("DataType")) {
        f.DataType = -1;
        for (std::size_t i = 0; i < cGenericDBDataTypeStrings.size(); ++i)
            if (StringsEqual(e->Value, cGenericDBDataTypeStrings[i]))
                f.DataType = static_cast<int32_t>(i);
        if (f.DataType < 0)
            f.DataType = ParseInt(*e, e->Value);
    }
    k.Text("Format", f.Format);
    k.Text("DefaultValue", f.DefaultValue);
    k.Int("RelationshipKind", f.RelationshipKind);
    k.Text("RelatedTable", f.RelatedTable);
    k.Text("RelatedKeyField", f.RelatedKeyField);
    k.Text("RelatedLabelField", f.RelatedLabelField);
    // As with the database details, |= makes sure each blob key is read and remembers whether one
    // was present.
    bool Blob = k.Bool("BlobIsEmbedded", f.BlobIsEmbedded);
    Blob |= k.Text("BlobPath", f.BlobPath);
    Blob |= k.Int("BrowserCaching", f.BrowserCaching);
    Blob |= k.Bool("AllowProxyCaching", f.AllowProxyCaching);
    Blob |= k.Int("LifeTimeInServerCache", f.LifeTimeInServerCache);
    f.HasBlobDetails = Blob;
    return f;
}

TDocumentRecord ReadDocument(TKeys& k) {
    TDocumentRecord d;
    k.Text("ServiceConnectorID", d.ServiceConnectorID);
    k.Text("DataSourceConnectorID", d.DataSourceConnectorID);
    k.Text("Name", d.Name);
    k.Text("TemplateName", d.TemplateName);
    k.Bool("AllowProxyCaching", d.AllowProxyCaching);
    k.Int("LifeTimeInServerCache", d.LifeTimeInServerCache);
    k.Int("BrowserCaching", d.BrowserCaching);
    // The first part picks the slot in Groups, so the lines may come in any order and levels may
    // be left out; a later line for the same level replaces the earlier one.
    for (auto* e : k.Many("Group")) {
        auto Parts = SplitTuple(*e, 6);
        int32_t Level = ParseInt(*e, Parts[0]);
        // The level indexes a fixed range of slots, so it has to be checked before the assignment
        // below.
        if (Level < 0 || Level >= static_cast<int32_t>(cDocumentGroupLevels))
            Fail(e->Line, "group level must be 0 to 9");
        d.Groups[Level] = {true,    Parts[1], ParseInt(*e, Parts[2]), ParseBool(*e, Parts[3]), ParseInt(*e, Parts[4]),
                           Parts[5]};
    }
    k.Texts("AggregateCtrl", d.AggregateCtrls);
    k.Texts("ComplexCtrl", d.ComplexCtrls);
    // The value comes last in the tuple, so it may contain "|".
    for (auto* e : k.Many("Parameter")) {
        auto Parts = SplitTuple(*e, 5);
        d.Parameters.push_back({ParseInt(*e, Parts[0]), Parts[1], Parts[2], Parts[3], Parts[4]});
    }
    return d;
}

TPageRecord ReadPage(TKeys& k) {
    TPageRecord p;
    k.Text("Name", p.Name);
    k.Text("State", p.State);
    k.Text("Params", p.Params);
    k.Text("WebDocName", p.WebDocName);
    k.Text("Title", p.Title);
    k.Text("Description", p.Description);
    k.Int("Width", p.Width);
    k.Bool("SEOIndexURL", p.SEOIndexURL);
    k.Bool("SEOIndexLinks", p.SEOIndexLinks);
    k.Bool("SEOAllowArchive", p.SEOAllowArchive);
    k.Bool("SEOAllowODP", p.SEOAllowODP);
    k.Texts("URL", p.URLs);
    k.Texts("URLMask", p.URLMasks);
    return p;
}

} // namespace

// An empty text, or one with only comments, gives a description with nothing set. Sections may
// come in any order, except that a [Field] needs a [Table] or [Query] somewhere before it.
TArchiveDescription ParseArchiveDescription(std::string_view Text) {
    TArchiveDescription d;
    // Where [Field] sections go: the table or query described last.
    std::vector<TFieldRecord>* Fields = nullptr;
    // For records that exist once per archive; the test must come before the record is filled, or
    // the first section would report itself.
    auto Once = [](const TSection& s, bool Seen) {
        if (Seen)
            Fail(s.Line, Format("[%s] given twice", {s.Name}));
    };
    for (const auto& s : SplitSections(Text)) {
        // A fresh TKeys per section keeps the used marks of one section from hiding unknown keys
        // in another.
        TKeys k(s);
        auto Is = [&](std::string_view Name) { return StringsEqual(s.Name, Name); };
        if (Is("GlobalCatalog")) {
            Once(s, d.Global.has_value());
            d.Global = ReadGlobal(k);
        } else if (Is("Module")) {
            d.HasModules = true;
            auto& m = d.Modules.emplace_back();
            k.Text("ServiceConnectorID", m.ServiceConnectorID);
            k.Text("Name", m.Name);
            k.Bool("IsStatic", m.IsStatic);
            k.Int("ModuleKind", m.ModuleKind);
            k.Bool("UserDefined", m.UserDefined);
        } else if (Is("Table")) {
            d.HasTables = true;
            auto& t = d.Tables.Tables.emplace_back();
            k.Text("Name", t.Name);
            k.Text("SysName", t.SysName);
            k.Text("OriginalName", t.OriginalName);
            k.Text("ServiceConnectorID", t.ServiceConnectorID);
            k.Pairs("ParamDefault", t.ParamDefaults);
            // Set again after each emplace_back, because growing the list may move its elements
            // and leave an older pointer dangling. Tables and Queries are separate lists, and
            // whichever was extended last owns the pointer.
            Fields = &t.Fields;
        } else if (Is("Query")) {
            d.HasTables = true;
            auto& q = d.Tables.Queries.emplace_back();
            k.Text("Name", q.Name);
            k.Text("SysName", q.SysName);
            k.Text("ServiceConnectorID", q.ServiceConnectorID);
            k.Texts("BaseTable", q.BaseTables);
            k.Texts("BaseField", q.BaseFields);
            k.Pairs("ParamDefault", q.ParamDefaults);
            k.Bool("IsPassThrough", q.IsPassThrough);
            k.Texts("QEB", q.QEB);
            k.Texts("KeyField", q.KeyFields);
            Fields = &q.Fields;
        } else if (Is("Field")) {
            // Other sections do not reset Fields, so a [Field] after a [Page] still goes to the
            // last table or query.
            if (!Fields)
                Fail(s.Line, "[Field] before any [Table] or [Query]");
            Fields->push_back(ReadField(k));
        } else if (Is("Form") || Is("Report")) {
            d.HasDocuments = true;
            (Is("Form") ? d.Documents.Forms : d.Documents.Reports).push_back(ReadDocument(k));
        } else if (Is("Page")) {
            d.HasPages = true;
            d.Pages.push_back(ReadPage(k));
        } else if (Is("XAppGUID")) {
            Once(s, d.XAppGUID.has_value());
            // The emplace runs even when the GUID key is missing, so the section alone yields an
            // empty GUID that still counts as present.
            k.Text("GUID", d.XAppGUID.emplace());
        } else if (Is("Theme")) {
            d.HasThemes = true;
            auto& t = d.Themes.emplace_back();
            k.Text("Name", t.Name);
            k.Texts("Line", t.Lines);
        } else if (Is("LocalConstsBrowser")) {
            // There is no Has flag here: the packer writes one record per element and numbers them
            // by position, so file order determines the record names.
            auto& l = d.LocalConsts.emplace_back();
            k.Bool("Debug", l.Debug);
            k.Bool("Release", l.Release);
            k.Text("ScriptName", l.ScriptName);
            k.Int("Start", l.Start);
            k.Int("Length", l.Length);
            k.Texts("OriginalName", l.OriginalNames);
            k.Texts("UsedName", l.UsedNames);
        } else if (Is("Script")) {
            d.HasScripts = true;
            // The default when the key is absent; it must be read before the record is created,
            // since it selects the list that receives it.
            int32_t Group = 1;
            k.Int("Group", Group);
            if (Group != 1 && Group != 2)
                Fail(s.Line, "script Group must be 1 or 2");
            auto& f = (Group == 1 ? d.Scripts.First : d.Scripts.Second).emplace_back();
            k.Text("Name", f.Name);
            k.Bool("Generic", f.Generic);
            k.Bool("Dynamic", f.Dynamic);
            k.Text("ServiceProvider", f.ServiceProvider);
            k.Texts("Module", f.ModuleNames);
        } else if (Is("Package")) {
            d.HasPackages = true;
            auto& p = d.Packages.emplace_back();
            k.Text("ID", p.PackageID);
            k.Pairs("Pair", p.Pairs);
        } else if (Is("Locales")) {
            Once(s, d.Locales.has_value());
            // A [Locales] section without keys still sets the optional, to an empty list.
            k.Texts("Locale", d.Locales.emplace());
        } else {
            Fail(s.Line, Format("unknown section [%s]", {s.Name}));
        }
        // Runs for every recognised section, once its branch has taken the keys it wants.
        k.Finish();
    }
    return d;
}

} // namespace ombrel::ypkpack
