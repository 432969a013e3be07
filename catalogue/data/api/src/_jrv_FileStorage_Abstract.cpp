/*
 * Gives download links their expiry, ten minutes ahead in UTC, as decimal Unix seconds.
 */
#include <ombrel/api/_jrv_FileStorage_Abstract.h>

#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/api/_jrv_Utilities.h>

namespace ombrel {

std::string DownloadURLExpires() { return std::to_string(DateTimeToUnixTimestamp(IncMinutes(10, UTCNow()))); }

} // namespace ombrel
