// The pictures see the toolkit layer and the core.
#include "document/Palette.h"
#include "resources/Pictures.h"
#include "widgets/ImageList.h"
