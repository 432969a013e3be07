#pragma once
// The download address of a blob column that holds a file container, for rows that carry a
// "YRQ$GUID" column: the file's name, then the blob handler's query naming the table, the
// column and the row's GUID. The file name (a browser's upload name) and the GUID value are
// percent-encoded; the address is relative. Pure functions, any thread.

#include <string>
#include <string_view>

#include <ombrel/server/CatalogData.h>

namespace ombrel {

class TIB_Statement;
class TIB_Column;

// The GUID column for Column: among the columns named "YRQ$GUID" (any case), the last of
// Column's relation; else the first of them; -1 when there is none.
int FindGuidColumn(TIB_Statement& Statement, const TIB_Column& Column);

// The file name from a container's description S and extension: S when it holds "." and
// "." + extension (case ignored); S cut before its first "." plus "." + extension when it holds
// another "."; S + "." + extension when it has none. Cut gets S as cut.
std::string BlobFileName(std::string_view Description, std::string_view Extension, std::string* Cut = nullptr);

// The address for a container's bytes in a column described by FieldDescription, on the row
// whose GUID is GuidValue; with Hyperlink, the cut description, "#" and the address.
std::string BlobColumnURL(const std::string& BlobBytes, const TDBFieldInfo& FieldDescription,
                          std::string_view GuidValue, bool Hyperlink, bool XHTMLCompatible);

} // namespace ombrel
