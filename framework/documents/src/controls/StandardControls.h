// The standard control set's registration with the control factory, made once at the
// documents' start, before any template is read; a second call adds nothing.
#pragma once

namespace ombrel {

void RegisterStandardControls();

} // namespace ombrel
