// The bundled pictures live in the static library; this pulls them into every program.
#include <QtCore/qglobal.h>

void quorvaneInitResources() { Q_INIT_RESOURCE(resources); }
