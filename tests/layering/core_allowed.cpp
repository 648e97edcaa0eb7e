// The core sees common/, document/ and mapformat/.
#include "common/IntegerText.h"
#include "document/LevelGrid.h"
#include "mapformat/MapFile.h"
