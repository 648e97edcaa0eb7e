// Map file input and output needs no widgets: Qt Widgets is not found from there.
#include <QWidget>
#include "mapio/ReadMapBytes.h"
