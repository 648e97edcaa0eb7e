// mapformat/ sees document/ and common/.
#include "common/IntegerText.h"
#include "document/Palette.h"
#include "mapformat/MapFile.h"
