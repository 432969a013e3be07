// The OLE stand-in: result codes, wide strings, variants, GUIDs, interfaces and error information.
#pragma once

#include "ole/bstr.h"
#include "ole/errorinfo.h"
#include "ole/guid.h"
#include "ole/hresult.h"
#include "ole/unknown.h"
#include "ole/variant.h"
