#pragma once
// The reference of the catalogue's web methods (docs/WEB-METHODS.md), made from the code: the
// method tables of the catalogue (APIWebMethods, CustomWebMethods, SupplierSyncWebMethods) and of
// the identity client (ISEndpoint::PublishedMethods), whose entries read and write a description
// of each method's inputs and outputs, and the published-field tables of the record classes they
// name.
//
// Threads: call it from one thread; it registers the identity client's methods first.

#include <string>

namespace ombrel::webmethodreference {

// The whole reference as Markdown.
std::string WebMethodReference();

} // namespace ombrel::webmethodreference
