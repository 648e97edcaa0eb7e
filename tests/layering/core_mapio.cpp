// The core reads no files: the map file input and output is not found from it.
#include "editing/LevelDocument.h"
#include "mapio/ReadMapBytes.h"
