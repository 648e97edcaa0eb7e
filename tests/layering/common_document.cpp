// common/ stands below the level document.
#include "common/GridRect.h"
#include "document/LevelGrid.h"
