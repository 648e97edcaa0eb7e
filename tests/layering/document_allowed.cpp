// document/ sees common/ and itself.
#include "common/GridRect.h"
#include "document/LevelGrid.h"
