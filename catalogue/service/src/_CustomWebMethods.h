#pragma once
// The catalogue's hand-written web methods, each served under its name as an operation
// "<name>_" of the SOAP stub "_CustomWebMethods" and as a JSON method "<name>": the record
// upserts and supplier options, the manufactured-item upsert, the batched supplier information,
// the catalogue queries and the live supplier searches.
//
// Threads: the registries are filled once at start-up and only read afterwards; each call runs
// on its request thread with its own objects.

#include <span>

#include "_API_WebMethods.h"

namespace ombrel {

// The methods in registration order.
std::span<const TAPIWebMethod> CustomWebMethods();

// Registers the stub "_CustomWebMethods" with its operations and the JSON methods, in the order
// of CustomWebMethods(); a second call changes nothing.
void Initialize_CustomWebMethods();

} // namespace ombrel
