// The level and its editing rules know nothing of map files.
#include "document/LevelGrid.h"
#include "mapformat/MapFile.h"
