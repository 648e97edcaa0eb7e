#include <exception>
#include <memory>

#include "ui/Editor.h"
#include "ui/ErrorHandler.h"

int main(int argc, char** argv) {
    lodeforge::TApplication application(argc, argv);
    std::unique_ptr<lodeforge::TBrineholdEditor> editor;
    try {
        editor = std::make_unique<lodeforge::TBrineholdEditor>();
    } catch (const std::exception& error) {
        // Only a broken installation gets here (a picture missing from the build).
        lodeforge::ShowError(QString::fromStdString(error.what()));
        return 1;
    }
    editor->show();
    return application.exec();
}
