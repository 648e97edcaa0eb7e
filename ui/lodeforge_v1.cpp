#include "ui/Editor.h"
#include "ui/ErrorHandler.h"

int main(int argc, char** argv) {
    lodeforge::TApplication application(argc, argv);
    lodeforge::TBrineholdEditor editor;
    editor.show();
    return application.exec();
}
