// The least a Qt Widgets program does to show a main window: an empty QMainWindow of the size
// given, shown, in the event loop until it is ended. The start-up benchmark's baseline.
//
// usage: bench_empty_window WIDTH HEIGHT

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    QMainWindow window;
    if (arguments.size() == 3) {
        window.resize(arguments[1].toInt(), arguments[2].toInt());
    }
    window.show();
    return QApplication::exec();
}
