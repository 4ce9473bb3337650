#include "display/Resources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE declares the registration function and cannot stand in a namespace.
static void RegisterAssets() { Q_INIT_RESOURCE(assets); }

namespace qm52::display {

void InitResources() {
    static const bool registered = [] {
        RegisterAssets();
        return true;
    }();
    (void)registered;
}

}  // namespace qm52::display
