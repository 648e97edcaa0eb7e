// The map format stands below the level document.
#include "editing/LevelDocument.h"
#include "mapformat/MapFile.h"
