// The core does not reach up into the toolkit layer.
#include "document/LevelGrid.h"
#include "widgets/ImageList.h"
