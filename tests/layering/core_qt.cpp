// The core is plain C++: Qt's headers must not be found.
#include <QString>
#include "document/LevelGrid.h"
