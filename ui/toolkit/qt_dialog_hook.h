#pragma once

#include "core/util/util.h"

#include <QString>

class QColor;
class QWidget;

// The system dialogs of cUtil (selectDirectoryU8, selectFileU8, chooseColorU8) through Qt's folder, file
// and colour dialogs. Installed with install(); tests install a scripted cDialogHook of their own through
// cUtil::setDialogHook instead, so no dialog ever opens under test.
//
// Threads: UI thread only (the dialogs run a nested loop there). Made and destroyed on the UI thread; it
// takes itself out of cUtil on destruction when it is still the installed hook. The parent widget, when
// given, is not owned and must outlive the hook or be reset with setParentWidget.
class cQtDialogHook final : public cDialogHook {
public:
    cQtDialogHook() = default;
    ~cQtDialogHook() override;
    cQtDialogHook(const cQtDialogHook&) = delete;
    cQtDialogHook& operator=(const cQtDialogHook&) = delete;

    void install();
    // The window the dialogs are centred on (null: none).
    void setParentWidget(QWidget* parent) { parent_ = parent; }

    bool selectDirectory(const char* title, cString& chosen) override;
    bool selectFile(const char* title, const char* defaultName, const cStringList& filters, bool save,
                    bool multiSelect, int& filterIndex, cString& chosen) override;
    bool chooseColor(uint32_t initial, uint32_t customColors[16], uint32_t& chosen) override;

    // Qt's filter text ("Images (*.png *.jpg);;All (*)") from display name and pattern pairs, whose
    // patterns are separated by ';' as on Windows.
    [[nodiscard]] static QString qtFilter(const cStringList& filters);
    // filterIndex counts the pairs from 1, as the Windows dialogs do (0 is taken as the first).
    // Which of those pairs a filter text Qt gives back names, from 1; 0 when none.
    [[nodiscard]] static int filterIndexOf(const cStringList& filters, const QString& selected);
    // 0x00BBGGRR and back.
    [[nodiscard]] static QColor colorFromRef(uint32_t ref);
    [[nodiscard]] static uint32_t refFromColor(const QColor& color);

private:
    QWidget* parent_ = nullptr;
    bool installed_ = false;
};
