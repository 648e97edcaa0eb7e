// The map format stands below the level document.
#include "mapformat/MapFile.h"
#include "editing/LevelDocument.h"
