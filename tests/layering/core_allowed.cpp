// The core sees common/, document/, mapformat/ and editing/.
#include "common/IntegerText.h"
#include "document/LevelGrid.h"
#include "editing/LevelDocument.h"
#include "mapformat/MapFile.h"
