/*
 * Reads and writes the catalogue's binary records through one field walk per record type. Each
 * Transfer template takes an IO object and a record; with TReadIO it fills the record from a
 * cursor, with TWriteIO it appends the same fields to a writer. ReadWith and WriteWith pair a walk
 * with its IO object, and the macro turns them into the public Read and Write functions. The data
 * carries no field names or tags, so the order of the calls in a walk is the format itself.
 */
#include <ombrel/server/CatalogRecords.h>

namespace ombrel {

namespace {

// Reads fields in place; each Transfer function below walks a record once, so reading and
// writing follow the same field order by construction.
struct TReadIO {
    // A reference, so reading moves the caller's own cursor and several records can be read one
    // after the other.
    TRecordCursor& Cursor;
    void Int(int32_t& Value) { Value = ReadIntFromBuf(Cursor); }
    // Returns the value as well as storing it, so that a walk can use a flag it has just read as
    // the condition for an optional block.
    bool Bool(bool& Value) { return Value = ReadBoolFromBuf(Cursor); }
    void Text(std::string& Value) { Value = ReadStringFromBuf(Cursor); }
    void Texts(std::vector<std::string>& Values) { Values = ReadStringsFromBuf(Cursor); }
    template <class T, class F>
    void List(std::vector<T>& Items, F Each) {
        // ReadCountFromBuf checks the count against the bytes left before this allocates. A count
        // of zero or less leaves the list empty.
        Items.resize(ReadCountFromBuf(Cursor));
        for (auto& Item : Items)
            Each(Item);
    }
};

// The writing twin of TReadIO. It must offer the same method names, but takes const references,
// because the walks are instantiated here with a const record.
struct TWriteIO {
    TRecordWriter Writer;
    void Int(const int32_t& Value) { Writer.WriteInt(Value); }
    // Hands the flag back like its reading twin, so both directions take the same branch.
    bool Bool(const bool& Value) {
        Writer.WriteBool(Value);
        return Value;
    }
    void Text(const std::string& Value) { Writer.WriteString(Value); }
    void Texts(const std::vector<std::string>& Values) { Writer.WriteStrings(Values); }
    template <class T, class F>
    void List(const std::vector<T>& Items, F Each) {
        // The count goes ahead of the items, in the form that ReadCountFromBuf expects.
        Writer.WriteInt(static_cast<int32_t>(Items.size()));
        for (const auto& Item : Items)
            Each(Item);
    }
};

// A counted list of text pairs; an empty list is just the count 0.
template <class IO, class P>
void TransferPairs(IO& io, P& Pairs) {
    io.List(Pairs, [&](auto& Pair) {
        io.Text(Pair.first);
        io.Text(Pair.second);
    });
}

// WithTransparency is not stored in the data. It is fixed at each call, so changing it for one
// image shifts every field that follows in the record.
template <class IO, class R>
void TransferImage(IO& io, R& Image, bool WithTransparency) {
    io.Text(Image.FileName);
    io.Text(Image.RepeatStyle);
    io.Text(Image.XPosition);
    io.Text(Image.YPosition);
    if (WithTransparency)
        io.Int(Image.Transparency);
}

// Adding, removing or moving a line here changes the layout in both directions at once, so records
// written before such a change no longer line up with the reader.
template <class IO, class R>
void TransferGlobal(IO& io, R& r) {
    io.Text(r.Title);
    io.Text(r.BrowserCharSet);
    io.Int(r.AppType);
    io.Text(r.DBName);
    // The flag is always stored, the ten fields below only when it is true. Otherwise a reader
    // leaves them at their initial values, and a writer drops whatever they hold.
    if (io.Bool(r.HasDBDetails)) {
        io.Text(r.DBDriverID);
        io.Text(r.DBUserID);
        io.Text(r.DBPassword);
        io.Text(r.DBConnectionString);
        io.Bool(r.DBNeedToSetDir);
        io.Text(r.DBIdentifierLeftQuote);
        io.Text(r.DBIdentifierRightQuote);
        io.Text(r.DBParameterLeftQuote);
        io.Text(r.DBParameterRightQuote);
        io.Text(r.DBCharSet);
    }
    io.Text(r.DefaultPageName);
    io.Text(r.DefaultiPhonePage);
    io.Text(r.DefaultiPadPage);
    io.Text(r.DefaultMobilePage);
    io.Bool(r.UseFormAsDefaultPage);
    io.Bool(r.UseIPhonePage);
    io.Bool(r.UseIPadPage);
    io.Bool(r.UseMobilePage);
    io.Bool(r.EncryptDataInTransit);
    io.Bool(r.LogoutIfIdle);
    io.Bool(r.UseCompression);
    io.Bool(r.ResourcesPackaged);
    io.Text(r.CertificateFile);
    io.Text(r.CertificateKeyFile);
    io.Int(r.IdleTimeBeforeLogout);
    io.Int(r.HttpPort);
    io.Int(r.HttpsPort);
    io.Text(r.Background.Color);
    io.Int(r.Background.ImageEffectHeight);
    TransferImage(io, r.Background.Custom, false);
    TransferImage(io, r.Background.Texture, true);
    TransferImage(io, r.Background.Glare, true);
    io.Int(r.PageAlignment);
    io.Bool(r.LogStartupSteps);
    // No count is stored for the margins, so the number of elements in the record type is part of
    // the layout. The version parts below follow the same rule.
    for (auto& Margin : r.PageMargins)
        io.Int(Margin);
    io.Bool(r.IE6Support);
    TransferPairs(io, r.MIMETypes);
    io.Text(r.PublishedBaseURL);
    io.Text(r.DefaultTheme);
    io.Texts(r.HTMLHeaders);
    io.Text(r.CompilerVersion);
    io.Bool(r.RequiresDatabase);
    // Without a version the record holds only the flag, and the next thing read is
    // EnableAnimations.
    if (io.Bool(r.VersionAvailable))
        for (auto& Part : r.Version)
            io.Int(Part);
    io.Bool(r.EnableAnimations);
    io.Bool(r.EnableScreenDimming);
    io.Text(r.SharedFrameworkURL);
}

template <class IO, class R>
void TransferModules(IO& io, R& Modules) {
    io.List(Modules, [&](auto& m) {
        io.Text(m.ServiceConnectorID);
        io.Text(m.Name);
        io.Bool(m.IsStatic);
        io.Int(m.ModuleKind);
        io.Bool(m.UserDefined);
    });
}

// Shared by tables and queries, so a change to the field layout affects both kinds of entry.
template <class IO, class R>
void TransferFields(IO& io, R& Fields) {
    io.List(Fields, [&](auto& f) {
        io.Text(f.Name);
        io.Text(f.SysName);
        io.Text(f.OriginalName);
        io.Bool(f.IsKeyField);
        io.Int(f.DataType);
        io.Text(f.Format);
        io.Text(f.DefaultValue);
        io.Int(f.RelationshipKind);
        io.Text(f.RelatedTable);
        io.Text(f.RelatedKeyField);
        io.Text(f.RelatedLabelField);
        // The five blob settings exist only for fields that carry this flag; for others the next
        // field, or the end of the list, follows directly.
        if (io.Bool(f.HasBlobDetails)) {
            io.Bool(f.BlobIsEmbedded);
            io.Text(f.BlobPath);
            io.Int(f.BrowserCaching);
            io.Bool(f.AllowProxyCaching);
            io.Int(f.LifeTimeInServerCache);
        }
    });
}

// Two counted lists, tables first and then queries. An empty table list still stores its count,
// without which the query count would be taken for it.
template <class IO, class R>
void TransferTables(IO& io, R& r) {
    io.List(r.Tables, [&](auto& t) {
        io.Text(t.Name);
        io.Text(t.SysName);
        io.Text(t.OriginalName);
        io.Text(t.ServiceConnectorID);
        TransferFields(io, t.Fields);
        TransferPairs(io, t.ParamDefaults);
    });
    io.List(r.Queries, [&](auto& q) {
        io.Text(q.Name);
        io.Text(q.SysName);
        io.Text(q.ServiceConnectorID);
        TransferFields(io, q.Fields);
        io.Texts(q.BaseTables);
        io.Texts(q.BaseFields);
        TransferPairs(io, q.ParamDefaults);
        io.Bool(q.IsPassThrough);
        io.Texts(q.QEB);
        io.Texts(q.KeyFields);
    });
}

// Used for forms and for reports alike, which therefore share one layout.
template <class IO, class R>
void TransferDocuments(IO& io, R& Documents) {
    io.List(Documents, [&](auto& d) {
        io.Text(d.ServiceConnectorID);
        io.Text(d.DataSourceConnectorID);
        io.Text(d.Name);
        io.Text(d.TemplateName);
        io.Bool(d.AllowProxyCaching);
        io.Int(d.LifeTimeInServerCache);
        io.Int(d.BrowserCaching);
        // Every group slot is visited and the number of slots is not stored, so it must be the
        // same for writer and reader. An absent group takes just its flag, read as one four-byte
        // integer, and keeps its position among the slots.
        for (auto& g : d.Groups) {
            if (io.Bool(g.Present)) {
                io.Text(g.DataField);
                io.Int(g.SortType);
                io.Bool(g.ShowHeaderFooter);
                io.Int(g.KeepTogether);
                io.Text(g.Expression);
            }
        }
        io.Texts(d.AggregateCtrls);
        io.Texts(d.ComplexCtrls);
        // A list nested in a list: each document stores its own parameter count just before its
        // parameters.
        io.List(d.Parameters, [&](auto& p) {
            io.Int(p.Kind);
            io.Text(p.Name);
            io.Text(p.DataType);
            io.Text(p.InOut);
            io.Text(p.Value);
        });
    });
}

template <class IO, class R>
void TransferPages(IO& io, R& Pages) {
    io.List(Pages, [&](auto& p) {
        io.Text(p.Name);
        io.Text(p.State);
        io.Text(p.Params);
        io.Text(p.WebDocName);
        io.Text(p.Title);
        io.Text(p.Description);
        io.Int(p.Width);
        io.Bool(p.SEOIndexURL);
        io.Bool(p.SEOIndexLinks);
        io.Bool(p.SEOAllowArchive);
        io.Bool(p.SEOAllowODP);
        io.Texts(p.URLs);
        io.Texts(p.URLMasks);
    });
}

template <class IO, class R>
void TransferThemes(IO& io, R& Themes) {
    io.List(Themes, [&](auto& t) {
        io.Text(t.Name);
        io.Texts(t.Lines);
    });
}

// A single record rather than a list, so no count comes first; the two name lists at the end each
// bring their own.
template <class IO, class R>
void TransferLocalConsts(IO& io, R& r) {
    io.Bool(r.Debug);
    io.Bool(r.Release);
    io.Text(r.ScriptName);
    io.Int(r.Start);
    io.Int(r.Length);
    io.Texts(r.OriginalNames);
    io.Texts(r.UsedNames);
}

template <class IO, class R>
void TransferScriptFiles(IO& io, R& r) {
    // One walk serves both lists, which keeps their entries identical in layout. The lists are
    // stored back to back, each with its count.
    auto Each = [&](auto& f) {
        io.Text(f.Name);
        io.Bool(f.Generic);
        io.Bool(f.Dynamic);
        io.Text(f.ServiceProvider);
        io.Texts(f.ModuleNames);
    };
    io.List(r.First, Each);
    io.List(r.Second, Each);
}

template <class IO, class R>
void TransferPackages(IO& io, R& Packages) {
    io.List(Packages, [&](auto& p) {
        io.Text(p.PackageID);
        TransferPairs(io, p.Pairs);
    });
}

// Transfer is called with the reading IO and an empty record. If the data ends too early, the
// exception passes through here and the caller gets no partly filled record, though the cursor has
// already moved. Bytes after the last field are not looked at.
template <class R, class F>
R ReadWith(TRecordCursor& Cursor, F Transfer) {
    // The braces give plain numbers and flags a zero value, which matters for the optional blocks
    // that a walk may skip.
    R Record{};
    TReadIO io{Cursor};
    Transfer(io, Record);
    return Record;
}

// Record stays const throughout, so a walk that tried to change a field would not compile for
// writing.
template <class R, class F>
std::string WriteWith(const R& Record, F Transfer) {
    TWriteIO io;
    Transfer(io, Record);
    return io.Writer.Bytes();
}

// Defines a Read and Write pair for one record type. The generic lambdas are needed because
// Transfer names a function template, which cannot be passed as an argument until its types are
// known; inside the lambda they follow from io and r. Type must not contain a bare comma, since
// the preprocessor would split it into two arguments.
#define OMBREL_RECORD_CODEC(Name, Type, Transfer)                                                                      \
    Type Read##Name(TRecordCursor& Cursor) {                                                                           \
        return ReadWith<Type>(Cursor, [](auto& io, auto& r) { Transfer(io, r); });                                     \
    }                                                                                                                  \
    std::string Write##Name(const Type& Record) {                                                                      \
        return WriteWith(Record, [](auto& io, auto& r) { Transfer(io, r); });                                          \
    }

// For records that are a single text or a single list of texts; the wrapper gives them the shape
// the macro expects.
template <class IO, class R>
void TransferText(IO& io, R& r) {
    io.Text(r);
}
template <class IO, class R>
void TransferTexts(IO& io, R& r) {
    io.Texts(r);
}

} // namespace

// These stand outside the unnamed namespace so that other files can link to them. The first line,
// for instance, defines ReadGlobalCatalogRecord and WriteGlobalCatalogRecord.
OMBREL_RECORD_CODEC(GlobalCatalogRecord, TGlobalCatalogRecord, TransferGlobal)
OMBREL_RECORD_CODEC(ModuleCatalogRecord, std::vector<TModuleRecord>, TransferModules)
OMBREL_RECORD_CODEC(TableCatalogRecord, TTableCatalogRecord, TransferTables)
OMBREL_RECORD_CODEC(PageCatalogRecord, std::vector<TPageRecord>, TransferPages)
OMBREL_RECORD_CODEC(XAppGUIDRecord, std::string, TransferText)
OMBREL_RECORD_CODEC(ThemeDataRecord, std::vector<TThemeRecord>, TransferThemes)
OMBREL_RECORD_CODEC(LocalConstsRecord, TLocalConstsRecord, TransferLocalConsts)
OMBREL_RECORD_CODEC(ScriptFilesRecord, TScriptFilesRecord, TransferScriptFiles)
OMBREL_RECORD_CODEC(PackagesConfigRecord, std::vector<TPackageRecord>, TransferPackages)
OMBREL_RECORD_CODEC(LocalesRecord, std::vector<std::string>, TransferTexts)

TDocumentCatalogRecord ReadDocumentCatalogRecord(TRecordCursor& Cursor) {
    // The record is two document lists in a row, forms before reports. This order must match the
    // writer below, as the two walks are spelled out separately.
    return ReadWith<TDocumentCatalogRecord>(Cursor, [](auto& io, auto& r) {
        TransferDocuments(io, r.Forms);
        TransferDocuments(io, r.Reports);
    });
}

std::string WriteDocumentCatalogRecord(const TDocumentCatalogRecord& Record) {
    return WriteWith(Record, [](auto& io, auto& r) {
        TransferDocuments(io, r.Forms);
        TransferDocuments(io, r.Reports);
    });
}

// Puts a byte of value 1 in front of the name, so "Pages" becomes an entry name of six bytes.
std::string CatalogRecordEntryName(std::string_view RecordName) {
    return std::string(1, '\x01') + std::string(RecordName);
}

} // namespace ombrel
