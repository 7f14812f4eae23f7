// The peer of the start-up benchmark: about the smallest Qt 6 Widgets program with a window holding one
// list view. It prints "shown" on standard output when the window first paints and quits then, the same
// moment the installer reports under QVSETUP_EXIT_WHEN_SHOWN.

#include <QApplication>
#include <QEvent>
#include <QListView>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

constexpr int kRows = 20;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Reports the window's first paint and ends the program. UI thread.
class cShownReporter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!reported_ && event->type() == QEvent::Paint) {
            reported_ = true;
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool reported_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QStringList rows;
    for (int i = 1; i <= kRows; ++i)
        rows << QStringLiteral("Row %1").arg(i);
    QStringListModel model(rows);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* list = new QListView(&window);
    list->setModel(&model);
    layout->addWidget(list);
    window.resize(kWidth, kHeight);
    cShownReporter reporter;
    window.installEventFilter(&reporter);
    window.show();
    return application.exec();
}
