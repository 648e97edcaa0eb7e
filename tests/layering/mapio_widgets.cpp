// mapio/ does not reach into the toolkit layer.
#include "mapio/ReadMapBytes.h"
#include "widgets/ImageList.h"
