/*
 * Answers cUtil's requests for a folder, file or colour with Qt's standard dialogs. Each request
 * converts its UTF-8 texts, filter pairs or packed colours to Qt's forms, runs the dialog and
 * converts the result back. A cancelled dialog returns false and leaves the chosen value
 * untouched. install() must run before cUtil uses the object.
 */
#include "ui/toolkit/qt_dialog_hook.h"

#include <QColor>
#include <QColorDialog>
#include <QFileDialog>
#include <QStringList>

#include <algorithm>

namespace {

constexpr int kCustomColorCount = 16;

QString fromUtf8(const char* text) {
    return QString::fromUtf8(text ? text : "");
}

cString toUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return cString(bytes.constData(), static_cast<int>(bytes.size()));
}

} // namespace

cQtDialogHook::~cQtDialogHook() {
    // cUtil offers no way to ask for the installed hook; ours is taken out only when we put it in.
    if (installed_)
        cUtil::setDialogHook(nullptr);
}

void cQtDialogHook::install() {
    installed_ = true;
    cUtil::setDialogHook(this);
}

// Takes label and pattern in turn: "Images", "*.png;*.jpg" becomes "Images (*.png *.jpg)", as Qt
// parts patterns by spaces. A last label without a pattern is dropped.
QString cQtDialogHook::qtFilter(const cStringList& filters) {
    QStringList parts;
    for (int i = 0; i + 1 < filters.count; i += 2) {
        QString patterns = fromUtf8(filters.items[i + 1]);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        parts.append(QStringLiteral("%1 (%2)").arg(fromUtf8(filters.items[i]), patterns.simplified()));
    }
    return parts.join(QStringLiteral(";;"));
}

// Counts from 1, so 0 can mean that the filter was not found.
int cQtDialogHook::filterIndexOf(const cStringList& filters, const QString& selected) {
    const QStringList parts = qtFilter(filters).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    const int index = static_cast<int>(parts.indexOf(selected));
    return index < 0 ? 0 : index + 1;
}

// Red is the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue. The top byte is ignored.
QColor cQtDialogHook::colorFromRef(uint32_t ref) {
    return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
                  static_cast<int>((ref >> 16) & 0xFF));
}

uint32_t cQtDialogHook::refFromColor(const QColor& color) {
    return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
           (static_cast<uint32_t>(color.blue()) << 16);
}

bool cQtDialogHook::selectDirectory(const char* title, cString& chosen) {
    const QString folder = QFileDialog::getExistingDirectory(parent_, fromUtf8(title));
    if (folder.isEmpty())
        return false;
    chosen = toUtf8(folder);
    return true;
}

bool cQtDialogHook::selectFile(const char* title, const char* defaultName, const cStringList& filters,
                               bool save, bool multiSelect, int& filterIndex, cString& chosen) {
    const QString filter = qtFilter(filters);
    const QStringList parts = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    // filterIndex counts from 1; zero, a negative or one past the end preselects the first filter.
    QString selected;
    if (!parts.isEmpty())
        selected = parts.value(filterIndex > 0 ? filterIndex - 1 : 0, parts.first());
    QStringList paths;
    if (save) {
        paths.append(
            QFileDialog::getSaveFileName(parent_, fromUtf8(title), fromUtf8(defaultName), filter, &selected));
    } else if (multiSelect) {
        paths =
            QFileDialog::getOpenFileNames(parent_, fromUtf8(title), fromUtf8(defaultName), filter, &selected);
    } else {
        paths.append(
            QFileDialog::getOpenFileName(parent_, fromUtf8(title), fromUtf8(defaultName), filter, &selected));
    }
    // A cancelled single-file dialog gives an empty string, so removing those makes every kind of
    // cancel an empty list.
    paths.removeAll(QString());
    if (paths.isEmpty())
        return false;
    // An unrecognised filter leaves the caller's index as it was.
    if (const int index = filterIndexOf(filters, selected); index > 0)
        filterIndex = index;
    // Several paths come back in one string, one per line.
    chosen = toUtf8(paths.join(QLatin1Char('\n')));
    return true;
}

bool cQtDialogHook::chooseColor(uint32_t initial, uint32_t customColors[16], uint32_t& chosen) {
    const int count = std::min(kCustomColorCount, QColorDialog::customCount());
    for (int i = 0; i < count; ++i)
        QColorDialog::setCustomColor(i, colorFromRef(customColors[i]));
    const QColor color = QColorDialog::getColor(colorFromRef(initial), parent_);
    // Copied back before the cancel check, so the caller's custom colours are refreshed even when
    // no colour is chosen.
    for (int i = 0; i < count; ++i)
        customColors[i] = refFromColor(QColorDialog::customColor(i));
    if (!color.isValid())
        return false;
    chosen = refFromColor(color);
    return true;
}
