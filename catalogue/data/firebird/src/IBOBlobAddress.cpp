/*
 * Finds the row identifier column that goes with a blob column and builds the relative download
 * address from it. BlobColumnURL reads the container's description and extension through
 * TDBFileBlob, lets BlobFileName turn them into a file name, and puts the query after it.
 * FindGuidColumn stands apart: the caller uses it to pick the column whose value it then passes as
 * GuidValue.
 */
#include "IBOBlobAddress.h"

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/server/DBFileBlob.h>
#include <ombrel/server/URLEncoding.h>

#include "IBOStatement.h"

namespace ombrel {

// In a join of A and B that selects both identifiers, a blob of B gets B's even when A's comes
// first; First serves columns whose relation has none selected.
int FindGuidColumn(TIB_Statement& Statement, const TIB_Column& Column) {
    int First = -1, Match = -1;
    const std::string Relation = LowerCase(Column.RelName);
    for (int I = 0; I < Statement.FieldCount(); ++I) {
        const TIB_Column& C = Statement.Field(I);
        if (LowerCase(C.FieldName) != "yrq$guid")
            continue;
        if (First < 0)
            First = I;
        if (LowerCase(C.RelName) == Relation)
            Match = I;
    }
    return Match >= 0 ? Match : First;
}

std::string BlobFileName(std::string_view Description, std::string_view Extension, std::string* Cut) {
    std::string S(Description);
    if (S.find('.') != std::string::npos) {
        if (LowerCase(S).find("." + LowerCase(Extension)) != std::string::npos) {
            if (Cut != nullptr)
                *Cut = S;
            return S;
        }
        // "photo.old" with extension "jpg" becomes "photo", so the result is "photo.jpg" and Cut
        // is "photo".
        S.erase(S.find('.'));
    }
    if (Cut != nullptr)
        *Cut = S;
    return S + "." + std::string(Extension);
}

std::string BlobColumnURL(const std::string& BlobBytes, const TDBFieldInfo& FieldDescription,
                          std::string_view GuidValue, bool Hyperlink, bool XHTMLCompatible) {
    std::string Stream = BlobBytes;
    const TDBFileBlob Blob(Stream, FieldDescription, true, true);
    std::string Cut;
    const std::string FileName = BlobFileName(Blob.Description, Blob.Extension, &Cut);
    const char* Amp = XHTMLCompatible ? "&amp;" : "&";
    std::string URL = encodeURIComponent(FileName) + "?cls=Blob" + Amp + "ds=" + FieldDescription.TableSysName + Amp +
                      "cn=" + FieldDescription.SysName + Amp + "kn=YRQ%24GUID" + Amp +
                      "kv=" + encodeURIComponent(GuidValue);
    return Hyperlink ? Cut + "#" + URL : URL;
}

} // namespace ombrel
