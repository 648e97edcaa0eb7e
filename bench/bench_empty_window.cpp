// The least a Qt Widgets program does to show a main window: an empty QMainWindow of the size
// given, shown, in the event loop until it is ended. The start-up benchmark's baseline. With
// "text" it first measures one caption, which loads the font database as any window showing
// text must.
//
// usage: bench_empty_window WIDTH HEIGHT [text]

#include <QApplication>
#include <QFontMetrics>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    QMainWindow window;
    if (arguments.size() >= 3) {
        window.resize(arguments[1].toInt(), arguments[2].toInt());
    }
    if (arguments.size() >= 4 && arguments[3] == QLatin1String("text")) {
        QFontMetrics(window.font()).horizontalAdvance(QStringLiteral("Level Properties"));
    }
    window.show();
    return QApplication::exec();
}
