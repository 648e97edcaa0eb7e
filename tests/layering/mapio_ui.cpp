// mapio/ stands below the window.
#include "mapio/ReadMapBytes.h"
#include "ui/Editor.h"
