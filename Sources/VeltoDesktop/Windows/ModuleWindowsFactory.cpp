// The windows module's one exported function, which the executable looks up by name.
#include "VeltoDesktop/Windows/QuickModuleWindows.hpp"

extern "C" __attribute__((visibility("default"))) velto::ModuleWindows*
veltoMakeModuleWindows(const velto::ModuleWindows::Context& context) {
    return new velto::QuickModuleWindows(context);
}
