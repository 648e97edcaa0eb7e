// mapio/ sees the core and Qt Core.
#include <QString>
#include "editing/LevelDocument.h"
#include "mapio/RecoveryStore.h"
