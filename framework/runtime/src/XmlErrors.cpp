/*
 * Raises the XML units' errors as ombrel Exception objects carrying the message.
 */
#include "XmlErrors.h"

#include <ombrel/Exception.h>

namespace ombrel {

void RaiseXmlError(std::string Message) { throw Exception(std::move(Message)); }

} // namespace ombrel
